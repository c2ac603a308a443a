// conf.ini files of any content, read and with a remembered value set.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/settings/settings_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vormak::WindowSettings settings =
      vormak::ParseSettings(text, vormak::SettingsAt("/opt/vormak/"));
  // The screenshot folder always ends in a separator, and holds no line end.
  if (settings.imagePath.empty() || settings.imagePath.back() != '/') __builtin_trap();
  if (settings.imagePath.find_first_of("\r\n") != std::string_view::npos) __builtin_trap();

  // Setting a value keeps every other setting and reads back as set.
  const std::string changed = vormak::SetSetting(text, "KISS_SERVER", "localhost:8001");
  const vormak::WindowSettings after =
      vormak::ParseSettings(changed, vormak::SettingsAt("/opt/vormak/"));
  if (after.kissServer != "localhost:8001") __builtin_trap();
  if (after.imagePath != settings.imagePath ||
      after.screenshotButton != settings.screenshotButton ||
      after.recordingFolder != settings.recordingFolder) {
    __builtin_trap();
  }
  return 0;
}
