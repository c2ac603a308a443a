/*
 * Turns lines of the form "CAPTION (UNIT) = EXPRESSION" into channels that muParser computes from
 * record fields, clocks, the reception time, extra channels and derived channels further up. Text
 * is parsed into lines, a user's lines may be merged over a base set, and Compile binds each
 * expression's names to arrays held in State. An evaluation fills the input arrays, then runs the
 * parsers in line order, so a channel finds the results it reads already there. The evaluating
 * methods are const but write to those shared arrays, so one object serves one evaluation at a
 * time; large ranges are split among further compiled copies. A line that cannot be used keeps its
 * index and yields NaN.
 */
#include "derived/derived_channels.h"

#include <dlfcn.h>
#include <muParser.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <thread>

#include "decoding/channel_catalogue.h"

namespace vormak {
namespace {

// Records a bulk evaluation takes at once: the library starts its threads
// for each, so not too few.
constexpr int kBatch = 1 << 16;

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path comes back.
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The result points into `text` and lives no longer than it. Stripping '\r' lets files with CRLF
// line ends parse like the others.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Plain functions, since std::floor and std::ceil are overloaded and DefineFun has to be given one
// signature.
double Floor(double v) { return std::floor(v); }
double Ceil(double v) { return std::ceil(v); }

// What an expression reads: a channel, a clock or the reception time.
struct Input {
  // Channel and Extra use `channel`, Clock uses `clock`, Reception neither.
  enum class Kind { Channel, Clock, Reception, Extra } kind;
  int channel = 0;  // of the 43, or of the extra inputs
  BeaconClock clock = BeaconClock::Obc;
};

// emplace keeps the first entry for a name, so where two names coincide the one entered earlier
// stands.
std::map<std::string, Input> InputsByName() {
  std::map<std::string, Input> names;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    const Input input{Input::Kind::Channel, ch};
    names.emplace(ChannelKey(Channel(ch).caption), input);
    names.emplace("ch" + std::to_string(ch), input);
  }
  names.emplace("obc_time", Input{Input::Kind::Clock, 0, BeaconClock::Obc});
  names.emplace("last_reset_time", Input{Input::Kind::Clock, 0, BeaconClock::LastReset});
  names.emplace("last_cmd_time", Input{Input::Kind::Clock, 0, BeaconClock::LastCmd});
  names.emplace("reception_time", Input{Input::Kind::Reception});
  return names;
}

}  // namespace

// A line with a problem goes into `lines` as well as `problems`, so it still takes a place among
// the channels. Blank and comment lines yield nothing but are counted, which keeps the numbers
// those of the text.
DerivedLines ParseDerivedLines(std::string_view text, const std::string& source) {
  DerivedLines out;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its '\n': find then gives npos, the line is all that is left, and the
    // emptied text ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // A '#' cuts the line wherever it stands, in a caption or unit too.
    line = Trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    DerivedLine derived;
    derived.source = source;
    derived.line = number;
    // Records `derived` as filled in so far, so a caption already read goes with the problem. Each
    // use must be followed by `continue`, or the line would be added twice.
    const auto problem = [&](const std::string& what) {
      derived.problem = source + " line " + std::to_string(number) + ": " + what;
      out.problems.push_back(derived.problem);
      out.lines.push_back(derived);
    };
    // The first '=' divides the line, so an expression may hold more of them: "Hot = t == 5" gives
    // the caption "Hot" and the expression "t == 5".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      problem("no \"=\": CAPTION (UNIT) = EXPRESSION");
      continue;
    }
    std::string_view left = Trim(line.substr(0, equals));
    // Only a bracket that ends the left side is a unit, and the last '(' opens it: "Power (bus)
    // (mW)" gives the unit "mW" and the caption "Power (bus)". For "Temp (C)" `open` is 5 and the
    // size 8, so one character is taken from position 6.
    if (!left.empty() && left.back() == ')') {
      const std::size_t open = left.rfind('(');
      if (open != std::string_view::npos) {
        derived.unit = std::string(Trim(left.substr(open + 1, left.size() - open - 2)));
        left = Trim(left.substr(0, open));
      }
    }
    derived.caption = std::string(left);
    derived.expression = std::string(Trim(line.substr(equals + 1)));
    // A caption that gives no key could not be named in an expression. It is cleared so that
    // Compile labels the line by source and number, and MergeDerivedLines matches it with nothing.
    if (derived.caption.empty() || ChannelKey(derived.caption).empty()) {
      derived.caption.clear();
      problem("no caption before \"=\"");
      continue;
    }
    if (derived.expression.empty()) {
      problem("no expression after \"=\"");
      continue;
    }
    out.lines.push_back(std::move(derived));
  }
  return out;
}

