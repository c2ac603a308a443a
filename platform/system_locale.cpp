#include "platform/system_locale.h"

#include <QLocale>
#include <QString>

namespace vormak {

char SystemDecimalSeparator() {
  const QString point = QLocale::system().decimalPoint();
  if (point.size() != 1 || point.at(0).unicode() > 0xFF) return '.';
  return static_cast<char>(point.at(0).unicode());
}

}  // namespace vormak
