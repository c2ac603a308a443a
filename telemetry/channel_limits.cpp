/*
 * Reads limit lines into a LimitSet, writes them back into the text, and judges channel values
 * against them. ParseLimits cuts the text into lines and Line reads each; an unreadable line
 * becomes an entry in `problems` and the rest is still read. Judging goes from CheckLimits,
 * LevelOf and limit_rules::Place to one inner Place, then Outside, then Below and Above, so they
 * give the same verdict. That verdict is on the number as shown, not on the raw value, which is
 * why ShownNumber and CsvNumber stand beside the limit code.
 */
#include "telemetry/channel_limits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "decoding/channel_catalogue.h"
#include "decoding/channel_table.h"
#include "decoding/number_format.h"
#include "telemetry/limit_rules.h"

namespace vormak {
namespace {

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<double> Number(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // from_chars also accepts "inf" and "nan", so finiteness is tested apart; text left over after
  // the number fails as well.
  if (error != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// "LOW..HIGH", either end left empty; why not, if it is no band.
std::optional<LimitBand> Band(std::string_view text, std::string& why) {
  // The first ".." splits the band: "1...5" is low 1 and high .5, which then fails as low above
  // high.
  const std::size_t dots = text.find("..");
  if (dots == std::string_view::npos) {
    why = "a band is LOW..HIGH, not \"" + std::string(text) + "\"";
    return std::nullopt;
  }
  LimitBand band;
  band.lowText = std::string(Trim(text.substr(0, dots)));
  band.highText = std::string(Trim(text.substr(dots + 2)));
  for (const auto& [end, value] :
       {std::pair{&band.lowText, &band.low}, {&band.highText, &band.high}}) {
    // An empty end stays without a value, which leaves that side open.
    if (end->empty()) continue;
    *value = Number(*end);
    if (!*value) {
      why = "\"" + *end + "\" is no number";
      return std::nullopt;
    }
  }
  if (band.low && band.high && *band.low > *band.high) {
    why = "the band's low " + band.lowText + " lies above its high " + band.highText;
    return std::nullopt;
  }
  return band;
}

// The channel a line names by number or key; -1 for none.
int ChannelNamed(std::string_view text, const ExtraChannels* extra) {
  return ChannelTable(extra).Named(text).value_or(-1);
}

// One line's limits; why not, if it cannot be read.
std::optional<std::pair<int, ChannelLimits>> Line(std::string_view line, const ExtraChannels* extra,
                                                  std::string& why) {
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    why = "no \"=\"";
    return std::nullopt;
  }
  const std::string_view channelText = Trim(line.substr(0, eq));
  const int channel = ChannelNamed(channelText, extra);
  if (channel < 0) {
    const int last = kChannelCount - 1 + (extra != nullptr ? extra->Count() : 0);
    why = "no channel \"" + std::string(channelText) + "\": channels are 0 to " +
          std::to_string(last);
    return std::nullopt;
  }
  ChannelLimits limits;
  std::string_view rest = line.substr(eq + 1);
  bool after = false;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view part = Trim(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    // Nothing between commas is passed over, and so is nothing after "=": such a line still gives
    // an entry, with no bands. In WithUserLimits that entry replaces the base's, so it turns a
    // channel's limits off.
    if (part.empty()) continue;
    const std::size_t space = part.find_first_of(" \t");
    const std::string_view word = part.substr(0, space);
    const std::string_view value =
        space == std::string_view::npos ? std::string_view() : Trim(part.substr(space));
    if (word == "warning" || word == "critical") {
      std::optional<LimitBand>& band = word == "warning" ? limits.warning : limits.critical;
      if (band) {
        why = std::string(word) + " twice";
        return std::nullopt;
      }
      band = Band(value, why);
      if (!band) return std::nullopt;
    } else if (word == "after") {
      // A number too large for `after` is an error from from_chars, and an empty value fails too.
      // The flag catches a second "after", which limits.after alone couldn't show.
      const auto [end, bad] =
          std::from_chars(value.data(), value.data() + value.size(), limits.after);
      if (after || bad != std::errc() || end != value.data() + value.size() || limits.after < 1) {
        why = "after takes a whole number from 1, not \"" + std::string(value) + "\"";
        return std::nullopt;
      }
      after = true;
    } else {
      why = "\"" + std::string(word) + "\" is neither warning, critical nor after";
      return std::nullopt;
    }
  }
  return std::pair{channel, limits};
}

std::string BandText(const LimitBand& band) { return band.lowText + ".." + band.highText; }

}  // namespace

bool LimitSet::Any() const {
  for (const auto& c : channels) {
    if (c) return true;
  }
  return AnyExtra();
}

bool LimitSet::AnyExtra() const {
  return std::any_of(extra.begin(), extra.end(), [](const auto& c) { return c.has_value(); });
}

const std::optional<ChannelLimits>& LimitSet::operator[](int channel) const {
  // Static, so the reference returned for a channel without an entry stays valid.
  static const std::optional<ChannelLimits> none;
  if (channel < 0) return none;
  if (channel < kChannelCount) return channels[static_cast<std::size_t>(channel)];
  const auto i = static_cast<std::size_t>(channel - kChannelCount);
  return i < extra.size() ? extra[i] : none;
}

LimitSet ParseLimits(std::string_view text, std::string_view name, const ExtraChannels* extra) {
  LimitSet set;
  int number = 0;
  while (!text.empty() || number == 0) {
    // Lines count from 1, blank and comment lines included, so a problem names the line an editor
    // shows.
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    line = Trim(line);
    if (line.empty()) {
      if (text.empty()) break;
      continue;
    }
    std::string why;
    if (const auto read = Line(line, extra, why)) {
      if (read->first < kChannelCount) {
        // A later line for the same channel replaces the earlier one whole; SetLimitsLine relies
        // on this.
        set.channels[static_cast<std::size_t>(read->first)] = read->second;
      } else {
        const auto i = static_cast<std::size_t>(read->first - kChannelCount);
        if (set.extra.size() <= i) set.extra.resize(i + 1);
        set.extra[i] = read->second;
      }
    } else {
      set.problems.push_back(std::string(name) + " line " + std::to_string(number) + ": " + why);
    }
    if (text.empty()) break;
  }
  return set;
}

// Replaces by channel, not by band: a user entry with only a warning band drops the base's
// critical band and its `after`. Fields other than the channels and problems stay the base's.
LimitSet WithUserLimits(LimitSet base, const LimitSet& user) {
  for (std::size_t ch = 0; ch < base.channels.size(); ++ch) {
    if (user.channels[ch]) base.channels[ch] = user.channels[ch];
  }
  if (base.extra.size() < user.extra.size()) base.extra.resize(user.extra.size());
  for (std::size_t i = 0; i < user.extra.size(); ++i) {
    if (user.extra[i]) base.extra[i] = user.extra[i];
  }
  base.problems.insert(base.problems.end(), user.problems.begin(), user.problems.end());
  return base;
}

// Uses the bounds' own text, so 1.50 stays 1.50 on a round trip. An extra channel goes by key,
// others by number, and `after 1` is left out: 7 = warning 1.50..5, after 3.
std::string LimitLine(int channel, const ChannelLimits& limits, const ExtraChannels* extra) {
  const ChannelTable table(extra);
  std::string line = (table.IsExtra(channel) ? table.Key(channel) : std::to_string(channel)) + " =";
  const char* separator = " ";
  if (limits.warning) {
    line += separator + std::string("warning ") + BandText(*limits.warning);
    separator = ", ";
  }
  if (limits.critical) {
    line += separator + std::string("critical ") + BandText(*limits.critical);
    separator = ", ";
  }
  if (limits.after != 1) line += separator + std::string("after ") + std::to_string(limits.after);
  return line;
}

// Edits the channel's last line, the one that counts in ParseLimits, and leaves the rest of the
// text as it is. Without `limits` that line is removed; without such a line a new one is appended.
std::string SetLimitsLine(std::string_view text, int channel,
                          const std::optional<ChannelLimits>& limits, const ExtraChannels* extra) {
  // Where the channel's last line begins and ends.
  std::size_t from = std::string_view::npos, to = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    line = Trim(line.substr(0, line.find('#')));
    const std::size_t eq = line.find('=');
    // By number or key: a line by key would outlive one by number.
    if (eq != std::string_view::npos && ChannelNamed(Trim(line.substr(0, eq)), extra) == channel) {
      from = at;
      to = end;
    }
    at = end + 1;
  }
  const std::string line = limits ? LimitLine(channel, *limits, extra) : std::string();
  if (from == std::string_view::npos) {
    if (!limits) return std::string(text);
    std::string out(text);
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out + line + "\n";
  }
  const std::string_view old = text.substr(from, to - from);
  const std::size_t hash = old.find('#');
  std::string comment;
  if (hash != std::string_view::npos) {
    comment = "   " + std::string(Trim(old.substr(hash)));
  }
  // `old` ends before the '\n', so a CRLF line has '\r' last. Trim took it from the comment, and
  // it is put back after the new line.
  const bool crlf = !old.empty() && old.back() == '\r';
  if (!limits) {
    // The whole line goes, its line end too.
    return std::string(text.substr(0, from)) +
           std::string(to < text.size() ? text.substr(to + 1) : std::string_view());
  }
  return std::string(text.substr(0, from)) + line + comment + (crlf ? "\r" : "") +
         std::string(text.substr(to));
}

// 1.234 scales to 123.4, is clear of a half and rounds to 1.23. 1.005 scales to about 100.5, where
// the product's own rounding error could tip it, so the two-decimal text is parsed instead.
double CsvNumber(double value) {
  // Away from a half of a hundredth the rounding of the value and that of
  // its text agree; near one the text decides.
  const double scaled = value * 100;
  const double fraction = scaled - std::floor(scaled);
  if (std::fabs(scaled) < 1e13 && std::fabs(fraction - 0.5) > 1e-6) {
    const double rounded = std::round(scaled) / 100;
    // Turns -0 into 0: -0.001 rounds to -0.
    return rounded == 0 ? 0 : rounded;
  }
  const std::string text = FormatTwoDecimals(value, '.');
  double parsed = 0;
  std::from_chars(text.data(), text.data() + text.size(), parsed);
  return parsed;
}

namespace {

bool TwoDecimals(int channel) {
  return channel >= kChannelCount || Channel(channel).rule == DisplayRule::TwoDecimals;
}

}  // namespace

// The number a reader gets back from the text AppendShownNumber writes, so limits are judged on
// what is displayed. Both must follow the same TwoDecimals choice.
double ShownNumber(int channel, double value) {
  if (TwoDecimals(channel)) return CsvNumber(value);
  // A whole number is written as it is: most channels' values are.
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) return value;
  const std::string text = FormatNumber(value, '.');
  double parsed = value;
  std::from_chars(text.data(), text.data() + text.size(), parsed);
  return parsed;
}

