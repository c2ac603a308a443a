#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "decoding/beacon_decoder.h"

namespace vormak::test {

using Bytes = std::vector<std::uint8_t>;

// A frame laid out by frame position: position 1 is the KISS command byte.
class FrameBuilder {
 public:
  explicit FrameBuilder(std::size_t length, std::uint8_t fill = 0) : bytes_(length, fill) {}
  FrameBuilder& Set(int pos, std::initializer_list<std::uint8_t> values) {
    std::size_t i = static_cast<std::size_t>(pos - 1);
    for (const std::uint8_t v : values) bytes_.at(i++) = v;
    return *this;
  }
  // The beacon identifier, frame positions 22 to 29.
  FrameBuilder& Id(std::string_view id) {
    for (std::size_t i = 0; i < 8; ++i) {
      bytes_.at(21 + i) = i < id.size() ? static_cast<std::uint8_t>(id[i]) : 0;
    }
    return *this;
  }
  const Bytes& bytes() const { return bytes_; }
  // The radio frame: everything after the command byte.
  Bytes Radio() const { return Bytes(bytes_.begin() + 1, bytes_.end()); }

 private:
  Bytes bytes_;
};

// A beacon of our mission, its identifier "VORMAK-1", zeros elsewhere.
inline FrameBuilder MissionBeacon(std::size_t length = 138) {
  return std::move(FrameBuilder(length).Id("VORMAK-1"));
}

// Loads a frame into the decoder as a reader would and decodes it.
inline void DecodeFrame(BeaconDecoder& decoder, const Bytes& frame) {
  decoder.FrameLen = static_cast<std::int64_t>(frame.size());
  decoder.FrameBuf.StoreFrame(1, frame);
  decoder.DecodeBeacon();
}

Bytes KissEscape(const Bytes& frame);
// FEND frame FEND for each frame.
Bytes KissLog(std::initializer_list<Bytes> frames);
Bytes Concat(std::initializer_list<Bytes> parts);
// The frames of a KISS log, unescaped; empty frames left out.
std::vector<Bytes> KissFrames(const Bytes& log);
Bytes TextBytes(const std::string& text);
std::string HexUpper(const Bytes& bytes);
// The lines of `text` longer than `columns` characters, for help texts that
// must fit a terminal.
std::vector<std::string> LinesLongerThan(const std::string& text, std::size_t columns);

// A beacon frame (command byte included) marked at frame position 22, the
// first byte of its identifier, so a test can tell which beacons came out.
Bytes MarkedBeacon(char marker, std::size_t length = 138);
// The markers of the decoded beacons, in table order.
std::string Markers(const BeaconDecoder& decoder);

// A KISS log of `count` beacons numbered from `first` (at frame positions
// 56 to 59), each after its binary time frame, a second apart from
// `startMillis`.
Bytes NumberedBeaconLog(int first, int count, std::uint64_t startMillis);
// A KISS log of beacons a second apart, each with the identifier given and
// its Battery Volt in millivolts.
Bytes IdentifiedBeaconLog(const std::vector<std::pair<std::string, int>>& beacons,
                          std::uint64_t startMillis);
// A beacon at a reception time with its Battery Volt (mV) and Battery Curr
// (mA) planted.
struct PlantedBeacon {
  std::uint64_t millis = 0;
  int batteryMv = 0;
  int batteryMa = 0;
};
// A KISS log of such beacons, each after its binary time frame.
Bytes PlantedBeaconLog(const std::vector<PlantedBeacon>& beacons);
// `size` bytes of noise, the same for the same seed.
Bytes Noise(std::size_t size, std::uint32_t seed);

// A 144-byte SatNOGS beacon frame (radio bytes) with A8 82 at bytes 3 and 4.
Bytes SatnogsBeacon(std::uint8_t marker = 0);

void WriteFile(const std::filesystem::path& path, const std::string& bytes);
void WriteFile(const std::filesystem::path& path, const Bytes& bytes);
std::string ReadFile(const std::filesystem::path& path);

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Test data in the source tree.
std::filesystem::path DataPath(const std::string& relative);

}  // namespace vormak::test
