#include "input/satnogs_reader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <latch>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "decoding/conversions.h"
#include "input/export_lines.h"

namespace vormak {
namespace {

using namespace export_lines;

constexpr std::int64_t kBeaconLength = 144;
constexpr std::uint8_t kBeaconByte3 = 0xA8;
constexpr std::uint8_t kBeaconByte4 = 0x82;
constexpr std::int64_t kProgressStride = 1024;

// The value of every byte as a hexadecimal digit, or -1.
constexpr std::array<std::int8_t, 256> kDigitValues = [] {
  std::array<std::int8_t, 256> values{};
  for (int c = 0; c < 256; ++c)
    values[static_cast<std::size_t>(c)] =
        static_cast<std::int8_t>(HexDigitValue(static_cast<unsigned char>(c)));
  return values;
}();

// What HexToLong gives for one digit pair (or a lone last digit): the digits
// up to the first non-digit.
std::uint8_t PairValue(std::string_view hex, std::size_t byteIndex) {
  const std::size_t i = 2 * byteIndex;
  const int hi = kDigitValues[static_cast<unsigned char>(hex[i])];
  if (hi < 0) return 0;
  if (i + 1 >= hex.size()) return static_cast<std::uint8_t>(hi);
  const int lo = kDigitValues[static_cast<unsigned char>(hex[i + 1])];
  return static_cast<std::uint8_t>(lo < 0 ? hi : hi * 16 + lo);
}

// Half the text's length, a half going to the even neighbour.
std::int64_t FrameLength(std::uint64_t hexLength) {
  const auto half = static_cast<std::int64_t>(hexLength / 2);
  return (hexLength % 2 == 1 && half % 2 == 1) ? half + 1 : half;
}

bool IsBeacon(const LineHead& line) {
  const std::string_view hex = line.Hex();
  return FrameLength(line.hexLength) == kBeaconLength && PairValue(hex, 2) == kBeaconByte3 &&
         PairValue(hex, 3) == kBeaconByte4;
}

// Sets the reader state from one line, as the decoder expects it.
void TakeLine(const LineHead& line, FramingState& decoder) {
  decoder.CurrentTimestamp.assign(line.Timestamp());
  decoder.FrameLen = FrameLength(line.hexLength);
  const std::string_view hex = line.Hex();
  std::array<std::uint8_t, FrameBuffer::kSize - 1> bytes{};  // positions 2 to 512
  const std::size_t pairs = std::min<std::uint64_t>((line.hexLength + 1) / 2, bytes.size());
  for (std::size_t k = 0; k < pairs; ++k) bytes[k] = PairValue(hex, k);
  decoder.FrameBuf.StoreFrame(2, {bytes.data(), pairs});
}

// The columns after the frame text: observation id, then station.
FrameOrigin OriginOf(const LineHead& line) {
  std::string_view rest =
      line.text.substr(std::min(line.text.size(), kFrameTextStart + line.hexLength));
  std::string_view columns[2];
  for (std::string_view& column : columns) {
    if (rest.empty() || rest.front() != '|') break;
    rest.remove_prefix(1);
    const std::size_t bar = rest.find('|');
    column = rest.substr(0, bar);
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar);
  }
  return {columns[0], columns[1]};
}

// Hands the beacons of one range's lines to a sink while it takes them, and
// keeps the state of the file's first line when the range holds it.
class LinesIntoSink {
 public:
  LinesIntoSink(FramingState& state, FrameSink& sink, std::atomic<std::int64_t>& lines,
                const LineProgress* progress, bool withOrigin, const BeaconOrigin* origin = nullptr)
      : state_(state),
        sink_(sink),
        lines_(lines),
        progress_(progress),
        withOrigin_(withOrigin || (origin != nullptr && *origin)),
        origin_(origin) {}

