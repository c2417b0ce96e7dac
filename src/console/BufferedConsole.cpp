/*
 * Searches upward from the buffer's last row for a cell that shows something, so trailing blank
 * rows don't count.
 */
#include "console/BufferedConsole.h"

#include <vector>

#include "console/ConsoleText.h"

int32_t BufferedConsole::ContentEnd(int32_t from) const {
  std::vector<ShownCell> shown;
  for (int32_t row = buffer_.EndRow() - 1; row >= from; --row) {
    ShowRow(buffer_.Row(row), ShowMode::Text, shown);
    for (const ShownCell& cell : shown) {
      if (!cell.blank) return row + 1;
    }
  }
  return from;
}
