/*
 * Lets the window run with nobody at the screen: file choosers and text prompts come back empty,
 * questions are answered yes, and the pointer is left alone. No call waits for input, so a timed
 * loop cannot stall in a dialog.
 */
#pragma once

// Platform services that do nothing, for benchmarks of the window.

#include "ui/platform/platform_services.h"

namespace vormak::bench {

class NoDialog : public FileChooser {
 public:
  std::optional<QStringList> ChooseFiles(QWidget*, const QString&, const QString&) override {
    return {};
  }
  std::optional<QString> ChooseSaveFile(QWidget*, const QString&, const QString&) override {
    return {};
  }
};
class NoPointer : public BusyPointer {
 public:
  void Show() override {}
  void Restore() override {}
};
class NoMessages : public MessageBoxes {
 public:
  void Inform(QWidget*, const QString&, const QString&) override {}
  bool Ask(QWidget*, const QString&, const QString&) override { return true; }
  std::optional<QString> AskText(QWidget*, const QString&, const QString&) override { return {}; }
  // The item at `choice`, if any.
  std::optional<int> ChooseItem(QWidget*, const QString&, const QString&, const QStringList&,
                                int = 0) override {
    return choice;
  }
  // Empty until a benchmark sets it, and then given for each later list until changed.
  std::optional<int> choice;
};
class NoPrograms : public ProgramStarter {
 public:
  void Start(const QString&, const QStringList&, QObject*,
             std::function<void(const ProgramEnd&)> finished) override {
    // The callback runs inside Start, before it returns, and no process is started.
    finished({std::nullopt, true});
  }
};

}  // namespace vormak::bench