void AppendShownNumber(std::string& out, int channel, double value, char decimalSeparator) {
  if (TwoDecimals(channel)) {
    AppendTwoDecimals(out, value, decimalSeparator);
  } else {
    AppendNumber(out, value, decimalSeparator);
  }
}

std::string ShownText(int channel, double value, char decimalSeparator) {
  std::string text;
  AppendShownNumber(text, channel, value, decimalSeparator);
  return text;
}

std::string MeanText(int channel, double mean, char decimalSeparator) {
  // Three places only for a built-in channel scaled by Thousandths and not shown with two
  // decimals; other means get two, even for whole-number channels.
  const bool thousandths = channel < kChannelCount && !TwoDecimals(channel) &&
                           Channel(channel).scale == &scaling::Thousandths;
  return FormatDecimals(mean, thousandths ? 3 : 2, decimalSeparator);
}

namespace {

// Farther than this from a bound, a value and the number it shows as lie on
// the same side of it; nearer, the shown number decides. Two decimals round
// by up to half a hundredth; 15 significant digits by far less than a
// 10^-13th of the value.
constexpr double kTwoDecimalsMargin = 0.006;
constexpr double kMarginHolds = 1e11;  // beyond, the two-decimal text has too few places
constexpr double kNumberMargin = 1e-13;

// The two-decimal margin is fixed, the other grows with the bound: 1e-10 for a bound of 1000 and 0
// for a bound of 0, where the raw value alone decides.
double Margin(bool twoDecimals, double bound) {
  return twoDecimals ? kTwoDecimalsMargin : std::fabs(bound) * kNumberMargin;
}

struct Shown {
  int channel;
  bool twoDecimals;
};

// Avoids formatting where it can. With low 10 and two decimals, 9.99 is below at once and 10.01 is
// not; 9.996 lies within 0.006, shows as 10.00 and so is in limits, while 9.9945 shows as 9.99 and
// is below.
bool Below(Shown shown, double value, double low) {
  const double margin = Margin(shown.twoDecimals, low);
  if (value >= low + margin) return false;
  // A two-decimal value of 1e11 or more is not decided by the margin but by its shown number.
  if (value < low - margin && (!shown.twoDecimals || std::fabs(value) < kMarginHolds)) {
    return true;
  }
  return ShownNumber(shown.channel, value) < low;
}

// Mirror of Below: with high 5, 5.004 shows as 5.00 and is in limits; 5.0055 shows as 5.01 and is
// above.
bool Above(Shown shown, double value, double high) {
  const double margin = Margin(shown.twoDecimals, high);
  if (value <= high - margin) return false;
  if (value > high + margin && (!shown.twoDecimals || std::fabs(value) < kMarginHolds)) {
    return true;
  }
  return ShownNumber(shown.channel, value) > high;
}

LimitSide Outside(const std::optional<LimitBand>& band, Shown shown, double value) {
  if (!band) return LimitSide::None;
  if (band->low && Below(shown, value, *band->low)) return LimitSide::Low;
  if (band->high && Above(shown, value, *band->high)) return LimitSide::High;
  return LimitSide::None;
}

// Critical comes first, since a value outside both bands must get the higher level. With warning
// 10..20 and critical 5..25, 4 is critical low, 7 is warning low and 15 is in limits.
LimitPlacing Place(const ChannelLimits& limits, Shown shown, double value) {
  if (const LimitSide side = Outside(limits.critical, shown, value); side != LimitSide::None) {
    return {LimitLevel::Critical, side};
  }
  if (const LimitSide side = Outside(limits.warning, shown, value); side != LimitSide::None) {
    return {LimitLevel::Warning, side};
  }
  return {};
}

Shown ShownOf(int channel) { return {channel, TwoDecimals(channel)}; }

}  // namespace