// A user line with the same caption, compared exactly, replaces the base line in its place, so
// lines below that read it still find it above them. Other lines are appended in order. As the
// search covers appended lines too, the later of two user lines with one caption wins.
std::vector<DerivedLine> MergeDerivedLines(std::vector<DerivedLine> base,
                                           const std::vector<DerivedLine>& user) {
  for (const DerivedLine& line : user) {
    const auto same = std::find_if(base.begin(), base.end(), [&line](const DerivedLine& b) {
      return !line.caption.empty() && b.caption == line.caption;
    });
    if (same != base.end()) {
      *same = line;
    } else {
      base.push_back(line);
    }
  }
  return base;
}

// The built-in names in the map's sorted order; extra inputs and derived channels are not among
// them.
std::vector<std::string> DerivedInputNames() {
  std::vector<std::string> names;
  for (const auto& [name, input] : InputsByName()) names.push_back(name);
  return names;
}

// What the parsers are bound to. channels[i] and results[i] belong to the same line, and both
// lists grow together.
struct DerivedChannels::State {
  struct Channel {
    std::string caption, unit, key, expression;
    std::string problem;  // why it has no values
    mu::Parser parser;
    // The extra inputs it names, itself or through earlier channels: where
    // one has no value, neither has it (a condition on none is no answer).
    std::vector<const std::vector<double>*> extraUsed;
  };
  // Parsers hold pointers to the input arrays: neither moves once made.
  std::vector<std::unique_ptr<Channel>> channels;
  std::map<std::string, Input> inputs = InputsByName();
  // A map, because its nodes stay put as names are added: `extraUsed` points at these vectors and
  // the parsers at their data.
  std::map<std::string, std::vector<double>> inputValues;  // the used ones, kBatch each
  // The outer vector may grow while compiling, since moving a vector keeps its buffer. An inner
  // one must not be resized once a parser is bound to it.
  std::vector<std::vector<double>> results;                // a channel's, kBatch each
  std::vector<DerivedLine> used;                           // the lines compiled, for lanes
  // Not owned: it must outlive this object, and the lanes use the same one.
  const ExtraChannels* extra = nullptr;                    // channels they may name besides
  bool usesExtra = false;
  std::vector<double> extraValues;  // the extra inputs of a batch, channel after channel
  std::vector<std::unique_ptr<DerivedChannels>> lanes;  // parsers for further lanes
};

DerivedChannels::DerivedChannels() : state_(std::make_unique<State>()) {}
DerivedChannels::~DerivedChannels() = default;

