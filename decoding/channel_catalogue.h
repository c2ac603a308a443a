#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vormak {

inline constexpr int kChannelCount = 43;

// How a channel's raw number is taken from the frame.
enum class FieldReader { Byte, U16, S16, U32, InvU16 };

// How a channel's value is shown in its value box.
enum class DisplayRule {
  TwoDecimals,             // "0.00" pattern
  Number,                  // plain number
  NumberWithNamedToolTip,  // plain number; a named code also sets the tool tip
  NameOnly,                // a named code sets the text; nothing else is shown
};

struct ValueName {
  int code;
  std::string_view name;
};

// One telemetry channel: where it sits in the beacon, how it is scaled and
// how it is called and shown. The decoder, the window, the CSV header and
// the report all read this one table.
struct ChannelInfo {
  int position;  // frame position of the first (most significant) byte
  FieldReader reader;
  double (*scale)(double raw);
  std::string_view caption;
  std::string_view unit;
  DisplayRule rule;
  std::span<const ValueName> valueNames;
};

namespace scaling {
// Scalings, each evaluated left to right in double precision as the
// satellite's documentation writes them.
constexpr double Raw(double raw) { return raw; }
constexpr double AntennaVolts(double raw) { return (3.3 / 1023) * raw; }
constexpr double Thousandths(double raw) { return raw / 1000; }
constexpr double BusVolts(double raw) { return raw * 5 * 3.3 / 1023; }
constexpr double RadioCurrent(double raw) { return raw * 0.395; }
constexpr double PaTemperature(double raw) { return raw * 330 / 1023 - 50; }
constexpr double AdcsTemperature(double raw) { return (raw * 2493 / 1023 - 424) / 6.25; }
constexpr double SolarTemperature(double raw) { return raw / 32 / 4; }
}  // namespace scaling

namespace names {
inline constexpr ValueName kBatteryModeNames[] = {
    {1, "initial"}, {2, "undervoltage"}, {3, "nominal"}, {4, "battery full"}};
inline constexpr ValueName kPptTrackerModeNames[] = {{1, "MPPT"}, {2, "FIXED"}};
inline constexpr ValueName kResetCauseNames[] = {
    {0, "UNKNOWN"},        {1, "DEDICATED_WDT"},      {2, "I2C_WDT"},
    {3, "HARD_RESET"},     {4, "SOFT_RESET"},         {5, "STACK_OVERFLOW"},
    {6, "TIMER_OVERFLOW"}, {7, "BROWNOUT_OR_PWR_ON"}, {8, "INTERNAL_WDT"}};
inline constexpr ValueName kAdcsOpModeNames[] = {{1, "SAFE"},           {2, "Normal Operation"},
                                                 {3, "Experiment AR"},  {4, "Experiment DCS"},
                                                 {5, "Experiment GPS"}, {6, "Experiment Camera"}};
inline constexpr ValueName kAcsModeNames[] = {{0, "safe"}, {2, "ASM"}, {3, "MCM"}};
inline constexpr ValueName kAdeModeNames[] = {{0, "OFF"}, {1, "ON"}};
}  // namespace names

