#include "ui/window_arguments.h"

#include <cstdio>

namespace vormak {

WindowArguments ParseWindowArguments(const std::vector<std::string>& args) {
  WindowArguments result;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      result.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
    } else if ((arg == "--connect" || arg == "--record") && i + 1 < args.size()) {
      (arg == "--connect" ? result.connect : result.recording) = args[++i];
    } else if (arg == "--connect" || arg == "--record") {
      result.error = "option " + arg + " needs a value";
      return result;
    } else {
      result.error = "unknown option " + arg;
      return result;
    }
  }
  if (result.recording && !result.connect) {
    result.error = "--record needs --connect";
  } else if (result.connect && !result.files.empty()) {
    result.error = "--connect opens no files";
  }
  return result;
}

std::string NewRecordingPath(const std::string& folder, const std::tm& t) {
  char name[96];
  std::snprintf(name, sizeof name, "vormak-%04d%02d%02d-%02d%02d%02d.kss", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  if (folder.empty()) return name;
  return folder + (folder.back() == '/' ? "" : "/") + name;
}

}  // namespace vormak
