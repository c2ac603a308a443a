/*
 * Checks the fixed table of channels and the two things derived from it: the names used for keys
 * and files, and the text and tool tip shown for a value. Channels are addressed by index, so the
 * expected captions and units also pin the table's order. The tests share no state and need no
 * setup.
 */
#include <gtest/gtest.h>

#include <set>

#include "decoding/channel_catalogue.h"

namespace vormak {
namespace {

TEST(ChannelCatalogue, NamesEveryChannel) {
  EXPECT_EQ(Channel(0).caption, "UHF Ant Temp");
  EXPECT_EQ(Channel(7).caption, "last RX Cmd");
  EXPECT_EQ(Channel(39).caption, "Solar Temp Z+");
  EXPECT_EQ(Channel(40).caption, "Solar Temp Z-");
  EXPECT_EQ(Channel(42).caption, "ADE Mode");
  std::set<std::string_view> captions;
  // The set drops repeats, so its size equals the channel count only if no caption occurs twice.
  for (const ChannelInfo& info : ChannelCatalogue()) captions.insert(info.caption);
  EXPECT_EQ(captions.size(), static_cast<std::size_t>(kChannelCount)) << "captions are unique";
}

TEST(ChannelCatalogue, GivesUnitsToTwentyNineChannels) {
  // The comparison works both ways: a unit missing elsewhere fails, and so does one given to any
  // of these 14.
  const std::set<int> withoutUnit = {1, 3, 4, 6, 7, 22, 23, 24, 25, 32, 33, 34, 41, 42};
  for (int ch = 0; ch < kChannelCount; ++ch) {
    EXPECT_EQ(Channel(ch).unit.empty(), withoutUnit.count(ch) == 1) << ch;
  }
  EXPECT_EQ(Channel(5).unit, "sec");
  EXPECT_EQ(Channel(8).unit, "V");
  EXPECT_EQ(Channel(9).unit, "mA");
}

struct RenderCase {
  int channel;
  double value;
  const char* text;     // nullptr: left alone
  const char* toolTip;  // nullptr: left alone
};

TEST(ChannelKey, NamesEveryChannelOnceForFilesAndKeys) {
  struct Case {
    int channel;
    const char* key;
  };
  const Case cases[] = {{8, "battery_volt"},       {16, "eps_temp_1"},
                        {35, "solar_temp_x_plus"}, {36, "solar_temp_x_minus"},
                        {33, "adcs_date_time"},    {10, "ch_5v1_curr"},
                        {7, "last_rx_cmd"}};
  // Signs at the end of a caption become words; otherwise "Solar Temp Z+" and "Solar Temp Z-"
  // would end up with the same key.
  for (const Case& c : cases) EXPECT_EQ(ChannelKey(Channel(c.channel).caption), c.key);
  EXPECT_EQ(CaptionWords(Channel(40).caption, '-'), "solar-temp-z-minus");
  // Each sign is a word of its own, while spaces and "#" only separate, leaving no separator at
  // either end.
  EXPECT_EQ(CaptionWords(" +a--B# ", '-'), "plus-a-minus-minus-b");
  EXPECT_EQ(CaptionWords(Channel(10).caption, '-'), "5v1-curr")
      << "a file's name needs no letter first";
  // A key that would begin with a digit gets "ch_" in front; a caption with no usable characters
  // gives an empty key.
  EXPECT_EQ(ChannelKey("3V3 Power"), "ch_3v3_power");
  EXPECT_EQ(ChannelKey("# ()"), "");
  std::set<std::string> keys;
  for (int ch = 0; ch < kChannelCount; ++ch) keys.insert(ChannelKey(Channel(ch).caption));
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(kChannelCount)) << "no two channels share a key";
}

TEST(RenderValue, AppliesEachDisplayRule) {
  // Channels 23 and 42 replace the number by a word and have no text for values outside their
  // list; 1.5 is not rounded to a listed one. Channels 22, 25, 34 and 41 keep the number and put
  // the name in the tool tip, so an unlisted value such as 9 on channel 25 loses just the tip.
  const RenderCase cases[] = {
      {29, 21.456, "21.46", nullptr},
      {35, -3.5, "-3.50", nullptr},
      {0, 0, "0.00", nullptr},
      {16, -12, "-12", nullptr},
      {8, 7.2, "7.2", nullptr},
      {5, 86400, "86400", nullptr},
      {22, 3, "3", "nominal"},
      {22, 0, "0", nullptr},
      {25, 0, "0", "UNKNOWN"},
      {25, 8, "8", "INTERNAL_WDT"},
      {25, 9, "9", nullptr},
      {34, 1, "1", "SAFE"},
      {34, 6, "6", "Experiment Camera"},
      {41, 0, "0", "safe"},
      {41, 1, "1", nullptr},
      {41, 2, "2", "ASM"},
      {41, 3, "3", "MCM"},
      {23, 1, "MPPT", nullptr},
      {23, 2, "FIXED", nullptr},
      {23, 0, nullptr, nullptr},
      {23, 1.5, nullptr, nullptr},
      {42, 0, "OFF", nullptr},
      {42, 1, "ON", nullptr},
      {42, 2, nullptr, nullptr},
  };
  for (const RenderCase& c : cases) {
    const RenderedValue r = RenderValue(c.channel, c.value, '.');
    SCOPED_TRACE(testing::Message() << "channel " << c.channel << " value " << c.value);
    // Presence is compared first, and the contents only when both sides have some, so a missing
    // text fails without an empty optional being read.
    EXPECT_EQ(r.text.has_value(), c.text != nullptr);
    if (c.text != nullptr && r.text) {
      EXPECT_EQ(*r.text, c.text);
    }
    EXPECT_EQ(r.toolTip.has_value(), c.toolTip != nullptr);
    if (c.toolTip != nullptr && r.toolTip) {
      EXPECT_EQ(*r.toolTip, c.toolTip);
    }
  }
}

TEST(RenderValue, UsesTheDecimalSeparator) {
  EXPECT_EQ(*RenderValue(29, 21.456, ',').text, "21,46");
  EXPECT_EQ(*RenderValue(8, 7.2, ',').text, "7,2");
}

TEST(RenderValue, GivesToolTipsOnlyToNamedNumberChannels) {
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const DisplayRule rule = Channel(ch).rule;
    if (rule == DisplayRule::NumberWithNamedToolTip) continue;
    // These small values include ones that do have names elsewhere, such as 0, 2 and 3 on channel
    // 41.
    for (const double v : {0.0, 1.0, 2.0, 3.0}) {
      EXPECT_FALSE(RenderValue(ch, v, '.').toolTip) << ch;
    }
  }
}

}  // namespace
}  // namespace vormak
