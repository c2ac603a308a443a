#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "export/atomic_write.h"
#include "input/live_sinks.h"

namespace vormak {

// A KISS log on disk, appended to. What it held stays; when it does not end
// with a FEND it gets one first, so its last frame ends where it ended and
// the next frame is read whole. A device, a FIFO or a socket takes the
// frames as they come: it is neither synced nor cut.
class RecordingFile final : public FrameRecording {
 public:
  static std::unique_ptr<RecordingFile> Open(const std::string& path, std::string& failure);
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;
  ~RecordingFile() override;

  WriteFailure Append(std::span<const std::uint8_t> bytes) override;
  WriteFailure Sync() override;
  WriteFailure Truncate(std::uint64_t size) override;
  std::uint64_t Size() const override { return size_; }
  const std::string& Path() const { return path_; }

 private:
  RecordingFile(int fd, std::string path, std::uint64_t size, bool stream)
      : fd_(fd), path_(std::move(path)), size_(size), stream_(stream) {}

  int fd_;
  std::string path_;
  std::uint64_t size_;
  bool stream_;
};

}  // namespace vormak
