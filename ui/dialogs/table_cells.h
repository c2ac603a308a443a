#pragma once

#include <QTableWidgetItem>

namespace vormak {

// A cell of a list the user reads and chooses from, not edits.
inline QTableWidgetItem* FixedCell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

}  // namespace vormak
