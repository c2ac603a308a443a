/*
 * Derives the output file's path from the input's. ExportPathFor swaps the extension of a file;
 * ArchiveExportPath builds on the archive's file or database name and adds the chosen range. When
 * the result would be the input itself, both put ".decoded" before the extension so that the
 * source is not overwritten.
 */
#include "export/export_path.h"

namespace vormak {

std::string ExportPathFor(std::string_view input, std::string_view extension) {
  if (input.empty()) return {};
  const std::size_t slash = input.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  // The first dot of the name, searched after the last slash so that dots in folders do not count:
  // "/a.b/pass.tar.gz" becomes "/a.b/pass".
  const std::size_t dot = input.find('.', nameStart);
  const std::string_view stem = input.substr(0, dot);  // npos keeps the whole
  std::string path = std::string(stem).append(extension);
  if (path == input) path = std::string(stem).append(".decoded").append(extension);
  return path;
}

namespace {

// A range's end or a database's name as part of a file name: a time's
// blanks as "_" and colons as "-", nothing that could lead elsewhere.
std::string NamePart(std::string_view text) {
  // Characters not listed are dropped, slashes among them, and then leading dots: "../x" becomes
  // "x".
  std::string part;
  for (const char c : text) {
    if (c == ' ') {
      part += '_';
    } else if (c == ':') {
      part += '-';
    } else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-' || c == '_' || c == '.') {
      part += c;
    }
  }
  while (part.starts_with('.')) part.erase(0, 1);
  return part;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

std::string ArchiveExportPath(std::string_view archive, bool isFile, std::string_view from,
                              std::string_view to, std::string_view folder,
                              std::string_view extension) {
  std::string path;
  if (isFile) {
    const std::size_t slash = archive.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    path = std::string(archive.substr(0, archive.find('.', nameStart)));
  } else {
    // What follows "?" or "#" goes first, as it could hold a slash and mislead the search for the
    // last one.
    std::string_view database = archive.substr(0, archive.find_first_of("?#"));
    database = database.substr(database.rfind('/') + 1);
    std::string name = NamePart(database);
    if (name.empty()) name = "archive";
    path = std::string(folder);
    if (!path.empty() && !path.ends_with('/')) path += '/';
    path += name;
  }
  // "2025-03-14 10:16" becomes "2025-03-14_10-16"; an end left blank gives an empty part.
  const std::string first = NamePart(Trimmed(from));
  const std::string last = NamePart(Trimmed(to));
  if (!first.empty() && first == last) {
    path += "-" + first;
  } else if (!first.empty() && !last.empty()) {
    path += "-" + first + "-to-" + last;
  } else if (!first.empty()) {
    path += "-from-" + first;
  } else if (!last.empty()) {
    path += "-to-" + last;
  }
  path += extension;
  if (path == archive) path.insert(path.size() - extension.size(), ".decoded");
  return path;
}

}  // namespace vormak
