/*
 * Builds the expected decoder for an export from a full list of its lines, and compares two
 * decoders. Since the lines are handled from the last to the first, the timestamp, length and
 * buffer left at the end belong to the first line, and the comparison includes them.
 */
#include "tests/reference_satnogs.h"

#include <string>
#include <vector>

#include "decoding/conversions.h"

namespace vormak::test {

BeaconDecoder ReadExportPlainly(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  BeaconDecoder decoder;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    const std::string_view line = *it;
    decoder.CurrentTimestamp = std::string(line.substr(0, 19));
    // Character 20 may be any separator. The size check is needed because substr throws when it
    // starts past the end.
    std::string_view hex = line.size() > 20 ? line.substr(20) : std::string_view();
    hex = hex.substr(0, hex.find('|'));
    const std::size_t half = hex.size() / 2;
    // An odd digit count rounds its half to the even number: 287 gives 143.5 and 289 gives 144.5,
    // and both become 144.
    decoder.FrameLen =
        static_cast<std::int64_t>(hex.size() % 2 == 1 && half % 2 == 1 ? half + 1 : half);
    std::vector<std::uint8_t> bytes;
    // Storing starts at position 2 of a 512 byte buffer, so 511 bytes fill it.
    for (std::size_t i = 0; i < hex.size() && bytes.size() < 511; i += 2) {
      bytes.push_back(static_cast<std::uint8_t>(HexToLong(hex.substr(i, 2))));
    }
    decoder.FrameBuf.StoreFrame(2, bytes);
    // Positions 4 and 5 hold the third and fourth byte of the frame, again because of the start at
    // 2.
    if (decoder.FrameLen == 144 && decoder.FrameBuf[4] == 0xA8 && decoder.FrameBuf[5] == 0x82) {
      decoder.DecodeBeacon();
    }
  }
  return decoder;
}

bool SameTableAndState(const BeaconDecoder& a, const BeaconDecoder& b) {
  if (a.RecordCount() != b.RecordCount() || a.DroppedBeacons() != b.DroppedBeacons()) return false;
  for (int r = 1; r <= a.RecordCount(); ++r) {
    if (a.Record(r).RxTime != b.Record(r).RxTime || a.Record(r).Values != b.Record(r).Values ||
        a.Record(r).BeaconId != b.Record(r).BeaconId) {
      return false;
    }
  }
  if (a.CurrentTimestamp != b.CurrentTimestamp || a.FrameLen != b.FrameLen) return false;
  for (int pos = 1; pos <= FrameBuffer::kSize; ++pos) {
    if (a.FrameBuf[pos] != b.FrameBuf[pos]) return false;
  }
  return true;
}

}  // namespace vormak::test
