/*
 * Writes input files for benchmarks: KISS logs, SatNOGS exports and damaged or oversized variants
 * of them. The random ones use generators with fixed seeds, so equal arguments give equal files,
 * and changing the order of the draws changes all that follows. Those files go through Output,
 * which buffers and escapes, with frames made by Beacon; the live beacons come from BeaconAt, by a
 * formula instead of chance. LimitsCrossedOften stands apart and derives limits from data already
 * decoded.
 */
#include "bench/bench_data.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

#include "decoding/number_format.h"
#include "input/kiss_reader.h"
#include "input/live_session.h"

namespace vormak::bench {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Collects bytes and writes them a MiB at a time. The destructor writes the rest, so a file is
// complete only once its Output is gone.
class Output {
 public:
  explicit Output(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
    if (file_ == nullptr) throw std::runtime_error("cannot write " + path);
    buffer_.reserve(1 << 20);
  }
  ~Output() {
    Flush();
    std::fclose(file_);
  }
  void Put(std::uint8_t b) {
    buffer_.push_back(b);
    if (buffer_.size() >= (1 << 20)) Flush();
  }
  void Put(const std::string& s) {
    for (const char c : s) Put(static_cast<std::uint8_t>(c));
  }
  // Writes one KISS frame between two FEND bytes. FEND and FESC inside it become two bytes each:
  // the payload 00 C0 goes out as C0 00 DB DC C0.
  void Frame(const Bytes& frame) {
    Put(kFend);
    for (const std::uint8_t b : frame) {
      if (b == kFend) {
        Put(kFesc);
        Put(kTfend);
      } else if (b == kFesc) {
        Put(kFesc);
        Put(kTfesc);
      } else {
        Put(b);
      }
    }
    Put(kFend);
  }
  // Counts bytes still in the buffer too, so WriteKissLog can stop at a size without flushing.
  std::uint64_t written() const { return flushed_ + buffer_.size(); }

 private:
  void Flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    flushed_ += buffer_.size();
    buffer_.clear();
  }
  std::FILE* file_;
  Bytes buffer_;
  std::uint64_t flushed_ = 0;
};

// A beacon's radio bytes (positions 2 onward) with varied telemetry.
Bytes Beacon(std::mt19937_64& random, std::size_t radioLength) {
  Bytes frame(radioLength);
  for (std::uint8_t& b : frame) b = static_cast<std::uint8_t>(random());
  const std::uint8_t header[] = {0x88, 0x82, 0xA8, 0x82, 0x40, 0x40, 0x60};
  std::copy(std::begin(header), std::end(header), frame.begin());
  // The mission's identifier, frame positions 22 to 29.
  const std::string_view id = "VORMAK-1";
  std::copy(id.begin(), id.end(), frame.begin() + 20);
  return frame;
}

std::string TimeText(std::uint64_t second) {
  char text[32];
  // The day runs from 10 to 27 and starts over after 18 days. Second 90061 gives 2024-12-11
  // 01:01:01.
  std::snprintf(text, sizeof text, "2024-12-%02d %02d:%02d:%02d",
                static_cast<int>(10 + second / 86400 % 18), static_cast<int>(second / 3600 % 24),
                static_cast<int>(second / 60 % 60), static_cast<int>(second % 60));
  return text;
}

}  // namespace

// Writes whole frames until the size is reached, so the file may end a little past it. A
// beaconPercent of 0 gives no beacons, 100 nothing else.
void WriteKissLog(const std::string& path, std::uint64_t bytes, int beaconPercent) {
  std::mt19937_64 random(20241211);
  Output out(path);
  std::uint64_t second = 0;
  for (std::uint64_t frames = 0; out.written() < bytes; ++frames) {
    if (static_cast<int>(random() % 100) < beaconPercent) {
      second += 37;
      // Time frames come in two forms: a 0 byte with the time as text, or a 9 byte with
      // milliseconds as eight bytes, highest first. The parity of the count over all frames picks
      // one, so a file has both.
      if (frames % 2 == 0) {
        const std::string time = TimeText(second);
        Bytes frame = {0};
        frame.insert(frame.end(), time.begin(), time.end());
        out.Frame(frame);
      } else {
        Bytes frame = {9};
        const std::uint64_t millis = (1733900000ull + second) * 1000 + random() % 1000;
        for (int shift = 56; shift >= 0; shift -= 8) {
          frame.push_back(static_cast<std::uint8_t>(millis >> shift));
        }
        out.Frame(frame);
      }
      // With the leading 0 put before it, a beacon has 137 or 138 bytes.
      Bytes beacon = Beacon(random, 136 + random() % 2);
      beacon.insert(beacon.begin(), 0);
      out.Frame(beacon);
    } else {
      Bytes frame(20 + random() % 281);
      for (std::uint8_t& b : frame) b = static_cast<std::uint8_t>(random());
      frame[0] = 0;
      if (frame.size() == 137 || frame.size() == 138 || frame.size() == 9) frame.push_back(0);
      out.Frame(frame);
    }
  }
}

void WriteSatnogsExport(const std::string& path, std::uint64_t lines) {
  std::mt19937_64 random(20241210);
  Output out(path);
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::uint64_t i = 0; i < lines; ++i) {
    Bytes frame = Beacon(random, 144);
    if (random() % 10 == 0) frame[2] = 0x9A;  // another satellite
    // Counts down, so the newest line comes first.
    std::string line = TimeText(lines - i);
    line += '|';
    for (const std::uint8_t b : frame) {
      line += kHex[b >> 4];
      line += kHex[b & 15];
    }
    // Numbers repeat after 5000 lines and station names after 97.
    line.append("|").append(std::to_string(11000000 + i % 5000));
    line.append("|Station ").append(std::to_string(i % 97)).append("\r\n");
    out.Put(line);
  }
}

