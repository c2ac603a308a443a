#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vormak {

// Where the screenshot of the window goes: the screenshot folder (a plain
// prefix) and the input's file name with its last extension replaced by
// "bmp". A name without an extension gets ".bmp"; a path that would be the
// input file itself gets ".screenshot.bmp" instead, so the input is never
// overwritten.
std::string BitmapPathFor(std::string_view imagePath, std::string_view currentInput);

// The bitmap path with "bmp" replaced by "png": what the converter writes.
std::string PngPathFor(std::string_view bitmapPath);

inline constexpr const char* kConverterProgram = "nconvert";

// The converter's arguments, the bitmap path whole as the last one; they are
// handed over as a list, never through a shell.
std::vector<std::string> ConverterArguments(const std::string& bitmapPath);

}  // namespace vormak
