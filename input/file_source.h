#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vormak {

// Why a file could not be read; nothing when it could.
using ReadFailure = std::optional<std::string>;

// Reads the file in large blocks and hands each to `consume`, so that memory
// stays bounded whatever the file's size. Opens read-only; creates nothing.
ReadFailure ForEachBlock(const std::string& path,
                         const std::function<void(std::span<const std::uint8_t>)>& consume);

// A whole file in memory: mapped when it is a regular file, read otherwise.
class WholeFile {
 public:
  WholeFile() = default;
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;
  ~WholeFile();

  ReadFailure Load(const std::string& path);
  std::string_view Text() const { return {data_, size_}; }

 private:
  void Release();

  const char* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapping_ = nullptr;
  std::string buffer_;
};

// The reason for the current errno, as the system words it.
std::string ErrnoText(int error);

}  // namespace vormak