  void operator()(const LineHead& line, bool first) {
    if (IsBeacon(line)) {
      if (!sink_.Takes()) {
        sink_.Refused();
      } else {
        TakeLine(line, state_);
        const FrameOrigin from = withOrigin_ ? OriginOf(line) : FrameOrigin{};
        sink_.Beacon(state_, std::nullopt, from);
        if (origin_ != nullptr && *origin_) (*origin_)(from.observation, from.station);
      }
    }
    if (first) {
      firstText_.assign(line.text.substr(0, kFrameTextStart + kHexKept));
      firstHexLength_ = line.hexLength;
      hasFirst_ = true;
    }
    // Counted apart and added now and then: parts side by side would
    // otherwise fight over one counter every line.
    if (++unshared_ == kProgressStride) {
      const std::int64_t handled = lines_ += unshared_;
      unshared_ = 0;
      if (progress_ != nullptr && *progress_) (*progress_)(handled);
    }
  }
  // Adds the lines not yet counted.
  void Flush() {
    lines_ += unshared_;
    unshared_ = 0;
  }

  // The state the first line leaves, on `state`.
  void TakeFirstLine(FramingState& state) const {
    if (hasFirst_) TakeLine(LineHead{firstText_, firstHexLength_}, state);
  }

 private:
  FramingState& state_;
  FrameSink& sink_;
  std::atomic<std::int64_t>& lines_;
  std::int64_t unshared_ = 0;
  const LineProgress* progress_;
  bool withOrigin_;
  const BeaconOrigin* origin_;
  std::string firstText_;
  std::uint64_t firstHexLength_ = 0;
  bool hasFirst_ = false;
};

std::optional<std::uint64_t> FindLineEnd(const Source& source, std::uint64_t from,
                                         std::uint64_t size) {
  std::array<std::uint8_t, 65536> chunk;
  for (std::uint64_t offset = from; offset < size;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - offset));
    if (source.ReadAt(offset, {chunk.data(), n})) return std::nullopt;
    if (const void* hit = std::memchr(chunk.data(), '\n', n)) {
      return offset +
             static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(hit) - chunk.data());
    }
    offset += n;
  }
  return std::nullopt;
}

ReadFailure Process(const Source& source, std::uint64_t size, BeaconDecoder& decoder,
                    const LineProgress& progress, const SatnogsScanOptions& options) {
  std::atomic<std::int64_t> lines{0};
  // Each part begins just after a line end; the last part of the file is
  // read into the table itself, the others side by side into tables of
  // their own, which follow it from the file's end back to its start.
  std::vector<std::uint64_t> cuts;
  if (!options.origin) {
    std::vector<std::uint64_t> from = options.splits;
    if (options.splitAt > 0) from.push_back(options.splitAt);
    std::sort(from.begin(), from.end());
    for (const std::uint64_t offset : from) {
      if (offset == 0 || (!cuts.empty() && offset < cuts.back())) continue;
      const std::optional<std::uint64_t> end = FindLineEnd(source, offset, size);
      if (!end || *end + 1 >= size) break;
      if (cuts.empty() || *end + 1 > cuts.back()) cuts.push_back(*end + 1);
    }
  }
  ReadFailure failure;
  if (cuts.empty()) {
    TableSink table(decoder);
    LinesIntoSink lineSink(decoder, table, lines, &progress, false, &options.origin);
    failure = BackwardLines(source, 0, size, options).Run(std::ref(lineSink));
    lineSink.Flush();
    lineSink.TakeFirstLine(decoder);
  } else {
    struct Part {
      BeaconDecoder table;
      TableSink sink{table};
      std::unique_ptr<LinesIntoSink> lines;
      ReadFailure failure;
    };
    std::vector<std::unique_ptr<Part>> parts;
    {
      // Every thread made before any begins: a thread's making waits for
      // the page faults of those already reading.
      std::latch start(1);
      std::vector<std::jthread> workers;
      try {
        for (std::size_t i = 0; i < cuts.size(); ++i) {
          parts.push_back(std::make_unique<Part>());
          Part& part = *parts.back();
          part.table.SetMaxRecords(decoder.MaxRecords());
          part.lines =
              std::make_unique<LinesIntoSink>(part.table, part.sink, lines, nullptr, false);
          const std::uint64_t begin = i == 0 ? 0 : cuts[i - 1];
          workers.emplace_back([&source, &part, &options, &start, begin, end = cuts[i]] {
            start.wait();
            part.failure = BackwardLines(source, begin, end, options).Run(std::ref(*part.lines));
            part.lines->Flush();
          });
        }
      } catch (...) {
        start.count_down();  // those made read their parts and are joined
        throw;
      }
      start.count_down();
      TableSink laterSink(decoder);
      LinesIntoSink laterTable(decoder, laterSink, lines, &progress, false);
      failure = BackwardLines(source, cuts.back(), size, options).Run(std::ref(laterTable));
      laterTable.Flush();
    }
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
      decoder.AppendTable(std::move((*part)->table), 0, decoder);
      if (!failure) failure = (*part)->failure;
    }
    parts.front()->lines->TakeFirstLine(decoder);
  }
  if (progress) progress(lines);
  return failure;
}

