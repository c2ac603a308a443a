/*
 * Derives the names a screenshot needs by string work alone, without looking at the disk: the
 * bitmap's from the folder prefix and the input, the PNG's from the bitmap's.
 */
#include "ui/window/screenshot_paths.h"

namespace vormak {

std::string BitmapPathFor(std::string_view imagePath, std::string_view currentInput) {
  const std::size_t slash = currentInput.rfind('/');
  const std::string_view name =
      slash == std::string_view::npos ? currentInput : currentInput.substr(slash + 1);
  // A leading dot starts no extension: "d/.log" gives ".log.bmp", while "d/a.b.kss" loses only its
  // last part and gives "a.b.bmp".
  const std::size_t dot = name.rfind('.');
  const std::string_view stem =
      (dot == std::string_view::npos || dot == 0) ? name : name.substr(0, dot);
  std::string path = std::string(imagePath).append(stem).append(".bmp");
  // With the prefix "/d/" and the input "/d/x.bmp" both paths would be the same, so the picture
  // goes to "/d/x.screenshot.bmp".
  if (path == currentInput) path = std::string(imagePath).append(stem).append(".screenshot.bmp");
  return path;
}

std::string PngPathFor(std::string_view bitmapPath) {
  std::string path(bitmapPath);
  if (path.size() >= 3 && path.compare(path.size() - 3, 3, "bmp") == 0)
    path.resize(path.size() - 3);
  return path + "png";
}

std::vector<std::string> ConverterArguments(const std::string& bitmapPath) {
  return {"-out",    "png", "-transpcolor", "240", "240",     "240",
          "-colors", "256", "-quiet",       "-D",  bitmapPath};
}

}  // namespace vormak