// The 43 channels. Constant, so the decoder can unfold it at compile time.
inline constexpr std::array<ChannelInfo, kChannelCount> kChannels = {{
    // pos  reader  scale              caption              unit   rule
    {30,
     FieldReader::InvU16,
     scaling::AntennaVolts,
     "UHF Ant Temp",
     "C",
     DisplayRule::TwoDecimals,
     {}},
    {32, FieldReader::U16, scaling::Raw, "UHF Ant Status", "", DisplayRule::Number, {}},
    {34,
     FieldReader::InvU16,
     scaling::AntennaVolts,
     "VHF Ant Temp",
     "C",
     DisplayRule::TwoDecimals,
     {}},
    {36, FieldReader::U16, scaling::Raw, "VHF Ant Status", "", DisplayRule::Number, {}},
    {45, FieldReader::U32, scaling::Raw, "Reset Counter", "", DisplayRule::Number, {}},
    {56, FieldReader::U32, scaling::Raw, "System Uptime", "sec", DisplayRule::Number, {}},
    {60, FieldReader::Byte, scaling::Raw, "System OP Mode", "", DisplayRule::Number, {}},
    {61, FieldReader::Byte, scaling::Raw, "last RX Cmd", "", DisplayRule::Number, {}},
    {69, FieldReader::U16, scaling::Thousandths, "Battery Volt", "V", DisplayRule::Number, {}},
    {71, FieldReader::U16, scaling::Raw, "Battery Curr", "mA", DisplayRule::Number, {}},
    {73, FieldReader::U16, scaling::Raw, "5V1 Curr", "mA", DisplayRule::Number, {}},
    {75, FieldReader::U16, scaling::Raw, "GPS Curr", "mA", DisplayRule::Number, {}},
    {77, FieldReader::U16, scaling::Raw, "DCS 5V Curr", "mA", DisplayRule::Number, {}},
    {79, FieldReader::U16, scaling::Raw, "DCS Ant Curr", "mA", DisplayRule::Number, {}},
    {81, FieldReader::U16, scaling::Raw, "Camera Curr", "mA", DisplayRule::Number, {}},
    {83, FieldReader::U16, scaling::Raw, "DCS 3V3 Curr", "mA", DisplayRule::Number, {}},
    {85, FieldReader::S16, scaling::Raw, "EPS Temp #1", "C", DisplayRule::Number, {}},
    {87, FieldReader::S16, scaling::Raw, "EPS Temp #2", "C", DisplayRule::Number, {}},
    {89, FieldReader::S16, scaling::Raw, "EPS Temp #3", "C", DisplayRule::Number, {}},
    {91, FieldReader::S16, scaling::Raw, "EPS Temp #4", "C", DisplayRule::Number, {}},
    {93, FieldReader::S16, scaling::Raw, "EPS BP4a Temp", "C", DisplayRule::Number, {}},
    {95, FieldReader::S16, scaling::Raw, "EPS BP4b Temp", "C", DisplayRule::Number, {}},
    {97, FieldReader::Byte, scaling::Raw, "Battery Mode", "", DisplayRule::NumberWithNamedToolTip,
     names::kBatteryModeNames},
    {98, FieldReader::Byte, scaling::Raw, "PPT Tracker Mode", "", DisplayRule::NameOnly,
     names::kPptTrackerModeNames},
    {99, FieldReader::U32, scaling::Raw, "EPS Reboots", "", DisplayRule::Number, {}},
    {103, FieldReader::Byte, scaling::Raw, "Cause EPS Reset", "",
     DisplayRule::NumberWithNamedToolTip, names::kResetCauseNames},
    {104, FieldReader::InvU16, scaling::BusVolts, "Bus Voltage", "V", DisplayRule::TwoDecimals, {}},
    {106,
     FieldReader::InvU16,
     scaling::RadioCurrent,
     "TX Curr",
     "mA",
     DisplayRule::TwoDecimals,
     {}},
    {108,
     FieldReader::InvU16,
     scaling::RadioCurrent,
     "RX Curr",
     "mA",
     DisplayRule::TwoDecimals,
     {}},
    {110,
     FieldReader::InvU16,
     scaling::PaTemperature,
     "PA Temp",
     "C",
     DisplayRule::TwoDecimals,
     {}},
    {112,
     FieldReader::InvU16,
     scaling::AdcsTemperature,
     "ADCS Temp #1",
     "C",
     DisplayRule::TwoDecimals,
     {}},
    {114,
     FieldReader::InvU16,
     scaling::AdcsTemperature,
     "ADCS Temp #2",
     "C",
     DisplayRule::TwoDecimals,
     {}},
    {116, FieldReader::InvU16, scaling::Raw, "ADCS Uptime", "", DisplayRule::Number, {}},
    {120, FieldReader::InvU16, scaling::Raw, "ADCS Date/Time", "", DisplayRule::Number, {}},
    {124, FieldReader::Byte, scaling::Raw, "ADCS OP Mode", "", DisplayRule::NumberWithNamedToolTip,
     names::kAdcsOpModeNames},
    {125,
     FieldReader::S16,
     scaling::SolarTemperature,
     "Solar Temp X+",
     "C",
     DisplayRule::TwoDecimals,
     {}},
    {127,
     FieldReader::S16,
     scaling::SolarTemperature,
     "Solar Temp X-",
     "C",
     DisplayRule::TwoDecimals,
     {}},
    {129,
     FieldReader::S16,
     scaling::SolarTemperature,
     "Solar Temp Y+",
     "C",
     DisplayRule::TwoDecimals,
     {}},
    {131,
     FieldReader::S16,
     scaling::SolarTemperature,
     "Solar Temp Y-",
     "C",
     DisplayRule::TwoDecimals,
     {}},
    {133,
     FieldReader::S16,
     scaling::SolarTemperature,
     "Solar Temp Z+",
     "C",
     DisplayRule::TwoDecimals,
     {}},
    {135,
     FieldReader::S16,
     scaling::SolarTemperature,
     "Solar Temp Z-",
     "C",
     DisplayRule::TwoDecimals,
     {}},
    {137, FieldReader::Byte, scaling::Raw, "ACS Mode", "", DisplayRule::NumberWithNamedToolTip,
     names::kAcsModeNames},
    {138, FieldReader::Byte, scaling::Raw, "ADE Mode", "", DisplayRule::NameOnly,
     names::kAdeModeNames},
}};

inline constexpr const std::array<ChannelInfo, kChannelCount>& ChannelCatalogue() {
  return kChannels;
}

inline constexpr const ChannelInfo& Channel(int channel) {
  return kChannels[static_cast<std::size_t>(channel)];
}

// The name of `value` in the channel's value-name table, compared exactly.
std::optional<std::string_view> ValueNameFor(const ChannelInfo& info, double value);

// What a display rule does to a value box: a missing part is left alone.
struct RenderedValue {
  std::optional<std::string> text;
  std::optional<std::string> toolTip;
};

RenderedValue RenderValue(int channel, double value, char decimalSeparator);

// A caption's words as a name for files: lower case, "+" written "plus"
// and "-" "minus" as words of their own, "#" dropped, the words joined by
// `separator` ("Solar Temp Z-" -> "solar-temp-z-minus", "EPS Temp #1" ->
// "eps_temp_1").
std::string CaptionWords(std::string_view caption, char separator);

// A channel's key: its caption's words joined by "_", and "ch_" before them
// where they begin with a digit, so that an expression can name it
// ("5V1 Curr" -> "ch_5v1_curr"). Empty for a caption without words.
std::string ChannelKey(std::string_view caption);

}  // namespace vormak
