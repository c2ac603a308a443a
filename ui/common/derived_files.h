#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "derived/derived_channels.h"

namespace vormak {

// The window's derived channels: derived.ini beside the program, then the
// user's, whose line for a caption replaces the other's.
class DerivedFiles {
 public:
  DerivedFiles(QString programFolder, QString settingsFolder);
  // Reads both files again; the lines that cannot be used, each named.
  QStringList Read();
  // None while neither file has a usable line.
  const DerivedChannels* Channels() const {
    return channels_ && channels_->Count() > 0 ? channels_.get() : nullptr;
  }

 private:
  QString programFile_;
  QString userFile_;
  std::unique_ptr<DerivedChannels> channels_;
};

}  // namespace vormak
