#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "decoding/record_view.h"
#include "ui/common/status_reports.h"

class QLineEdit;
class QPushButton;
class QShortcut;
class QWidget;

namespace vormak {

class FormScaler;
class RecordSelectorBar;

// The row under the frames: the "S" button, the status line with the
// "N problems" button, the position box and the record selector, whose
// place Cancel takes while files are read.
class BottomRow : public QObject, public StatusReports {
  Q_OBJECT

 public:
  // `window` hears Esc while a read can be stopped.
  BottomRow(QWidget* form, QWidget* window);

  QPushButton* ScreenshotButton() const { return screenshotButton_; }
  RecordSelectorBar* Selector() const { return selectorBar_; }
  QLineEdit* StatusLine() const { return statusLine_; }
  void SetScaler(FormScaler* scaler) { scaler_ = scaler; }

  // The status line's text; every one but running figures goes to the
  // message log too (Said), problems marked as such.
  void SetStatus(const QString& text) override;
  void SayProblem(const QString& text) override;
  void ShowProgress(const QString& text);  // running figures: not logged
  // The answer to one action (a refusal, a Go to that found nothing): shown
  // and logged until the next action makes it stale, then the status it
  // stood over is shown again.
  void Reply(const QString& text, bool problem);
  void ClearReply();
  // Logged without being shown: events of a live session whose status the
  // line keeps showing.
  void Log(const QString& text, bool problem) { emit Said(text, problem); }
  QString Status() const;  // without the note
  // The "N problems" button: shown while problems are unread.
  void ShowUnreadProblems(int problems);
  QPushButton* ProblemsButton() const { return problems_; }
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
  void Said(const QString& text, bool problem);
  void ProblemsClicked();

 private:
  void FitPositionBox();
  void ShowStatus();
  bool eventFilter(QObject* watched, QEvent* event) override;

  FormScaler* scaler_ = nullptr;
  QPushButton* screenshotButton_ = nullptr;
  QLineEdit* statusLine_ = nullptr;
  QLineEdit* positionBox_ = nullptr;
  RecordSelectorBar* selectorBar_ = nullptr;
  QPushButton* cancelRead_ = nullptr;
  QPushButton* problems_ = nullptr;
  QShortcut* stopShortcut_ = nullptr;
  bool stopRequested_ = false;
  QString status_;
  QString note_;
  std::optional<QString> beforeReply_;  // the status a reply stands over
};

}  // namespace vormak
