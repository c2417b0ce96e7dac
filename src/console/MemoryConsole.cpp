/*
 * Records console calls and reads back single rows and cells of the buffer.
 */
#include "console/MemoryConsole.h"

void MemoryConsole::Settle(int32_t row) {
  // Recorded before the base class, which ignores rows that would move back.
  settles_.push_back(row);
  BufferedConsole::Settle(row);
}

void MemoryConsole::Present() {
  ++presents_;
  if (onPresent) onPresent();
}

std::u16string MemoryConsole::RowText(int32_t row) const {
  std::u16string text;
  for (const ScreenCell& cell : buffer_.Row(row)) {
    if (!cell.wideTail) text += cell.Text();
  }
  while (!text.empty() && text.back() == u' ') text.pop_back();
  return text;
}

Attribute MemoryConsole::AttributeAt(Cell cell) const {
  const auto row = buffer_.Row(cell.row);
  // Cells outside the stored row read as attribute 0.
  if (cell.column < 0 || static_cast<size_t>(cell.column) >= row.size()) return 0;
  return row[static_cast<size_t>(cell.column)].attribute;
}
