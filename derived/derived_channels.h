#pragma once

// Channels the beacon does not carry, computed from those it does: a file
// of lines "CAPTION (UNIT) = EXPRESSION", evaluated with muparser.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/extra_channels.h"

namespace vormak {

// One line of a derived-channels file, as written. A line that cannot be
// read still takes its place, so the lines after it keep their numbers.
struct DerivedLine {
  std::string source;  // the file's name, for problems
  int line = 0;
  std::string caption;
  std::string unit;
  std::string expression;
  std::string problem;  // why it cannot be read, as said: "derived.ini line 4: ..."
};

struct DerivedLines {
  std::vector<DerivedLine> lines;
  std::vector<std::string> problems;  // "derived.ini line 4: ..."
};

// The lines of a file's text; a line without "=", a caption or an
// expression is a problem, kept unreadable. "#" starts a comment anywhere.
DerivedLines ParseDerivedLines(std::string_view text, const std::string& source);

// `base` with `user` over it: the user's line for a caption replaces the
// other's where it stood; the user's other lines follow.
std::vector<DerivedLine> MergeDerivedLines(std::vector<DerivedLine> base,
                                           const std::vector<DerivedLine>& user);

// The names an expression may use besides the derived channels before it:
// the 43 channels' keys, ch0 … ch42 and the clocks.
std::vector<std::string> DerivedInputNames();

// A channel for every line, numbered from 43 in their order, so that a
// channel's number never depends on whether a line before it could be used.
// A line that cannot be used is a channel without values or key, named in
// `problems` with its line number.
class DerivedChannels : public ExtraChannels {
 public:
  // `inputs`: further channels the expressions may name by key (the
  // orbit's), evaluated for the same records first.
  static std::unique_ptr<DerivedChannels> Compile(const std::vector<DerivedLine>& lines,
                                                  std::vector<std::string>& problems,
                                                  const ExtraChannels* inputs = nullptr);
  ~DerivedChannels() override;

  int Count() const override;
  const std::string& Caption(int i) const override;
  const std::string& Unit(int i) const override;
  const std::string& Key(int i) const override;
  const std::string& Expression(int i) const;
  const std::string& Problem(int i) const override;
  void Evaluate(const BeaconDecoder& decoder, int first, int count,
                std::span<double> out) const override;
  void EvaluateBeacon(const BeaconBytes& bytes, std::optional<std::int64_t> rxMillis,
                      std::span<double> out) const override;

  struct State;

 private:
  // At most this many lanes of records evaluated at once.
  static constexpr int kMostLanes = 4;
  DerivedChannels();
  // Records first .. first + count - 1 into out[i * stride + offset + k].
  void EvaluateRange(const BeaconDecoder& decoder, int first, int count, std::span<double> out,
                     std::size_t stride, std::size_t offset) const;
  std::unique_ptr<State> state_;
};

}  // namespace vormak