// Adds exactly one channel for each line, usable or not, so channel i is line i. Failures are
// appended to `problems` and the other lines still compile.
std::unique_ptr<DerivedChannels> DerivedChannels::Compile(const std::vector<DerivedLine>& lines,
                                                          std::vector<std::string>& problems,
                                                          const ExtraChannels* inputs) {
  std::unique_ptr<DerivedChannels> derived(new DerivedChannels);
  State& state = *derived->state_;
  state.extra = inputs;
  if (inputs != nullptr) {
    for (int i = 0; i < inputs->Count(); ++i) {
      // An extra input without a key cannot be named, and one whose key is already taken leaves
      // the earlier meaning in place. The index i stays its position among the extra inputs in
      // either case.
      if (!inputs->Key(i).empty())
        state.inputs.emplace(inputs->Key(i), Input{Input::Kind::Extra, i});
    }
  }
  std::vector<std::string> catalogue;
  for (int ch = 0; ch < kChannelCount; ++ch) catalogue.emplace_back(Channel(ch).caption);
  for (const DerivedLine& line : lines) {
    auto channel = std::make_unique<State::Channel>();
    channel->caption = line.caption.empty()
                           ? BaseName(line.source) + " line " + std::to_string(line.line)
                           : line.caption;
    channel->unit = line.unit;
    channel->expression = line.expression;
    // Unusable, it keeps its place without values or a key.
    const auto unusable = [&](const std::string& why) {
      // Moves `channel` away, so the caller must go on to the next line. The results entry is
      // unused but keeps the indices in step. With its key left empty the channel matches no name,
      // so an expression that reads it fails as an unknown name.
      channel->problem = why;
      state.channels.push_back(std::move(channel));
      state.results.emplace_back(kBatch);
    };
    const auto problem = [&](const std::string& what) {
      const std::string text = line.source + " line " + std::to_string(line.line) + ": " + what;
      problems.push_back(text);
      unusable(text);
    };
    // ParseDerivedLines has already listed this problem, so it is not added to `problems` again.
    if (!line.problem.empty()) {
      unusable(line.problem);
      continue;
    }
    const std::string key = ChannelKey(line.caption);
    if (std::find(catalogue.begin(), catalogue.end(), line.caption) != catalogue.end()) {
      problem("\"" + line.caption + "\" is one of the 43 channels");
      continue;
    }
    // Unusable channels do not count here: a later line may take the caption of one that failed.
    const bool usedBefore =
        std::any_of(state.channels.begin(), state.channels.end(),
                    [&](const std::unique_ptr<State::Channel>& c) {
                      return c->problem.empty() && (c->caption == line.caption || c->key == key);
                    });
    if (usedBefore) {
      problem("\"" + line.caption + "\" is used before");
      continue;
    }
    // Keeps names unambiguous: below, an input is preferred to an earlier channel, so a derived
    // channel with an input's key could never be read.
    if (state.inputs.count(key) != 0) {
      problem("the key \"" + key + "\" of \"" + line.caption + "\" names a channel or clock");
      continue;
    }
    mu::Parser& parser = channel->parser;
    try {
      parser.DefineFun("floor", Floor);
      parser.DefineFun("ceil", Ceil);
      parser.SetExpr(line.expression);
      // Every name must be known before anything is bound to it.
      // A copy: defining a variable changes the parser's own map.
      const mu::varmap_type used = parser.GetUsedVar();
      for (const auto& entry : used) {
        const std::string& name = entry.first;
        const bool input = state.inputs.count(name) != 0;
        const auto earlier = std::find_if(
            state.channels.begin(), state.channels.end(),
            [&name](const std::unique_ptr<State::Channel>& c) { return c->key == name; });
        // Only lines above are in state.channels, and this one is not added yet. A channel can
        // thus read neither itself nor a later one, which rules out cycles and makes line order a
        // valid evaluation order.
        if (!input && earlier == state.channels.end()) {
          throw mu::ParserError("unknown name \"" + name + "\"");
        }
        if (input) {
          // Made by the first expression that names the input and shared by the rest. Repeating
          // the resize to the same size leaves the buffer, and the pointers into it, as they were.
          std::vector<double>& values = state.inputValues[name];
          values.resize(kBatch);
          parser.DefineVar(name, values.data());
          if (state.inputs.at(name).kind == Input::Kind::Extra) {
            state.usesExtra = true;
            // Kept because NaN can vanish in a condition: with x missing, "x > 5 ? 1 : 2" would
            // answer 2. The evaluations check these arrays and put NaN in place of such a result.
            channel->extraUsed.push_back(&values);
          }
        } else {
          const auto at = static_cast<std::size_t>(earlier - state.channels.begin());
          parser.DefineVar(name, state.results[at].data());
          // An extra input missing further up must blank this channel too, even if its own
          // expression hides the NaN. Repeated entries only repeat a check.
          const auto& inherited = (*earlier)->extraUsed;
          channel->extraUsed.insert(channel->extraUsed.end(), inherited.begin(), inherited.end());
        }
      }
      // Runs on the zeros the arrays start with; the number is discarded and only a thrown error
      // matters.
      parser.Eval();  // what is left to find: the syntax
    } catch (const mu::ParserError& error) {
      problem(error.GetMsg());
      continue;
    }
    channel->key = key;
    state.channels.push_back(std::move(channel));
    state.results.emplace_back(kBatch);
  }
  // Evaluate compiles these again for its lanes, unusable lines included, so that indices agree
  // between the copies.
  state.used = lines;
  return derived;
}

int DerivedChannels::Count() const { return static_cast<int>(state_->channels.size()); }
// Here and in the accessors below, at() throws std::out_of_range for a bad index; a negative one
// becomes a huge one in the cast.
const std::string& DerivedChannels::Caption(int i) const {
  return state_->channels.at(static_cast<std::size_t>(i))->caption;
}
const std::string& DerivedChannels::Unit(int i) const {
  return state_->channels.at(static_cast<std::size_t>(i))->unit;
}
const std::string& DerivedChannels::Key(int i) const {
  return state_->channels.at(static_cast<std::size_t>(i))->key;
}
const std::string& DerivedChannels::Expression(int i) const {
  return state_->channels.at(static_cast<std::size_t>(i))->expression;
}
const std::string& DerivedChannels::Problem(int i) const {
  return state_->channels.at(static_cast<std::size_t>(i))->problem;
}

