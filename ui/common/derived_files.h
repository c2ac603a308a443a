#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "decoding/chained_channels.h"
#include "derived/derived_channels.h"
#include "orbit/orbit_channels.h"

namespace vormak {

// The window's extra channels: the derived ones of derived.ini beside the
// program, then the user's, whose line for a caption replaces the other's;
// after them the orbit's, from TLE_FILE, when set.
class DerivedFiles {
 public:
  DerivedFiles(QString programFolder, QString settingsFolder);
  // The element sets the orbit's channels come from (NORAD_ID choosing the
  // satellite), and the station they are seen from; read with Read().
  void SetOrbitFile(QString path, std::optional<std::int64_t> norad,
                    std::optional<Geodetic> station);
  // Reads the files again; the lines that cannot be used, each named.
  QStringList Read();
  // None while there is neither a usable derived line nor an orbit.
  const ExtraChannels* Channels() const;
  // The derived channels alone, if any.
  const DerivedChannels* Derived() const {
    return channels_ && channels_->Count() > 0 ? channels_.get() : nullptr;
  }
  const Orbit* OrbitOf() const { return orbit_ ? &*orbit_ : nullptr; }
  const QString& OrbitFile() const { return tleFile_; }
  // The element sets read again after the file grew: the orbit's channels
  // stay the same objects, their orbit the new one. Why not, if it could not.
  std::optional<QString> ReloadOrbit();

 private:
  QString programFile_;
  QString userFile_;
  QString tleFile_;
  std::optional<std::int64_t> norad_;
  std::optional<Geodetic> station_;
  std::unique_ptr<DerivedChannels> channels_;
  std::optional<Orbit> orbit_;
  std::unique_ptr<OrbitChannels> orbitChannels_;
  std::unique_ptr<ChainedChannels> chained_;
};

}  // namespace vormak
