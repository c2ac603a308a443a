#include "input/satnogs_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "decoding/conversions.h"

namespace vormak {
namespace {

constexpr std::size_t kTimestampLength = 19;
constexpr std::size_t kFrameTextStart = 20;  // 0-based: character 21
constexpr std::int64_t kBeaconLength = 144;
constexpr std::uint8_t kBeaconByte3 = 0xA8;
constexpr std::uint8_t kBeaconByte4 = 0x82;
constexpr std::int64_t kProgressStride = 1024;

// What HexToLong gives for one digit pair (or a lone last digit): the digits
// up to the first non-digit.
std::uint8_t PairValue(std::string_view hex, std::size_t byteIndex) {
  const std::size_t i = 2 * byteIndex;
  const int hi = HexDigitValue(static_cast<unsigned char>(hex[i]));
  if (hi < 0) return 0;
  if (i + 1 >= hex.size()) return static_cast<std::uint8_t>(hi);
  const int lo = HexDigitValue(static_cast<unsigned char>(hex[i + 1]));
  return static_cast<std::uint8_t>(lo < 0 ? hi : hi * 16 + lo);
}

std::string_view FrameText(std::string_view line) {
  if (line.size() <= kFrameTextStart) return {};
  std::string_view hex = line.substr(kFrameTextStart);
  return hex.substr(0, hex.find('|'));
}

// Half the text's length, a half going to the even neighbour.
std::int64_t FrameLength(std::string_view hex) {
  const auto half = static_cast<std::int64_t>(hex.size() / 2);
  return (hex.size() % 2 == 1 && half % 2 == 1) ? half + 1 : half;
}

bool IsBeacon(std::string_view hex) {
  return FrameLength(hex) == kBeaconLength && PairValue(hex, 2) == kBeaconByte3 &&
         PairValue(hex, 3) == kBeaconByte4;
}

// Sets the reader state from one line, as the decoder expects it.
void TakeLine(std::string_view line, std::string_view hex, BeaconDecoder& decoder) {
  decoder.CurrentTimestamp.assign(line.substr(0, kTimestampLength));
  decoder.FrameLen = FrameLength(hex);
  std::array<std::uint8_t, FrameBuffer::kSize - 1> bytes{};  // positions 2 to 512
  const std::size_t pairs = std::min((hex.size() + 1) / 2, bytes.size());
  for (std::size_t k = 0; k < pairs; ++k) bytes[k] = PairValue(hex, k);
  decoder.FrameBuf.StoreFrame(2, {bytes.data(), pairs});
}

std::int64_t CountLines(std::string_view text) {
  if (text.empty()) return 0;
  const auto breaks = std::count(text.begin(), text.end(), '\n');
  return text.back() == '\n' ? breaks : breaks + 1;
}

}  // namespace

void ProcessSatnogsText(std::string_view text, BeaconDecoder& decoder,
                        const LineProgress& progress) {
  std::int64_t lineNumber = progress ? CountLines(text) : 0;
  std::size_t end = text.size();
  if (end > 0 && text[end - 1] == '\n') --end;  // no line after the last line end
  bool more = !text.empty();
  while (more) {
    const void* brk = end > 0 ? ::memrchr(text.data(), '\n', end) : nullptr;
    const std::size_t start =
        brk != nullptr ? static_cast<std::size_t>(static_cast<const char*>(brk) - text.data()) + 1
                       : 0;
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    more = start > 0;
    --lineNumber;
    if (progress && (lineNumber % kProgressStride == 0)) progress(lineNumber);

    // Only a beacon and the first line (handled last) leave anything that
    // lasts; the state of every other line is overwritten by the next one.
    const std::string_view hex = FrameText(line);
    const bool beacon = IsBeacon(hex);
    if (!more || (beacon && !decoder.TableFull())) TakeLine(line, hex, decoder);
    if (beacon) decoder.DecodeBeacon();
    end = start > 0 ? start - 1 : 0;
  }
}

ReadFailure ReadSatnogsCsv(const std::string& path, BeaconDecoder& decoder,
                           const LineProgress& progress) {
  WholeFile file;
  if (ReadFailure failure = file.Load(path)) return failure;
  ProcessSatnogsText(file.Text(), decoder, progress);
  return std::nullopt;
}

}  // namespace vormak
