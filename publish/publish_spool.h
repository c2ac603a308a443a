#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vormak {

// Points not yet accepted by the server, in a file that outlives the
// program: line protocol appended at the end, and in a fixed header the
// offset up to which the server has taken them. Sending resumes there after
// a restart. Past its bound the oldest points are dropped. What was taken or
// dropped is given back once it outweighs what waits, so the file stays
// within about twice the bound however long it is used.
class PublishSpool {
 public:
  // Opens or makes the file; none, with the reason, when it cannot be used.
  static std::unique_ptr<PublishSpool> Open(const std::string& path, std::uint64_t maxBytes,
                                            std::string& failure);
  ~PublishSpool();
  PublishSpool(const PublishSpool&) = delete;
  PublishSpool& operator=(const PublishSpool&) = delete;

  // Appends whole lines, one point each. The reason when it fails.
  std::optional<std::string> Append(std::string_view lines, std::uint64_t points);
  std::optional<std::string> Sync();

  struct Batch {
    std::string text;
    std::uint64_t points = 0;
    std::uint64_t end = 0;  // where the next batch begins, in the spool's points, not its file
  };
  // Up to `maxPoints` of the oldest points not yet accepted.
  Batch Next(std::uint64_t maxPoints) const;
  // The server took everything before `end`; synced unless told not to (a
  // kill still leaves it written, a power cut may send it again).
  std::optional<std::string> Accept(const Batch& batch, bool sync = true);

  std::uint64_t Waiting() const { return waiting_; }
  // The bytes of the points waiting, and the most the spool keeps.
  std::uint64_t WaitingBytes() const { return size_ - sent_; }
  std::uint64_t MaxBytes() const { return maxBytes_; }
  // Points dropped to keep the bound since last asked.
  std::uint64_t TakeDropped() {
    const std::uint64_t dropped = dropped_;
    dropped_ = 0;
    return dropped;
  }
  const std::string& Path() const { return path_; }

  static constexpr std::uint64_t kHeaderSize = 32;

 private:
  PublishSpool(std::string path, int fd, std::uint64_t maxBytes);
  std::optional<std::string> WriteOffset(std::uint64_t offset);
  std::string Read(std::uint64_t from, std::uint64_t bytes) const;
  // Moves what waits to the file's start once what is gone before it
  // outweighs it.
  std::optional<std::string> GiveBackSpace();
  std::uint64_t InFile(std::uint64_t at) const { return at - base_; }

  std::string path_;
  int fd_;
  std::uint64_t maxBytes_;
  // Places in the spool's points since it was opened, which only grow; a
  // place lies in the file at itself less `base_`, which grows as the space
  // before the points waiting is given back. A batch's end holds across it.
  std::uint64_t base_ = 0;
  std::uint64_t sent_ = kHeaderSize;  // the first point not accepted
  std::uint64_t size_ = kHeaderSize;
  std::uint64_t waiting_ = 0;
  std::uint64_t dropped_ = 0;
};

// Where the spool goes when none is named: beside the recording or the
// archive file, else in the user's cache folder.
std::string DefaultSpoolPath(const std::optional<std::string>& recording,
                             const std::optional<std::string>& archiveFile);

}  // namespace vormak
