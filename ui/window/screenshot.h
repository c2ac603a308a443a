#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace vormak {

class BottomRow;
class MessageBoxes;
class ProgramStarter;

// The "S" button: a bitmap of the form without "B" and "S", in the
// screenshot folder, then the outside converter turns it into a PNG. The
// window goes on while the converter runs.
class Screenshot : public QObject {
  Q_OBJECT

 public:
  struct Setup {
    QWidget* form;
    QWidget* styleBox;  // hidden in the picture, as the button is
    BottomRow* row;
    ProgramStarter* programStarter;
    MessageBoxes* messageBoxes;
    QString picturesFolder;  // created when pictures go there
  };
  explicit Screenshot(Setup setup, QObject* parent = nullptr);

  void Take(const QString& imagePath, const QString& currentInput);

 private:
  Setup setup_;
};

}  // namespace vormak
