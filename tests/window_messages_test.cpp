// The message log: every status text kept with its time, problems marked
// and counted until read, the list copied and saved.

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "tests/window_fixture.h"
#include "ui/common/message_log.h"
#include "ui/dialogs/messages_dialog.h"
#include "ui/window/bottom_row.h"

namespace vormak {
namespace {

// Checks the message log first by itself, with a clock the test sets, then through a window whose
// status texts feed it. A problem that a later status replaced stays reachable through a button
// carrying the unread count. Clicking the button opens the list and marks the problems read, and
// the open list goes on taking new messages. The window part depends on order: the faulty limits
// file must exist before the window is created.
TEST(MessageLog, KeepsTheLastTenThousandWithTheirTimesAndCountsUnreadProblems) {
  std::int64_t now = 1765674225000;  // 2025-12-14 01:03:45 UTC
  MessageLog log([&now] { return now; });
  log.Add("a.kss", false);
  log.Add("a.kss", false);  // the same text again adds nothing
  log.Add("", true);
  now += 61000;
  log.Add("b.kss could not be read: No such file or directory", true);
  // Of four calls two count: the repeat and the empty text are dropped, and the empty one adds no
  // unread problem although it was flagged as one.
  EXPECT_EQ(log.Messages().size(), 2u);
  EXPECT_EQ(log.UnreadProblems(), 1);
  EXPECT_EQ(log.Text(),
            "2025-12-14 01:03:45  note     a.kss\r\n"
            "2025-12-14 01:04:46  problem  b.kss could not be read: No such file or directory\r\n");
  log.MarkRead();
  EXPECT_EQ(log.UnreadProblems(), 0);
  for (int i = 0; i < 10005; ++i) log.Add(QString("message %1").arg(i), i % 2 == 0);
  // 2 + 10005 = 10007 messages, so the oldest 7 go: the two file messages and message 0 to message
  // 4.
  ASSERT_EQ(log.Messages().size(), MessageLog::kKept);
  EXPECT_EQ(log.Messages().front().text, "message 5");
  EXPECT_EQ(log.Messages().back().text, "message 10004");
  // The even numbers from 0 to 10004 are 5003 problems. Messages 0, 2 and 4 have been dropped from
  // the list yet still count as unread.
  EXPECT_EQ(log.UnreadProblems(), 5003);
}

class WindowMessagesTest : public WindowTest {};

TEST_F(WindowMessagesTest, KeepsAProblemTheNextStatusReplacedAndShowsItUntilRead) {
  test::WriteFile(programFolder_ / "limits.ini", std::string("8 = warning 9..1\n"));
  const QString log = WriteLog("pass.kss", KissLogOf(3));
  MainWindow& w = Window();
  w.show();
  w.OpenFiles({log});
  EXPECT_EQ(Status(), log) << "the file's name replaced the limits problem";
  auto* button = Find<QPushButton>("ProblemsButton");
  EXPECT_TRUE(button->isVisible());
  EXPECT_EQ(button->text(), "1 problem");
  EXPECT_EQ(button->accessibleName(), "1 problem");
  // The status line gives way to the button; neither covers the other.
  const QRect status = Find<QLineEdit>("StatusLine")->geometry();
  EXPECT_LE(status.right(), button->geometry().left());

  const auto& messages = w.Messages().Messages();
  ASSERT_GE(messages.size(), 2u);
  const QString limitsProblem =
      Q(programFolder_ / "limits.ini") + " line 1: the band's low 9 lies above its high 1";
  EXPECT_EQ(messages.front().text, limitsProblem);
  EXPECT_TRUE(messages.front().problem);
  EXPECT_EQ(messages.back().text, log);
  EXPECT_FALSE(messages.back().problem);

  QTest::mouseClick(button, Qt::LeftButton);
  auto* dialog = qobject_cast<MessagesDialog*>(w.MessagesList());
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(button->isVisible()) << "read";
  QTableWidget* table = dialog->Table();
  ASSERT_EQ(table->rowCount(), static_cast<int>(messages.size()));
  EXPECT_EQ(table->item(0, 1)->text(), "problem");
  EXPECT_FALSE(table->item(0, 1)->icon().isNull()) << "a word and an icon, not colour alone";
  EXPECT_EQ(table->item(0, 2)->text(), limitsProblem);
  EXPECT_EQ(table->item(table->rowCount() - 1, 1)->text(), "note");
  table->selectRow(0);
  EXPECT_TRUE(dialog->SelectedText().endsWith("  problem  " + limitsProblem + "\n"))
      << dialog->SelectedText().toStdString();

  // New messages follow in the open list.
  OpenKiss({Q(data_ / "missing.kss")});
  EXPECT_EQ(table->item(table->rowCount() - 1, 2)->text(),
            Q(data_ / "missing.kss") +
                " could not be read: No such file or directory; the table is as it was");
  EXPECT_FALSE(button->isVisible()) << "seen in the open list";

  chooser_.saveAnswer = Q(data_ / "messages.txt");
  dialog->SaveAs();
  EXPECT_EQ(QString::fromStdString(test::ReadFile(data_ / "messages.txt")), w.Messages().Text());
  EXPECT_EQ(dialog->Said(), Q(data_ / "messages.txt") + " has been written");
}

}  // namespace
}  // namespace vormak
