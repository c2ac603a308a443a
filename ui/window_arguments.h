#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace vormak {

// What the window is started with: files to open, or a server to connect
// to with its recording.
struct WindowArguments {
  std::vector<std::string> files;
  std::optional<std::string> connect;    // HOST:PORT
  std::optional<std::string> recording;  // with connect; none: a new one
  std::string error;                     // empty when usable
};

WindowArguments ParseWindowArguments(const std::vector<std::string>& args);

inline constexpr const char* kWindowUsage =
    "Usage: vormak-decoder [FILE...]\n"
    "       vormak-decoder --connect HOST:PORT [--record FILE]\n";

// A new recording in `folder`: vormak-YYYYMMDD-HHMMSS.kss at `localTime`.
std::string NewRecordingPath(const std::string& folder, const std::tm& localTime);

}  // namespace vormak
