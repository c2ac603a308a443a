#include "ui/common/derived_files.h"

#include <QFile>
#include <QFileInfo>

#include "ui/common/qt_text.h"

namespace vormak {

DerivedFiles::DerivedFiles(QString programFolder, QString settingsFolder)
    : programFile_(programFolder.isEmpty() ? QString() : programFolder + "/derived.ini"),
      userFile_(settingsFolder.isEmpty() ? QString() : settingsFolder + "/derived.ini") {}

QStringList DerivedFiles::Read() {
  std::vector<DerivedLine> lines;
  std::vector<std::string> problems;
  for (const QString& path : {programFile_, userFile_}) {
    QFile file(path);
    if (path.isEmpty() || !QFileInfo::exists(path) || !file.open(QIODevice::ReadOnly)) continue;
    DerivedLines read = ParseDerivedLines(file.readAll().toStdString(), ToPath(path));
    lines = MergeDerivedLines(std::move(lines), read.lines);
    problems.insert(problems.end(), read.problems.begin(), read.problems.end());
  }
  channels_ = DerivedChannels::Compile(lines, problems);
  QStringList said;
  for (const std::string& problem : problems) said << FromPath(problem);
  return said;
}

}  // namespace vormak
