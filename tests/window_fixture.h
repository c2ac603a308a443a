#pragma once

// The main window on Qt's offscreen platform, with stand-ins for the file
// dialog, the busy pointer, message boxes, the connection dialog, starting
// programs and desktop notifications.

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tests/test_support.h"
#include "ui/window/main_window.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace vormak {

using test::Bytes;

class StandInChooser : public FileChooser {
 public:
  std::optional<QStringList> ChooseFiles(QWidget*, const QString& filter,
                                         const QString& folder) override {
    filters << filter;
    folders << folder;
    // Cancelling differs from answering with an empty list: a queued empty QStringList is returned
    // as a choice of no files.
    if (answers.empty()) return std::nullopt;
    QStringList answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::optional<QString> ChooseSaveFile(QWidget*, const QString& filter,
                                        const QString& suggested) override {
    filters << filter;
    suggestions << suggested;
    // Not used up: every later save question gets the same answer, and an unset one cancels.
    return saveAnswer;
  }
  std::deque<QStringList> answers;  // none left: the user cancels
  QStringList filters;
  QStringList folders;
  QStringList suggestions;
  std::optional<QString> saveAnswer;
};

class StandInBusyPointer : public BusyPointer {
 public:
  void Show() override {
    ++shown;
    // Runs inside Show(), after the count is raised, so a test can look at the window while its
    // work is still under way.
    if (whileBusy) whileBusy();
  }
  void Restore() override { ++restored; }
  int shown = 0;
  int restored = 0;
  std::function<void()> whileBusy;
};

class StandInMessages : public MessageBoxes {
 public:
  void Inform(QWidget*, const QString& title, const QString& text) override {
    shown << title + ": " + text;
  }
  bool Ask(QWidget*, const QString& title, const QString& question) override {
    asked << title + ": " + question;
    return answer;
  }
  // Shares `asked` with Ask and ChooseItem, so that list gives the order of questions across all
  // three.
  std::optional<QString> AskText(QWidget*, const QString& title, const QString& label) override {
    asked << title + ": " + label;
    if (texts.empty()) return std::nullopt;
    QString text = texts.front();
    texts.pop_front();
    return text;
  }
  std::optional<int> ChooseItem(QWidget*, const QString& title, const QString& label,
                                const QStringList& items, int current = 0) override {
    asked << title + ": " + label;
    offered = items;
    offeredFirst = current;
    if (choices.empty()) return std::nullopt;
    const QString choice = choices.front();
    choices.pop_front();
    // The queued text must equal an item exactly. With items {"A", "B"}, the choice "B" returns 1;
    // "C" returns nothing, as if cancelled, and is used up all the same.
    const auto index = items.indexOf(choice);
    if (index < 0) return std::nullopt;
    return static_cast<int>(index);
  }
  QStringList shown;
  QStringList asked;
  bool answer = true;
  std::deque<QString> texts;
  std::deque<QString> choices;  // by the item's text; none left: cancelled
  QStringList offered;
  int offeredFirst = 0;
};

class StandInConnections : public ConnectionChooser {
 public:
  std::optional<ConnectRequest> ChooseConnection(QWidget*, const ConnectRequest& offered) override {
    proposed.push_back(offered);
    // The same answer serves every request; while it is unset, the dialog counts as cancelled.
    return answer;
  }
  std::vector<ConnectRequest> proposed;
  std::optional<ConnectRequest> answer;
};

// The user tries `answer` once, or each of `answers` in turn, as the
// dialog takes them, until one works; the problems the dialog showed are
// kept. Nothing (left) to try: cancelled.
class StandInArchives : public ArchiveChooser {
 public:
  void ChooseArchive(QWidget*, const ArchiveRequest& offered,
                     const ArchiveAttempt& attempt) override {
    proposed.push_back(offered);
    // A set `answer` takes precedence and leaves the queue untouched. CreateArchive does not look
    // at it and draws on `answers` alone.
    if (answer) {
      Try(*answer, attempt);
    } else {
      TryAnswers(attempt);
    }
  }
  void CreateArchive(QWidget*, const ArchiveRequest& offered,
                     const ArchiveAttempt& attempt) override {
    proposed.push_back(offered);
    TryAnswers(attempt);
  }
  void ChooseFetch(QWidget* parent, const ArchiveRequest& offered,
                   const ArchiveAttempt& attempt) override {
    ChooseArchive(parent, offered, attempt);
  }
  std::vector<ArchiveRequest> proposed;
  std::optional<ArchiveRequest> answer;
  std::deque<ArchiveRequest> answers;
  QStringList problems;