namespace limit_rules {

LimitPlacing Place(const ChannelLimits& limits, int channel, double value) {
  return vormak::Place(limits, ShownOf(channel), value);
}

// The vormak:: is needed: without it the call would find this very function, bool converting to
// int, and recurse without end.
double Margin(int channel, double bound) { return vormak::Margin(TwoDecimals(channel), bound); }

}  // namespace limit_rules

LimitCheck CheckLimits(const ChannelLimits& limits, int channel, double value) {
  const LimitPlacing p = Place(limits, ShownOf(channel), value);
  if (p.level == LimitLevel::InLimits) return {};
  const LimitBand& band = *(p.level == LimitLevel::Critical ? limits.critical : limits.warning);
  return {p.level, p.side, p.side == LimitSide::Low ? band.lowText : band.highText};
}

LimitLevel LevelOf(const ChannelLimits& limits, int channel, double value) {
  return Place(limits, ShownOf(channel), value).level;
}

const char* LevelName(LimitLevel level) {
  return level == LimitLevel::Critical ? "critical" : level == LimitLevel::Warning ? "warning" : "";
}

const char* SideName(LimitSide side) {
  return side == LimitSide::Low ? "low" : side == LimitSide::High ? "high" : "";
}

std::string LimitCheckText(const LimitCheck& check) {
  if (check.level == LimitLevel::InLimits) return {};
  const bool low = check.side == LimitSide::Low;
  return std::string(low ? "below " : "above ") + LevelName(check.level) +
         (low ? " low " : " high ") + check.bound;
}

// Judges one beacon on its own, without counting `after` as the alarm tracker does. Another
// mission's beacon gives an empty list; results are in channel order, extra channels last.
std::vector<OutOfLimits> ChannelsOutOfLimits(const LimitSet& limits, const BeaconBytes& bytes,
                                             std::span<const double> extraValues) {
  std::vector<OutOfLimits> out;
  if (!limits.mission.Ours(bytes)) return out;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    if (!limits[ch]) continue;
    const LimitCheck check = CheckLimits(*limits[ch], ch, ChannelValue(bytes, ch));
    if (check.level != LimitLevel::InLimits) out.push_back({ch, check});
  }
  for (std::size_t i = 0; i < extraValues.size(); ++i) {
    const int ch = kChannelCount + static_cast<int>(i);
    // NaN marks an extra channel without a value in this beacon; it is skipped rather than judged.
    if (!limits[ch] || std::isnan(extraValues[i])) continue;
    const LimitCheck check = CheckLimits(*limits[ch], ch, extraValues[i]);
    if (check.level != LimitLevel::InLimits) out.push_back({ch, check});
  }
  return out;
}

}  // namespace vormak
