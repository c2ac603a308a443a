/*
 * Keeps the list of recently opened file sets and turns each set into one line of text and back.
 * EncodeRecentSet and DecodeRecentSet must agree on the separator and the escapes, since a path
 * may itself hold either character. WithRecent relies on SameFiles to recognise a set that is
 * opened again. The label and tooltip are built from the paths alone.
 */
#include "ui/settings/recent_files.h"

#include <algorithm>

namespace vormak {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string EncodeRecentSet(const RecentSet& set) {
  std::string out = set.reader;
  for (const std::string& path : set.paths) {
    out += '|';
    for (const char c : path) {
      switch (c) {
        // The escape sign is escaped too; otherwise a path that really contains "%7C" would come
        // back with a "|" in it.
        case '%':
          out += "%25";
          break;
        case '|':
          out += "%7C";
          break;
        case '\r':
          out += "%0D";
          break;
        case '\n':
          out += "%0A";
          break;
        default:
          out += c;
      }
    }
  }
  return out;
}

std::optional<RecentSet> DecodeRecentSet(std::string_view text) {
  RecentSet set;
  const std::size_t bar = text.find('|');
  set.reader = std::string(text.substr(0, bar));
  if (set.reader != "kiss" && set.reader != "satnogs" && set.reader != "name") return std::nullopt;
  // A reader without any path is refused, so a set encoded with no paths doesn't decode.
  if (bar == std::string_view::npos) return std::nullopt;
  std::string path;
  // Runs one step past the end so that the last path is closed by the same branch as the others;
  // the size test comes first, so text[i] isn't read there. An empty path, as in "kiss||a",
  // refuses the whole line.
  for (std::size_t i = bar + 1; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '|') {
      if (path.empty()) return std::nullopt;
      set.paths.push_back(std::move(path));
      path.clear();
    } else if (text[i] == '%') {
      // Both digits must lie within the text, so a cut-off "%7" is refused. "%7C" gives 7 * 16 +
      // 12 = 124, the code of "|".
      const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
      const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
      if (low < 0) return std::nullopt;
      path += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      path += text[i];
    }
  }
  return set;
}

bool SameFiles(const RecentSet& a, const RecentSet& b) {
  // Sorts copies, leaving the callers' order alone. Repeats count: a path listed twice differs
  // from the same path once.
  std::vector<std::string> x = a.paths, y = b.paths;
  std::sort(x.begin(), x.end());
  std::sort(y.begin(), y.end());
  return x == y;
}

std::vector<RecentSet> WithRecent(std::vector<RecentSet> sets, RecentSet set) {
  // Taking out the old entry before the cut means that reopening one of eight sets loses none of
  // the others. It must also precede the move below, as the comparison still reads `set`.
  sets.erase(std::remove_if(sets.begin(), sets.end(),
                            [&set](const RecentSet& other) { return SameFiles(other, set); }),
             sets.end());
  sets.insert(sets.begin(), std::move(set));
  if (sets.size() > kRecentSets) sets.resize(kRecentSets);
  return sets;
}

namespace {

std::string FileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/a.kss" gives "/", "/x/a.kss" gives "/x", and a bare "a.kss" gives ".".
std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string RecentSetToolTip(const RecentSet& set) {
  std::vector<std::string> folders;
  std::string names;
  for (const std::string& path : set.paths) {
    const std::string folder = Folder(path);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
      folders.push_back(folder);
    }
    names += (names.empty() ? "" : ", ") + FileName(path);
  }
  std::string tip;
  for (const std::string& folder : folders) tip += folder + "\n";
  return tip + names;
}

std::string RecentSetLabel(const RecentSet& set) {
  if (set.paths.empty()) return {};
  std::string label = FileName(set.paths.front());
  if (set.paths.size() > 1) label += " and " + std::to_string(set.paths.size() - 1) + " more";
  return label;
}

}  // namespace vormak
