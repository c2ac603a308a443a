#include "platform/system_locale.h"

#include <clocale>
#include <string>

namespace vormak {

char SystemDecimalSeparator() {
  // The user's locale as the C library finds it (LC_ALL, then LC_NUMERIC,
  // then LANG), asked once and put back: the rest of the program keeps
  // reading and writing numbers the "C" way.
  const char* current = std::setlocale(LC_ALL, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  char separator = '.';
  if (std::setlocale(LC_ALL, "") != nullptr || std::setlocale(LC_NUMERIC, "") != nullptr) {
    const char* point = std::localeconv()->decimal_point;
    // One byte, as the exports write it; a separator of several (UTF-8) is not.
    if (point != nullptr && point[0] != '\0' && point[1] == '\0') separator = point[0];
  }
  std::setlocale(LC_ALL, saved.c_str());
  return separator;
}

}  // namespace vormak