 private:
  // The attempt returns the problem's text, or nothing when it worked, hence the negated result.
  bool Try(const ArchiveRequest& request, const ArchiveAttempt& attempt) {
    const std::optional<QString> problem = attempt(request);
    if (problem) problems << *problem;
    return !problem;
  }
  // Stops at the first success and leaves the rest for the next dialog. With three answers queued,
  // the first failing and the second working, `problems` gains one entry and the third stays
  // queued.
  void TryAnswers(const ArchiveAttempt& attempt) {
    while (!answers.empty()) {
      const ArchiveRequest request = answers.front();
      answers.pop_front();
      if (Try(request, attempt)) return;
    }
  }
};

class StandInStarter : public ProgramStarter {
 public:
  void Start(const QString& program, const QStringList& arguments, QObject*,
             std::function<void(const ProgramEnd&)> finished) override {
    started << QStringList{program} + arguments;
    // With `end` set, `finished` runs before Start() returns. Without it, the callback waits in
    // `pending`, in starting order, until the test calls it; the QObject argument is ignored, so
    // its destruction does not remove the callback.
    if (end) {
      finished(*end);
    } else {
      pending.push_back(std::move(finished));
    }
  }
  QList<QStringList> started;
  std::optional<ProgramEnd> end = ProgramEnd{0, false};  // none: ends when the test says
  std::vector<std::function<void(const ProgramEnd&)>> pending;
};

class StandInNotifier : public Notifier {
 public:
  void Notify(const QString& title, const QString& body) override { shown << title + ": " + body; }
  QStringList shown;
};

// A KISS log of `count` beacons, each after its own reception time, whose
// uptime (channel 5) counts on from `firstUptime`.
inline Bytes KissLogOf(int count, int firstUptime = 1) {
  Bytes log;
  for (int i = 0; i < count; ++i) {
    // Each part starts at 10 to keep two digits: i = 0 gives 10:10:10 and i = 4 gives 10:10:14.
    // Every call starts from the same time, whatever `firstUptime` is.
    const std::string time = "2024-12-11 1" + std::to_string(i / 3600 % 10) + ":" +
                             std::to_string(10 + i / 60 % 50) + ":" + std::to_string(10 + i % 50);
    const int uptime = firstUptime + i;
    // The uptime is written high byte first in four bytes, of which the upper two stay 0, so it
    // holds up to 65535; 300 becomes 0, 0, 1, 44.
    const Bytes beacon = test::MissionBeacon()
                             .Set(56, {0, 0, static_cast<std::uint8_t>(uptime >> 8),
                                       static_cast<std::uint8_t>(uptime)})
                             .Set(97, {3})
                             .bytes();
    const Bytes frames = test::KissLog({test::Concat({{0}, test::TextBytes(time)}), beacon});
    log.insert(log.end(), frames.begin(), frames.end());
  }
  return log;
}

class WindowTest : public testing::Test {
 protected:
  MainWindow& Window() {
    if (!window_) {
      WindowEnvironment environment;
      environment.programFolder = Q(programFolder_.path());
      environment.fileChooser = &chooser_;
      environment.busyPointer = &busy_;
      environment.messageBoxes = &messages_;
      environment.programStarter = programStarter_;
      environment.connectionChooser = &connections_;
      environment.settingsFolder = Q(settingsFolder_.path());
      environment.documentsFolder = Q(documents_.path());
      environment.picturesFolder = Q(pictures_.path() / "Pictures");
      environment.archiveChooser = &archives_;
      environment.notifier = notifier_;
      window_ = std::make_unique<MainWindow>(environment);
      // QTest leaves the modifiers of a test's last key or click in the
      // application (a Ctrl+T before makes a click a Ctrl+click): none now.
      QTest::keyRelease(window_.get(), Qt::Key_Control);
    }
    return *window_;
  }

  template <class Widget>
  Widget* Find(const QString& name) {
    // A missing widget is recorded as a failure, but the test runs on and the caller receives
    // null.
    auto* widget = Window().findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name.toStdString();
    return widget;
  }
  QLineEdit* Box(int channel) { return Find<QLineEdit>(QString("ChannelValue_%1").arg(channel)); }
  // The status line's whole text: what it shows is shortened to fit.
  QString Status() { return Find<QLineEdit>("StatusLine")->toolTip(); }
  QString Position() { return Find<QLineEdit>("PositionBox")->text(); }
  QString Uptime() { return Box(5)->text(); }
  QAction* Action(const QString& name) { return Find<QAction>(name); }

  static QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
  }
  QString WriteLog(const std::string& name, const Bytes& bytes) {
    test::WriteFile(data_ / name, bytes);
    return Q(data_ / name);
  }
  void OpenKiss(const QStringList& paths) {
    // Queued before the call, as the window asks for its files during it. Answers still waiting
    // from earlier would be taken first.
    chooser_.answers.push_back(paths);
    Window().OpenKissFiles();
  }
  // QScrollBar clamps the value to its range and signals no change when it already stands there.
  void MoveSelectorTo(int position) { Find<QScrollBar>("RecordSelector")->setValue(position); }

  test::TempDir programFolder_;
  test::TempDir data_;
  StandInChooser chooser_;
  StandInBusyPointer busy_;
  StandInMessages messages_;
  StandInStarter starter_;
  StandInConnections connections_;
  StandInArchives archives_;
  test::TempDir settingsFolder_;
  test::TempDir documents_;
  test::TempDir pictures_;
  // A test may point this at another starter, but only before the first Window() call, which
  // copies the pointer; the same goes for `notifier_`.
  ProgramStarter* programStarter_ = &starter_;
  StandInNotifier notifications_;
  Notifier* notifier_ = &notifications_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace vormak