namespace {

// Times come out in seconds, the reception time with its fraction: 1500 ms gives 1.5. A missing
// time is NaN.
double InputValue(const Input& input, const BeaconBytes& bytes,
                  std::optional<std::int64_t> rxMillis) {
  const double none = std::numeric_limits<double>::quiet_NaN();
  switch (input.kind) {
    case Input::Kind::Channel:
      return ChannelValue(bytes, input.channel);
    case Input::Kind::Clock: {
      const std::optional<std::int64_t> seconds = ClockSeconds(bytes, input.clock);
      return seconds ? static_cast<double>(*seconds) : none;
    }
    case Input::Kind::Reception:
      return rxMillis ? static_cast<double>(*rxMillis) / 1000 : none;
    case Input::Kind::Extra:
      break;  // read from the extra inputs' values
  }
  return none;
}

}  // namespace

// Uses element 0 of each array, which a single Eval reads. `out` needs room for Count() values.
void DerivedChannels::EvaluateBeacon(const BeaconBytes& bytes, std::optional<std::int64_t> rxMillis,
                                     std::span<double> out) const {
  State& state = *state_;
  if (state.usesExtra) {
    state.extraValues.resize(static_cast<std::size_t>(state.extra->Count()));
    state.extra->EvaluateBeacon(bytes, rxMillis, state.extraValues);
  }
  for (auto& [name, values] : state.inputValues) {
    const Input& input = state.inputs.at(name);
    values[0] = input.kind == Input::Kind::Extra
                    ? state.extraValues[static_cast<std::size_t>(input.channel)]
                    : InputValue(input, bytes, rxMillis);
  }
  for (std::size_t i = 0; i < state.channels.size(); ++i) {
    if (!state.channels[i]->problem.empty()) {
      out[i] = std::numeric_limits<double>::quiet_NaN();
      continue;
    }
    // One record: no threads to start.
    double v = state.channels[i]->parser.Eval();
    for (const std::vector<double>* used : state.channels[i]->extraUsed) {
      if (std::isnan((*used)[0])) v = std::numeric_limits<double>::quiet_NaN();
    }
    // An infinite result counts as no value, just like NaN.
    if (!std::isfinite(v)) v = std::numeric_limits<double>::quiet_NaN();
    // Stored after the checks, so a later channel reads NaN rather than the raw result.
    state.results[i][0] = v;  // what later channels read
    out[i] = v;
  }
}

namespace {

// muparser's bulk evaluation starts OpenMP threads of its own; a lane of
// ours runs it on one thread instead, so the lanes do not start more threads
// than the machine has. Looked up where the library put it, if it did.
void OneOpenMpThreadHere() {
  using SetThreads = void (*)(int);
  // Looked up once for the process; without an OpenMP runtime loaded it is null and nothing is
  // set. The setting holds for the calling thread, so each lane has to call this itself.
  static const auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
  if (set != nullptr) set(1);
}

// Records at which more lanes than one pay.
constexpr int kLaneRecords = 2 * kBatch;

}  // namespace

