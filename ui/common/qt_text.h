#pragma once

#include <QFile>
#include <QString>
#include <string>
#include <string_view>

namespace vormak {

// Texts of the core are bytes, one character each.
inline QString FromBytes(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string ToBytes(const QString& text) { return text.toLatin1().toStdString(); }

// Paths are in the file system's own encoding.
inline QString FromPath(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}
inline std::string ToPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace vormak
