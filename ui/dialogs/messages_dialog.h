#pragma once

#include <QDialog>

class QLabel;
class QTableWidget;

namespace vormak {

class FileChooser;
class MessageLog;

// View > "Messages…": every text the status line has shown, with its time
// (UTC) and whether it told of a problem (a word and an icon), newest last
// and following new ones; rows can be selected and copied (Ctrl+C), and the
// whole list saved as a text file.
class MessagesDialog : public QDialog {
  Q_OBJECT

 public:
  MessagesDialog(MessageLog& log, FileChooser* files, QWidget* parent = nullptr);
  QTableWidget* Table() const { return table_; }
  // The selected rows as their lines, for the clipboard.
  QString SelectedText() const;
  // Asks for a file and writes the list there; what became of it is said.
  void SaveAs();
  QString Said() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Append(std::size_t from);

  MessageLog& log_;
  FileChooser* files_;
  QTableWidget* table_;
  QLabel* said_;
};

}  // namespace vormak