// Writes the k-th record of the range, for channel i, to out[i * stride + offset + k]. With stride
// 10 and offset 4, channel 1's record k = 2 lands at 16. Lanes given different offsets therefore
// fill separate parts of the same rows. The caller keeps the range within the table.
void DerivedChannels::EvaluateRange(const BeaconDecoder& decoder, int first, int count,
                                    std::span<double> out, std::size_t stride,
                                    std::size_t offset) const {
  State& state = *state_;
  const double none = std::numeric_limits<double>::quiet_NaN();
  // The arrays hold kBatch values, so 150000 records go as 65536, 65536 and 18928.
  for (int done = 0; done < count; done += kBatch) {
    const int batch = std::min(kBatch, count - done);
    const int from = first + done;
    // The inputs the expressions use, for this batch.
    if (state.usesExtra) {
      // Laid out channel after channel with `batch` values each, so the spacing shrinks with a
      // shorter last batch: at 1000 records, input 2's value for k = 5 is at 2005.
      state.extraValues.resize(static_cast<std::size_t>(state.extra->Count() * batch));
      state.extra->Evaluate(decoder, from, batch, state.extraValues);
    }
    for (auto& entry : state.inputValues) {
      // A reference of its own: clang 14 takes no structured binding into a lambda.
      const Input& input = state.inputs.at(entry.first);
      auto& values = entry.second;
      if (input.kind == Input::Kind::Extra) {
        for (int k = 0; k < batch; ++k) {
          values[static_cast<std::size_t>(k)] =
              state.extraValues[static_cast<std::size_t>(input.channel * batch + k)];
        }
      } else if (input.kind == Input::Kind::Channel) {
        // ForEach includes both ends, hence the - 1.
        decoder.Columns()
            .Of(decoder, input.channel)
            .ForEach(from, from + batch - 1,
                     [&](int r, double v) { values[static_cast<std::size_t>(r - from)] = v; });
      } else {
        for (int k = 0; k < batch; ++k) {
          const int r = from + k;
          values[static_cast<std::size_t>(k)] =
              InputValue(input, decoder.Bytes(r), decoder.RxMillis(r));
        }
      }
    }
    // Each channel finishes the whole batch before the next starts, as later ones read its results
    // array.
    for (std::size_t i = 0; i < state.channels.size(); ++i) {
      std::vector<double>& results = state.results[i];
      mu::Parser& parser = state.channels[i]->parser;
      if (!state.channels[i]->problem.empty()) {
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i * stride + offset) + done, batch,
                    none);
        continue;
      }
      // A last batch can be a single record; the plain Eval then reads element 0.
      if (batch == 1) {
        results[0] = parser.Eval();
      } else {
        // The bulk form steps through each bound variable as an array, one element per record, so
        // all of them must hold `batch` values by now.
        parser.Eval(results.data(), batch);
      }
      for (int k = 0; k < batch; ++k) {
        // A reference, so the blanking below also reaches the channels that read this array next.
        double& v = results[static_cast<std::size_t>(k)];
        for (const std::vector<double>* used : state.channels[i]->extraUsed) {
          if (std::isnan((*used)[static_cast<std::size_t>(k)])) v = none;
        }
        if (!std::isfinite(v)) v = none;
        out[i * stride + offset + static_cast<std::size_t>(done + k)] = v;
      }
    }
  }
}

// `out` holds a row of `count` values for each channel. A range that starts below record 1 stays
// NaN throughout, even where it reaches into the table.
void DerivedChannels::Evaluate(const BeaconDecoder& decoder, int first, int count,
                               std::span<double> out) const {
  const double none = std::numeric_limits<double>::quiet_NaN();
  // Records outside the table have no values.
  std::fill(out.begin(), out.end(), none);
  // With 100 records, first 90 and count 20, `last` is 100: 11 records are evaluated and the
  // remaining 9 of each row stay NaN.
  const int last = std::min(first + count - 1, decoder.RecordCount());
  if (first < 1 || last < first) return;
  if (count == 1) {
    EvaluateBeacon(decoder.Bytes(first), decoder.RxMillis(first), out);
    return;
  }
  // The count asked for, not the records found, so rows keep their spacing when the table ends
  // early.
  const auto stride = static_cast<std::size_t>(count);
  const int records = last - first + 1;
  // hardware_concurrency may return 0 when the number is unknown.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // One lane for each full kLaneRecords (131072): 300000 records give 2, and fewer than 262144
  // stay on the caller's thread.
  const int lanes = std::clamp(records / kLaneRecords, 1, std::min(cores, kMostLanes));
  if (lanes == 1) {
    EvaluateRange(decoder, first, records, out, stride, 0);
    return;
  }
  // A lane a part of the records, each with parsers of its own.
  State& state = *state_;
  // Compiled before any thread starts and kept for later calls. Their problems are dropped, being
  // those the first Compile reported. All lanes call the same `extra`, so its Evaluate runs on
  // several threads at once.
  while (static_cast<int>(state.lanes.size()) < lanes - 1) {
    std::vector<std::string> unused;
    state.lanes.push_back(Compile(state.used, unused, state.extra));
  }
  // Rounded up so that no record is left over: 300001 records in 2 lanes make 150001 and 150000.
  const int part = (records + lanes - 1) / lanes;
  // Every lane on a thread of its own: the caller's thread keeps its
  // OpenMP threads for smaller evaluations.
  std::vector<std::jthread> running;
  for (int lane = 0; lane < lanes; ++lane) {
    const int from = lane * part;
    const int size = std::min(part, records - from);
    if (size <= 0) break;
    const DerivedChannels& channels =
        lane == 0 ? *this : *state.lanes[static_cast<std::size_t>(lane - 1)];
    // The jthreads join when `running` goes out of scope, so the method returns after the last
    // lane has finished, and the captured references stay valid until then.
    running.emplace_back([&channels, &decoder, first, from, size, out, stride] {
      OneOpenMpThreadHere();
      channels.EvaluateRange(decoder, first + from, size, out, stride,
                             static_cast<std::size_t>(from));
    });
  }
}

}  // namespace vormak
