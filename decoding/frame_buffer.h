#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace vormak {

// The last frame read, addressed by frame position 1 to 512: position 1 holds
// the KISS command byte, position p >= 2 byte p - 1 of the radio frame.
// Positions past the stored frame read as 0, so a short beacon never picks up
// bytes of an earlier, longer frame.
class FrameBuffer {
 public:
  static constexpr int kSize = 512;

  std::uint8_t operator[](int pos) const {
    return (pos >= 1 && pos <= kSize) ? bytes_[static_cast<std::size_t>(pos)] : 0;
  }
  // Positions `first` to `last`, all within 1 to 512.
  std::span<const std::uint8_t> Positions(int first, int last) const {
    return {bytes_.data() + first, static_cast<std::size_t>(last - first + 1)};
  }

  // Stores `frame` from `firstPos` on (bytes beyond position 512 are not
  // kept) and zeroes what an earlier frame left after it. Positions before
  // `firstPos` are not touched.
  void StoreFrame(int firstPos, std::span<const std::uint8_t> frame) {
    const int room = kSize - firstPos + 1;
    const int n =
        static_cast<int>(std::min(frame.size(), static_cast<std::size_t>(std::max(room, 0))));
    std::copy_n(frame.begin(), n, bytes_.begin() + firstPos);
    const int end = firstPos + n;  // first position after the frame
    if (end <= highWater_) {
      std::fill(bytes_.begin() + end, bytes_.begin() + highWater_ + 1, std::uint8_t{0});
    }
    highWater_ = std::max(end - 1, std::min(highWater_, firstPos - 1));
  }

 private:
  std::array<std::uint8_t, kSize + 1> bytes_{};  // index 0 unused
  int highWater_ = 0;                            // last position that may be non-zero
};

}  // namespace vormak