// One pass into any sink, its origins told.
ReadFailure ProcessInto(const Source& source, std::uint64_t size, FramingState& state,
                        FrameSink& sink, const LineProgress& progress,
                        const SatnogsScanOptions& options) {
  std::atomic<std::int64_t> lines{0};
  LinesIntoSink lineSink(state, sink, lines, &progress, true);
  const ReadFailure failure = BackwardLines(source, 0, size, options).Run(std::ref(lineSink));
  lineSink.Flush();
  lineSink.TakeFirstLine(state);
  if (progress) progress(lines);
  return failure;
}

}  // namespace

namespace {

// Opens an export and hands `read` its bytes to be read from their end: a
// file as it lies, a pipe or device read whole first, since it cannot be
// read from the end. `inFile`: the former, which alone takes a watch and
// parts.
using ReadExport =
    std::function<ReadFailure(const Source& source, std::uint64_t size, bool inFile)>;
ReadFailure OpenExport(const std::string& path, ReadWatch* watch, const ReadExport& read) {
  InputFile file;
  if (ReadFailure failure = file.Open(path)) return failure;
  if (watch != nullptr) watch->size = file.Size();
  if (file.CanReadRanges()) return read(FileSource(file), file.Size(), true);
  std::string text;
  if (ReadFailure failure = ReadWhole(file, text, watch)) return failure;
  return read(TextSource(text), text.size(), false);
}

}  // namespace

ReadFailure ReadSatnogsCsv(const std::string& path, BeaconDecoder& decoder,
                           const LineProgress& progress, ReadWatch* watch,
                           const BeaconOrigin& origin) {
  return OpenExport(path, watch, [&](const Source& source, std::uint64_t size, bool inFile) {
    SatnogsScanOptions options;
    options.origin = origin;
    if (inFile) {
      options.watch = watch;
      options.splits = PartStarts(size);
    }
    return Process(source, size, decoder, progress, options);
  });
}

ReadFailure ReadSatnogsCsv(const std::string& path, FramingState& state, FrameSink& sink,
                           const LineProgress& progress, ReadWatch* watch) {
  return OpenExport(path, watch, [&](const Source& source, std::uint64_t size, bool inFile) {
    SatnogsScanOptions options;
    if (inFile) options.watch = watch;
    return ProcessInto(source, size, state, sink, progress, options);
  });
}

void ProcessSatnogsText(std::string_view text, BeaconDecoder& decoder,
                        const LineProgress& progress) {
  Process(TextSource(text), text.size(), decoder, progress, {});
}

ReadFailure ProcessSatnogsTextWith(std::string_view text, BeaconDecoder& decoder,
                                   const SatnogsScanOptions& options) {
  return Process(TextSource(text), text.size(), decoder, {}, options);
}

}  // namespace vormak
