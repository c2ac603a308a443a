#pragma once

#include <QObject>
#include <QString>

#include "decoding/record_view.h"

class QLineEdit;
class QPushButton;
class QShortcut;
class QWidget;

namespace vormak {

class FormScaler;
class RecordSelectorBar;

// The row under the frames: the "S" button, the status line, the position
// box and the record selector, whose place Cancel takes while files are read.
class BottomRow : public QObject {
  Q_OBJECT

 public:
  // `window` hears Esc while a read can be stopped.
  BottomRow(QWidget* form, QWidget* window);

  QPushButton* ScreenshotButton() const { return command1_; }
  RecordSelectorBar* Selector() const { return hScroll1_; }
  QLineEdit* StatusLine() const { return text4_; }
  void SetScaler(FormScaler* scaler) { scaler_ = scaler; }

  void SetStatus(const QString& text);
  QString Status() const;  // without the note
  // A note that follows the status ("2 channels out of limits"); empty: none.
  void SetNote(const QString& note);

  // The position box and the selector from the view's selector, the
  // selector's own signal kept quiet.
  void ShowPosition(const RecordSelector& selector);
  // A SatNOGS export's line counter in the position box while it is read.
  void ShowLine(std::int64_t line);

  // While files are read: Cancel (and Esc) instead of the selector.
  void ShowReading(bool reading);
  bool StopRequested() const { return stopRequested_; }

 signals:
  void SelectorMoved(int position);
  void ScreenshotClicked();

 private:
  void FitPositionBox();
  void ShowStatus();

  FormScaler* scaler_ = nullptr;
  QPushButton* command1_ = nullptr;
  QLineEdit* text4_ = nullptr;
  QLineEdit* text2_ = nullptr;
  RecordSelectorBar* hScroll1_ = nullptr;
  QPushButton* cancelRead_ = nullptr;
  QShortcut* stopShortcut_ = nullptr;
  bool stopRequested_ = false;
  QString status_;
  QString note_;
};

}  // namespace vormak
