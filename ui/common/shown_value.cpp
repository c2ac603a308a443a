/*
 * Joins a channel's formatted value and its unit into one text, choosing the format by whether the
 * channel is one of the table's extra ones.
 */
#include "ui/common/shown_value.h"

#include "decoding/channel_catalogue.h"
#include "decoding/number_format.h"
#include "ui/common/qt_text.h"

namespace vormak {

QString ValueWithUnit(int channel, double value, char decimalSeparator, const ChannelTable& table) {
  const std::string_view unit = table.Unit(channel);
  // Extra channels have two decimals, so 6.5 becomes "6.50"; a channel without a unit gets no
  // trailing space.
  if (table.IsExtra(channel)) {
    return FromBytes(FormatTwoDecimals(value, decimalSeparator)) +
           (unit.empty() ? QString() : " " + FromBytes(std::string(unit)));
  }
  // An unnamed code shows nothing in its box; here its number stands.
  const std::string text = RenderValue(channel, value, decimalSeparator)
                               .text.value_or(FormatNumber(value, decimalSeparator));
  return FromBytes(text) + (unit.empty() ? QString() : " " + FromBytes(std::string(unit)));
}

}  // namespace vormak
