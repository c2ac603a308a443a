#pragma once

#include <QString>

namespace vormak {

// Where a part of the window says what it did: the status line, whose
// texts the message log keeps.
class StatusReports {
 public:
  virtual ~StatusReports() = default;
  virtual void SetStatus(const QString& text) = 0;
  virtual void SayProblem(const QString& text) = 0;
};

}  // namespace vormak
