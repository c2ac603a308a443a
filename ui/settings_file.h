#pragma once

#include <string>
#include <string_view>

namespace vormak {

// What "conf.ini" beside the program can set.
struct WindowSettings {
  std::string imagePath;  // screenshot folder, with a trailing "/"
  bool screenshotButton = true;
};

// Reads "key = value" lines (LF, CR LF or CR). Empty lines and lines that
// begin with "#" are comments; keys are matched without regard to case and
// values keep theirs, since paths are case-sensitive here. A later line wins.
// IMAGE_PATH gets a trailing "/" when it lacks one; an empty one is ignored.
// SCREENSHOT shows the "S" button for "yes" (any case) and hides it otherwise.
WindowSettings ParseSettings(std::string_view text, WindowSettings defaults);

}  // namespace vormak
