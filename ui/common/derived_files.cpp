/*
 * Turns the orbit's element sets and the two derived.ini files into the channel objects that
 * Channels() hands out. Read() rebuilds them all and returns the problems as texts, while
 * ReloadOrbit() exchanges the orbit alone. The objects refer to one another: the chain to the
 * derived and the orbit's channels, the orbit's channels to the orbit. Read() therefore drops the
 * dependent ones first and builds them last. SetOrbitFile() only stores its values, so Read() has
 * to follow it.
 */
#include "ui/common/derived_files.h"

#include <QFile>
#include <QFileInfo>

#include "ui/common/qt_text.h"

namespace vormak {

DerivedFiles::DerivedFiles(QString programFolder, QString settingsFolder)
    : programFile_(programFolder.isEmpty() ? QString() : programFolder + "/derived.ini"),
      userFile_(settingsFolder.isEmpty() ? QString() : settingsFolder + "/derived.ini") {}

void DerivedFiles::SetOrbitFile(QString path, std::optional<std::int64_t> norad,
                                std::optional<Geodetic> station) {
  tleFile_ = std::move(path);
  norad_ = norad;
  station_ = station;
}

// The widest set there is: both kinds chained, else the orbit's, else the derived. Read() replaces
// these objects, so a pointer taken before it must be fetched again.
const ExtraChannels* DerivedFiles::Channels() const {
  if (chained_) return chained_.get();
  if (orbitChannels_) return orbitChannels_.get();
  return Derived();
}

std::optional<QString> DerivedFiles::ReloadOrbit() {
  if (!orbit_) return QString("no orbit to read again");
  QFile file(tleFile_);
  if (!file.open(QIODevice::ReadOnly)) return tleFile_ + " cannot be read";
  const std::string name = ToPath(tleFile_);
  OrbitReading reading =
      vormak::OrbitOf(ReadTleText(file.readAll().toStdString(), name), name, norad_);
  // Nothing has changed up to here, so a file that cannot be used leaves the former orbit in
  // service.
  if (!reading.orbit) return FromPath(reading.error);
  // In place: the channels refer to it.
  orbit_.emplace(std::move(*reading.orbit));
  if (orbitChannels_) orbitChannels_->Forget();
  return std::nullopt;
}

QStringList DerivedFiles::Read() {
  QStringList said;
  // The orbit first: derived lines may name its channels.
  chained_.reset();
  orbitChannels_.reset();
  orbit_.reset();
  if (!tleFile_.isEmpty()) {
    QFile file(tleFile_);
    if (!file.open(QIODevice::ReadOnly)) {
      said << "TLE_FILE in conf.ini: " + tleFile_ + " cannot be read";
    } else {
      const std::string name = ToPath(tleFile_);
      const TleFile sets = ReadTleText(file.readAll().toStdString(), name);
      for (const std::string& problem : sets.problems) said << FromPath(problem);
      OrbitReading reading = vormak::OrbitOf(sets, name, norad_);
      if (reading.orbit) {
        orbit_ = std::move(reading.orbit);
        orbitChannels_ = std::make_unique<OrbitChannels>(*orbit_, station_);
      } else {
        said << FromPath(reading.error);
      }
    }
  }
  std::vector<DerivedLine> lines;
  std::vector<std::string> problems;
  for (const QString& path : {programFile_, userFile_}) {
    QFile file(path);
    if (path.isEmpty() || !QFileInfo::exists(path) || !file.open(QIODevice::ReadOnly)) continue;
    DerivedLines read = ParseDerivedLines(file.readAll().toStdString(), ToPath(path));
    // The program's file is first in the loop, so the user's lines are merged over it.
    lines = MergeDerivedLines(std::move(lines), read.lines);
    problems.insert(problems.end(), read.problems.begin(), read.problems.end());
  }
  channels_ = DerivedChannels::Compile(lines, problems, orbitChannels_.get());
  // Derived() is null when no derived line is usable, so a chain always has channels on both
  // sides.
  if (Derived() != nullptr && orbitChannels_) {
    chained_ = std::make_unique<ChainedChannels>(Derived(), orbitChannels_.get());
  }
  for (const std::string& problem : problems) said << FromPath(problem);
  return said;
}

}  // namespace vormak
