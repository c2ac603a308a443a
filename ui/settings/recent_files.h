#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vormak {

// A set of files opened together, and which reader read them: "kiss",
// "satnogs", or "name" (each file by its name, as dropped files are).
struct RecentSet {
  std::string reader;
  std::vector<std::string> paths;
  friend bool operator==(const RecentSet&, const RecentSet&) = default;
};

inline constexpr std::size_t kRecentSets = 8;

// One line of conf.ini: the reader, then each path, separated by "|"; "%",
// "|" and line ends in paths are written as %25, %7C, %0D and %0A.
std::string EncodeRecentSet(const RecentSet& set);
std::optional<RecentSet> DecodeRecentSet(std::string_view text);

// The same files, in any order and whichever reader read them.
bool SameFiles(const RecentSet& a, const RecentSet& b);

// The list with `set` in front, a set of the same files further down taken
// out, at most eight sets long.
std::vector<RecentSet> WithRecent(std::vector<RecentSet> sets, RecentSet set);

// "pass-kiss.kss", or "pass-kiss.kss and 2 more".
std::string RecentSetLabel(const RecentSet& set);
// Where the set's files are: each folder once, then the files' names.
std::string RecentSetToolTip(const RecentSet& set);

}  // namespace vormak
