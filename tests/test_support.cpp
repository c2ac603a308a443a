/*
 * Builds the input the tests feed to the program, byte by byte: frames of planted values, joined
 * to KISS logs, and the files and temporary folders that hold them. The log builders put a time
 * frame before each beacon and let KissLog do the escaping and framing, while KissFrames takes
 * such a log apart again. Two ways of counting meet here: FrameBuilder::Set counts frame positions
 * from 1, plain byte vectors from 0.
 */
#include "tests/test_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "input/kiss_reader.h"
#include "input/live_session.h"

namespace vormak::test {

Bytes KissEscape(const Bytes& frame) {
  Bytes out;
  AppendKissFrame(out, frame);
  return Bytes(out.begin() + 1, out.end() - 1);  // without the FENDs around it
}

Bytes KissLog(std::initializer_list<Bytes> frames) {
  Bytes out;
  for (const Bytes& frame : frames) AppendKissFrame(out, frame);
  return out;
}

// A FEND closes whatever has gathered, so the two FENDs between neighbouring frames yield no empty
// frame. C0 00 DB DC C0 gives the one frame 00 C0. A last frame without its FEND still counts, and
// a FESC before any other byte stays as it stands.
std::vector<Bytes> KissFrames(const Bytes& log) {
  std::vector<Bytes> frames;
  Bytes frame;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] == kFend) {
      if (!frame.empty()) frames.push_back(frame);
      frame.clear();
    } else if (log[i] == kFesc && i + 1 < log.size() &&
               (log[i + 1] == kTfend || log[i + 1] == kTfesc)) {
      // The increment steps onto the second byte of the pair, so the loop does not take it for
      // data.
      frame.push_back(log[++i] == kTfend ? kFend : kFesc);
    } else {
      frame.push_back(log[i]);
    }
  }
  if (!frame.empty()) frames.push_back(frame);
  return frames;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Lengths are in bytes and leave out the newline. With 3 columns "ab\ncdef" gives "cdef": the
// first line has 2 bytes, the second runs from 3 to the end at 7.
std::vector<std::string> LinesLongerThan(const std::string& text, std::size_t columns) {
  std::vector<std::string> longer;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end - start > columns) longer.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return longer;
}

std::string HexUpper(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

Bytes MarkedBeacon(char marker, std::size_t length) {
  return FrameBuilder(length).Set(22, {static_cast<std::uint8_t>(marker)}).bytes();
}

std::string Markers(const BeaconDecoder& decoder) {
  std::string markers;
  // Records count from 1, and index 22 of a decoded record is frame position 22, where
  // MarkedBeacon puts its marker.
  for (int r = 1; r <= decoder.RecordCount(); ++r)
    markers += static_cast<char>(decoder.Bytes(r)[22]);
  return markers;
}

Bytes NumberedBeaconLog(int first, int count, std::uint64_t startMillis) {
  Bytes log;
  for (int i = 0; i < count; ++i) {
    const int n = first + i;
    FrameBuilder beacon = MissionBeacon();
    // High byte first: beacon 258 is written as 00 00 01 02.
    beacon.Set(56, {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                    static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    const Bytes frames =
        KissLog({TimeFrame(startMillis + static_cast<std::uint64_t>(i) * 1000), beacon.bytes()});
    log.insert(log.end(), frames.begin(), frames.end());
  }
  return log;
}

// The voltage takes two bytes at positions 69 and 70, high byte first: 7400 mV becomes 1C E8.
Bytes IdentifiedBeaconLog(const std::vector<std::pair<std::string, int>>& beacons,
                          std::uint64_t startMillis) {
  Bytes log;
  std::uint64_t at = startMillis;
  for (const auto& [id, mv] : beacons) {
    const Bytes frames =
        KissLog({TimeFrame(at),
                 FrameBuilder(138)
                     .Id(id)
                     .Set(69, {static_cast<std::uint8_t>(mv >> 8), static_cast<std::uint8_t>(mv)})
                     .bytes()});
    log.insert(log.end(), frames.begin(), frames.end());
    at += 1000;
  }
  return log;
}

Bytes PlantedBeaconLog(const std::vector<PlantedBeacon>& beacons) {
  Bytes log;
  for (const PlantedBeacon& b : beacons) {
    // One Set fills positions 69 to 72, voltage then current. A negative current goes in as two's
    // complement: -5 mA becomes FF FB.
    const Bytes frames =
        KissLog({TimeFrame(b.millis), MissionBeacon()
                                          .Set(69, {static_cast<std::uint8_t>(b.batteryMv >> 8),
                                                    static_cast<std::uint8_t>(b.batteryMv),
                                                    static_cast<std::uint8_t>(b.batteryMa >> 8),
                                                    static_cast<std::uint8_t>(b.batteryMa)})
                                          .bytes()});
    log.insert(log.end(), frames.begin(), frames.end());
  }
  return log;
}

Bytes Noise(std::size_t size, std::uint32_t seed) {
  // The standard fixes the sequence of mt19937, so a seed gives the same bytes with each library.
  std::mt19937 random(seed);
  Bytes noise(size);
  for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(random());
  return noise;
}

Bytes SatnogsBeacon(std::uint8_t marker) {
  Bytes frame(144, 0);
  frame[2] = 0xA8;
  frame[3] = 0x82;
  // Radio bytes lack the command byte and count from 0, hence index 20 for position 22.
  frame[20] = marker;  // frame position 22: first byte of the beacon id
  return frame;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // Stream buffer iterators skip no white space, so binary content comes through unchanged; an
  // empty file gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vormak-test-XXXXXX").string();
  // mkdtemp writes the name it made over the X's, so it needs a buffer it may change.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken away rights on the folder; without them its entries could not be
  // removed. Errors are dropped, as a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path DataPath(const std::string& relative) {
  return std::filesystem::path(VORMAK_SOURCE_DIR) / relative;
}

}  // namespace vormak::test
