#include "export/export_path.h"

namespace vormak {

std::string ExportPathFor(std::string_view input, std::string_view extension) {
  if (input.empty()) return {};
  const std::size_t slash = input.rfind('/');
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = input.find('.', nameStart);
  const std::string_view stem = input.substr(0, dot);  // npos keeps the whole
  std::string path = std::string(stem).append(extension);
  if (path == input) path = std::string(stem).append(".decoded").append(extension);
  return path;
}

}  // namespace vormak
