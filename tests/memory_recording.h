#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "export/kiss_recording.h"

namespace vormak::test {

// A recording in memory that counts its writes and syncs and can be told to
// fail.
class MemoryRecording final : public FrameRecording {
 public:
  WriteFailure Append(std::span<const std::uint8_t> bytes) override {
    if (failWrites) return "No space left on device";
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    ++writes;
    return std::nullopt;
  }
  WriteFailure Sync() override {
    syncs.push_back(bytes_.size());
    return std::nullopt;
  }
  WriteFailure Truncate(std::uint64_t size) override {
    bytes_.resize(static_cast<std::size_t>(size));
    return std::nullopt;
  }
  std::uint64_t Size() const override { return bytes_.size(); }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  int writes = 0;
  std::vector<std::size_t> syncs;  // the size at each sync
  bool failWrites = false;

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace vormak::test
