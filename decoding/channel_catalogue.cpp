#include "decoding/channel_catalogue.h"

#include "decoding/number_format.h"

namespace vormak {
namespace {

// Scalings, each evaluated left to right in double precision as the
// satellite's documentation writes them.
double Raw(double raw) { return raw; }
double AntennaVolts(double raw) { return (3.3 / 1023) * raw; }
double Thousandths(double raw) { return raw / 1000; }
double BusVolts(double raw) { return raw * 5 * 3.3 / 1023; }
double RadioCurrent(double raw) { return raw * 0.395; }
double PaTemperature(double raw) { return raw * 330 / 1023 - 50; }
double AdcsTemperature(double raw) { return (raw * 2493 / 1023 - 424) / 6.25; }
double SolarTemperature(double raw) { return raw / 32 / 4; }

constexpr ValueName kBatteryModeNames[] = {
    {1, "initial"}, {2, "undervoltage"}, {3, "nominal"}, {4, "battery full"}};
constexpr ValueName kPptTrackerModeNames[] = {{1, "MPPT"}, {2, "FIXED"}};
constexpr ValueName kResetCauseNames[] = {
    {0, "UNKNOWN"},        {1, "DEDICATED_WDT"},      {2, "I2C_WDT"},
    {3, "HARD_RESET"},     {4, "SOFT_RESET"},         {5, "STACK_OVERFLOW"},
    {6, "TIMER_OVERFLOW"}, {7, "BROWNOUT_OR_PWR_ON"}, {8, "INTERNAL_WDT"}};
constexpr ValueName kAdcsOpModeNames[] = {{1, "SAFE"},           {2, "Normal Operation"},
                                          {3, "Experiment AR"},  {4, "Experiment DCS"},
                                          {5, "Experiment GPS"}, {6, "Experiment Camera"}};
constexpr ValueName kAcsModeNames[] = {{0, "safe"}, {2, "ASM"}, {3, "MCM"}};
constexpr ValueName kAdeModeNames[] = {{0, "OFF"}, {1, "ON"}};

using enum FieldReader;
using enum DisplayRule;

const std::array<ChannelInfo, kChannelCount> kCatalogue = {{
    // pos  reader  scale              caption              unit   rule
    {30, InvU16, AntennaVolts, "UHF Ant Temp", "C", TwoDecimals, {}},
    {32, U16, Raw, "UHF Ant Status", "", Number, {}},
    {34, InvU16, AntennaVolts, "VHF Ant Temp", "C", TwoDecimals, {}},
    {36, U16, Raw, "VHF Ant Status", "", Number, {}},
    {45, U32, Raw, "Reset Counter", "", Number, {}},
    {56, U32, Raw, "System Uptime", "sec", Number, {}},
    {60, Byte, Raw, "System OP Mode", "", Number, {}},
    {61, Byte, Raw, "last RX Cmd", "", Number, {}},
    {69, U16, Thousandths, "Battery Volt", "V", Number, {}},
    {71, U16, Raw, "Battery Curr", "mA", Number, {}},
    {73, U16, Raw, "5V1 Curr", "mA", Number, {}},
    {75, U16, Raw, "GPS Curr", "mA", Number, {}},
    {77, U16, Raw, "DCS 5V Curr", "mA", Number, {}},
    {79, U16, Raw, "DCS Ant Curr", "mA", Number, {}},
    {81, U16, Raw, "Camera Curr", "mA", Number, {}},
    {83, U16, Raw, "DCS 3V3 Curr", "mA", Number, {}},
    {85, S16, Raw, "EPS Temp #1", "C", Number, {}},
    {87, S16, Raw, "EPS Temp #2", "C", Number, {}},
    {89, S16, Raw, "EPS Temp #3", "C", Number, {}},
    {91, S16, Raw, "EPS Temp #4", "C", Number, {}},
    {93, S16, Raw, "EPS BP4a Temp", "C", Number, {}},
    {95, S16, Raw, "EPS BP4b Temp", "C", Number, {}},
    {97, Byte, Raw, "Battery Mode", "", NumberWithNamedToolTip, kBatteryModeNames},
    {98, Byte, Raw, "PPT Tracker Mode", "", NameOnly, kPptTrackerModeNames},
    {99, U32, Raw, "EPS Reboots", "", Number, {}},
    {103, Byte, Raw, "Cause EPS Reset", "", NumberWithNamedToolTip, kResetCauseNames},
    {104, InvU16, BusVolts, "Bus Voltage", "V", TwoDecimals, {}},
    {106, InvU16, RadioCurrent, "TX Curr", "mA", TwoDecimals, {}},
    {108, InvU16, RadioCurrent, "RX Curr", "mA", TwoDecimals, {}},
    {110, InvU16, PaTemperature, "PA Temp", "C", TwoDecimals, {}},
    {112, InvU16, AdcsTemperature, "ADCS Temp #1", "C", TwoDecimals, {}},
    {114, InvU16, AdcsTemperature, "ADCS Temp #2", "C", TwoDecimals, {}},
    {116, InvU16, Raw, "ADCS Uptime", "", Number, {}},
    {120, InvU16, Raw, "ADCS Date/Time", "", Number, {}},
    {124, Byte, Raw, "ADCS OP Mode", "", NumberWithNamedToolTip, kAdcsOpModeNames},
    {125, S16, SolarTemperature, "Solar Temp X+", "C", TwoDecimals, {}},
    {127, S16, SolarTemperature, "Solar Temp X-", "C", TwoDecimals, {}},
    {129, S16, SolarTemperature, "Solar Temp Y+", "C", TwoDecimals, {}},
    {131, S16, SolarTemperature, "Solar Temp Y-", "C", TwoDecimals, {}},
    {133, S16, SolarTemperature, "Solar Temp Z+", "C", TwoDecimals, {}},
    {135, S16, SolarTemperature, "Solar Temp Z-", "C", TwoDecimals, {}},
    {137, Byte, Raw, "ACS Mode", "", NumberWithNamedToolTip, kAcsModeNames},
    {138, Byte, Raw, "ADE Mode", "", NameOnly, kAdeModeNames},
}};

}  // namespace

const std::array<ChannelInfo, kChannelCount>& ChannelCatalogue() { return kCatalogue; }

std::optional<std::string_view> ValueNameFor(const ChannelInfo& info, double value) {
  for (const ValueName& entry : info.valueNames) {
    if (static_cast<double>(entry.code) == value) return entry.name;
  }
  return std::nullopt;
}

RenderedValue RenderValue(int channel, double value, char decimalSeparator) {
  const ChannelInfo& info = Channel(channel);
  RenderedValue out;
  switch (info.rule) {
    case TwoDecimals:
      out.text = FormatTwoDecimals(value, decimalSeparator);
      break;
    case Number:
      out.text = FormatNumber(value, decimalSeparator);
      break;
    case NumberWithNamedToolTip:
      out.text = FormatNumber(value, decimalSeparator);
      if (auto name = ValueNameFor(info, value)) out.toolTip = std::string(*name);
      break;
    case NameOnly:
      if (auto name = ValueNameFor(info, value)) out.text = std::string(*name);
      break;
  }
  return out;
}

}  // namespace vormak
