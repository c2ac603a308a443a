#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vormak {

// The satellite's current element set fetched from `url` and what it does
// to the text of the file at `path`: its new text when the set's epoch is
// new there, and what to say either way ("PATH: the set of … added", "… is
// there already", why it is unchanged).
struct TleFetch {
  std::optional<std::string> text;
  std::string said;
  bool failed = false;
};
TleFetch FetchCurrentTle(const std::string& path, const std::string& fileText,
                         const std::string& url, std::int64_t norad);

}  // namespace vormak