void WriteHugeFrame(const std::string& path, std::uint64_t bytes) {
  std::mt19937_64 random(10);
  Output out(path);
  // The whole frame is held in memory. The normal beacon written after it shows whether a reader
  // carries on past it.
  Bytes frame(bytes);
  for (std::uint8_t& b : frame) b = static_cast<std::uint8_t>(random());
  out.Frame(frame);
  Bytes beacon = Beacon(random, 137);
  beacon.insert(beacon.begin(), 0);
  out.Frame(beacon);
}

// The bytes go out raw, without framing or escaping, so a run of FEND bytes is possible too.
void WriteRepeated(const std::string& path, std::uint8_t byte, std::uint64_t count) {
  Output out(path);
  for (std::uint64_t i = 0; i < count; ++i) out.Put(byte);
}

// The length counts the time and the bar, 20 characters, but not the line end. Ten lines with
// beacons follow the long one.
void WriteLongLineExport(const std::string& path, std::uint64_t length) {
  std::mt19937_64 random(11);
  Output out(path);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line = TimeText(1) + "|";
  while (line.size() < length) line += kHex[random() % 16];
  out.Put(line + "\r\n");
  for (int i = 0; i < 10; ++i) {
    std::string beacon = TimeText(static_cast<std::uint64_t>(i)) + "|";
    for (const std::uint8_t b : Beacon(random, 144)) {
      beacon += kHex[b >> 4];
      beacon += kHex[b & 15];
    }
    out.Put(beacon + "\r\n");
  }
}

void WriteDamagedExport(const std::string& path, std::uint64_t lines) {
  std::mt19937_64 random(12);
  Output out(path);
  for (std::uint64_t i = 0; i < lines; ++i) {
    std::string line(20 + random() % 400, '\0');
    // The literal has 13 characters, and index 13 is its closing NUL, so NUL comes up 3 times in
    // 14 on average. No line feed is among them, which keeps each line in one piece.
    for (char& c : line) c = "\0\0G|zQ0A8829\r"[random() % 14];
    out.Put(line + "\n");
  }
}

void WriteBeaconLog(const std::string& path, int beacons) {
  Output out(path);
  for (int i = 0; i < beacons; ++i) {
    for (const std::uint8_t b : LiveBeacon(i)) out.Put(b);
  }
}

std::vector<std::uint8_t> LiveBeacon(int i) {
  return BeaconAt(i, 1797156000000ull + static_cast<std::uint64_t>(i) * 1000);
}

// Gives a time frame and then the beacon it dates, both as KISS. The first 21 bytes stay 0.
std::vector<std::uint8_t> BeaconAt(int i, std::uint64_t millis, bool unique) {
  std::vector<std::uint8_t> beacon(138, 0);
  for (std::size_t pos = 22; pos <= 138; ++pos) {
    // The pattern repeats when i grows by 256, as only the low byte is kept. Beacons that far
    // apart differ only if unique is set.
    beacon[pos - 1] =
        static_cast<std::uint8_t>((pos * 31 + static_cast<std::size_t>(i) * 7) & 0xFF);
  }
  if (unique) {
    // The number goes into the last four bytes, highest first: 258 becomes 0, 0, 1, 2.
    for (std::size_t k = 0; k < 4; ++k)
      beacon[134 + k] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(i) >> (8 * (3 - k)));
  }
  // The mission's identifier: its beacons are the ones checked, stored and published.
  const std::string_view id = "VORMAK-1";
  std::copy(id.begin(), id.end(), beacon.begin() + 21);
  std::vector<std::uint8_t> out;
  AppendKissFrame(out, TimeFrame(millis));
  AppendKissFrame(out, beacon);
  return out;
}

void WritePassesLog(const std::string& path, int beacons, int perPass, bool unique) {
  Output out(path);
  // A pass sends a beacon a second, and 90 minutes of silence follow. With perPass 600 an orbit is
  // 6000 s, so beacon 601 is the second of pass 1, 6001 s after the start. perPass must not be 0,
  // as it divides.
  const std::uint64_t orbit = (static_cast<std::uint64_t>(perPass) + 90 * 60) * 1000;
  for (int i = 0; i < beacons; ++i) {
    const auto pass = static_cast<std::uint64_t>(i / perPass);
    const auto within = static_cast<std::uint64_t>(i % perPass);
    for (const std::uint8_t b :
         BeaconAt(i, 1797156000000ull + pass * orbit + within * 1000, unique)) {
      out.Put(b);
    }
  }
}

// Sets each channel's limits so tightly that the data itself crosses them. It looks at the first
// 1000 records at most, numbered from 1, and gives an empty text if there are none.
std::string LimitsCrossedOften(const BeaconDecoder& decoder) {
  std::string text;
  const int sample = std::min(decoder.RecordCount(), 1000);
  if (sample == 0) return text;
  for (int ch = 0; ch < kChannelCount; ++ch) {
    std::vector<double> values;
    for (int r = 1; r <= sample; ++r) values.push_back(decoder.Value(r, ch));
    std::sort(values.begin(), values.end());
    const auto at = [&](double share) {
      // The index is cut to a whole number. With 1000 values, 0.02 takes index 19 and 0.98 index
      // 979, so about 2 percent lie beyond each warning limit and half a percent beyond each
      // critical one.
      return FormatNumber(values[static_cast<std::size_t>(share * (sample - 1))], '.');
    };
    text += std::to_string(ch) + " = warning " + at(0.02) + ".." + at(0.98) + ", critical " +
            at(0.005) + ".." + at(0.995) + ", after 2\n";
  }
  return text;
}

}  // namespace vormak::bench
