/*
 * Keeps console output as a growing list of rows, each a vector of cells, and applies writes and
 * rectangle moves to it. Write turns text into cells through Put, which stores one cell with Set
 * and advances the cursor, wrapping at once at the width. Index 0 of the row list is absolute row
 * first_, so lookups subtract first_; dropping rows moves that base while the cursor keeps its
 * absolute position. Reads past the held cells give a blank.
 */
#include "platform/ScreenBuffer.h"

#include <algorithm>

#include "platform/CodePoint.h"
#include "platform/ConsoleText.h"

namespace {

// Blank means a space with attribute 0, so a space written with the starting attribute 7 is not
// blank and is stored.
const ScreenCell kBlank{};

}  // namespace

ScreenBuffer::ScreenBuffer(int32_t width) : width_(std::max<int32_t>(width, 2)) {}

void ScreenBuffer::SetCursor(Cell cell) {
  cursor_.column = std::clamp<int32_t>(cell.column, 0, width_ - 1);
  cursor_.row = std::max<int32_t>(cell.row, 0);
}

void ScreenBuffer::Write(std::u16string_view text) {
  // Makes the cursor's row count as held even when the text is empty; SetCursor alone adds no row.
  Touch(cursor_.row);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    switch (unit) {
      case u'\n': NextRow(); continue;
      case u'\b':
        if (cursor_.column > 0) --cursor_.column;
        continue;
      case u'\t': {
        // Column 3 goes to 8 and column 8 to 16; at width 80, column 75 would reach 80 and goes to
        // the next row instead.
        const int32_t next = (cursor_.column / 8 + 1) * 8;
        if (next >= width_)
          NextRow();
        else
          cursor_.column = next;
        continue;
      }
      default: break;
    }
    bool twoCells = false;
    char16_t second = 0;
    if (CodePointAt(text, i).units == 2) {
      twoCells = true;
      second = text[++i];
    } else if (!IsSurrogate(unit) && CharColumns(unit) == 2) {
      twoCells = true;
    }
    if (twoCells && cursor_.column == width_ - 1) {
      // A two-cell character never straddles rows: the last cell stays blank.
      Put(u' ', false);
    }
    Put(unit, false);
    if (twoCells) {
      if (second != 0)
        Put(second, false);
      else
        Put(u' ', true);
    }
  }
}

void ScreenBuffer::Put(char16_t ch, bool wideTail) {
  Set(cursor_.column, cursor_.row, ScreenCell{ch, attribute_, wideTail});
  if (++cursor_.column >= width_) NextRow();
}

void ScreenBuffer::NextRow() {
  cursor_.column = 0;
  ++cursor_.row;
  Touch(cursor_.row);
}

void ScreenBuffer::Touch(int32_t row) {
  if (row >= EndRow()) rows_.resize(static_cast<size_t>(row - first_) + 1);
}

ScreenCell ScreenBuffer::Get(int32_t column, int32_t row) const {
  if (row < first_ || row >= EndRow()) return kBlank;
  const auto& cells = rows_[static_cast<size_t>(row - first_)];
  return static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)] : kBlank;
}

void ScreenBuffer::Set(int32_t column, int32_t row, const ScreenCell& cell) {
  if (row < first_ || column < 0 || column >= width_) return;
  Touch(row);
  auto& cells = rows_[static_cast<size_t>(row - first_)];
  if (static_cast<size_t>(column) >= cells.size()) {
    // Rows hold cells only up to their last non-blank one, so long runs stay small.
    if (cell == kBlank) return;
    if (cells.capacity() == 0) cells.reserve(static_cast<size_t>(std::min(width_, 128)));
    cells.resize(static_cast<size_t>(column) + 1);
  }
  cells[static_cast<size_t>(column)] = cell;
}

void ScreenBuffer::Scroll(Rect source, Cell destination, char16_t fill, Attribute fillAttribute) {
  const int32_t left = std::max(source.left, 0);
  const int32_t right = std::min(source.right, width_ - 1);
  const int32_t top = std::max(source.top, first_);
  const int32_t bottom = std::min(source.bottom, EndRow() - 1);
  if (left > right || top > bottom) return;
  // Offsets come from the rectangle as given, so clipping never shifts the content.
  const int64_t dx = int64_t{destination.column} - source.left;
  // With first_ at 3, a source top of 0 and destination row 1 give 1, so row 3 lands on row 4.
  const int64_t dy = int64_t{destination.row} - source.top;
  const ScreenCell fillCell{fill, fillAttribute, false};
  if (left == 0 && right == width_ - 1 && dx == 0) {
    // Whole rows moving up or down (every line insertion): move the rows themselves.
    std::vector<std::vector<ScreenCell>> moved;
    moved.reserve(static_cast<size_t>(bottom - top) + 1);
    const std::vector<ScreenCell> fillRow =
        fillCell == kBlank ? std::vector<ScreenCell>{}
                           : std::vector<ScreenCell>(static_cast<size_t>(width_), fillCell);
    // All source rows are taken out before one is put back, since the source and target ranges may
    // overlap.
    for (int32_t r = top; r <= bottom; ++r) {
      auto& cells = rows_[static_cast<size_t>(r - first_)];
      moved.push_back(std::move(cells));
      cells = fillRow;
    }
    for (int32_t r = top; r <= bottom; ++r) {
      const int64_t tr = r + dy;
      if (tr < first_ || tr > INT32_MAX) continue;
      Touch(static_cast<int32_t>(tr));
      rows_[static_cast<size_t>(tr - first_)] = std::move(moved[static_cast<size_t>(r - top)]);
    }
    return;
  }
  const size_t w = static_cast<size_t>(right - left) + 1;
  std::vector<ScreenCell> saved;
  saved.reserve(w * static_cast<size_t>(bottom - top + 1));
  for (int32_t r = top; r <= bottom; ++r) {
    for (int32_t c = left; c <= right; ++c) saved.push_back(Get(c, r));
  }
  // Filled before the copy, so that where the target overlaps the source the moved content wins.
  for (int32_t r = top; r <= bottom; ++r) {
    for (int32_t c = left; c <= right; ++c) Set(c, r, fillCell);
  }
  size_t k = 0;
  for (int32_t r = top; r <= bottom; ++r) {
    const int64_t tr = r + dy;
    for (int32_t c = left; c <= right; ++c, ++k) {
      const int64_t tc = c + dx;
      if (tr < first_ || tr > INT32_MAX || tc < 0 || tc >= width_) continue;
      Set(static_cast<int32_t>(tc), static_cast<int32_t>(tr), saved[k]);
    }
  }
  // Trailing blanks left by the fill are dropped again.
  for (int32_t r = top; r <= bottom; ++r) {
    auto& cells = rows_[static_cast<size_t>(r - first_)];
    while (!cells.empty() && cells.back() == kBlank) cells.pop_back();
  }
}

std::span<const ScreenCell> ScreenBuffer::Row(int32_t row) const {
  if (row < first_ || row >= EndRow()) return {};
  // The span points into the row's own storage, so a later write to the row or dropping it can
  // invalidate the span.
  return rows_[static_cast<size_t>(row - first_)];
}

void ScreenBuffer::DropRowsAbove(int32_t row) {
  while (first_ < row && !rows_.empty()) {
    rows_.pop_front();
    ++first_;
  }
  // The loop stops early when rows run out: with rows 0 to 2 held, a call with 10 leaves first_ at
  // 3, and this lifts it to 10.
  first_ = std::max(first_, row);
}
