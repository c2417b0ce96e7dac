/*
 * Holds console rows in a deque whose front is row first_, so row r lives at index r - first_.
 * Write splits text into grapheme clusters and hands them to Put or JoinLeft; both store through
 * Set, which creates rows on demand and fixes a row's width at its first stored cell. Reads
 * outside the held rows or past a row's last cell give blanks. Scroll either moves whole rows or
 * copies cells, and DropRowsAbove advances first_ for good.
 */
#include "console/ScreenBuffer.h"

#include <algorithm>

#include "console/Graphemes.h"
#include "platform/CodePoint.h"
#include "platform/Utf.h"

namespace {

const ScreenCell kBlank{};

ScreenCell ClusterCell(std::u16string_view text, int columns, Attribute attribute) {
  ScreenCell cell;
  const CodePoint first = CodePointAt(text, 0);
  cell.ch = first.value;
  cell.attribute = attribute;
  cell.columns = static_cast<uint8_t>(columns);
  // Only text longer than its first character needs the shared string, so a cell with a single
  // character allocates nothing.
  if (first.units < text.size()) cell.cluster = std::make_shared<const std::u16string>(text);
  return cell;
}

}  // namespace

std::u16string ScreenCell::Text() const {
  if (cluster) return *cluster;
  std::u16string text;
  if (ch >= 0x10000) {
    // Splits into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give
    // 0xD83D and lower ten bits 0x200 give 0xDE00.
    text.push_back(static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF)));
  } else {
    text.push_back(static_cast<char16_t>(ch));
  }
  return text;
}

bool ScreenCell::operator==(const ScreenCell& other) const {
  if (ch != other.ch || attribute != other.attribute || columns != other.columns ||
      wideTail != other.wideTail) {
    return false;
  }
  // Clusters compare by text, not by pointer; a cell with one never equals a cell without.
  if (!cluster || !other.cluster) return !cluster && !other.cluster;
  return *cluster == *other.cluster;
}

ScreenBuffer::ScreenBuffer(int32_t width) : width_(std::max<int32_t>(width, 2)) {}

void ScreenBuffer::SetWidth(int32_t width) { width_ = std::max<int32_t>(width, 2); }

int32_t ScreenBuffer::RowWidth(int32_t row) const {
  if (row < first_ || row >= EndRow()) return width_;
  const int32_t width = rows_[static_cast<size_t>(row - first_)].width;
  return width != 0 ? width : width_;
}

void ScreenBuffer::SetCursor(Cell cell) {
  cursor_.row = std::max<int32_t>(cell.row, 0);
  cursor_.column = std::clamp<int32_t>(cell.column, 0, RowWidth(cursor_.row) - 1);
}

void ScreenBuffer::Write(std::u16string_view text) {
  // SetCursor may have put the cursor below the last row without creating anything, so the row is
  // entered here, even for empty text.
  Touch(cursor_.row);
  for (size_t i = 0; i < text.size();) {
    switch (text[i]) {
      case u'\n':
        NextRow();
        ++i;
        continue;
      case u'\b':
        if (cursor_.column > 0) --cursor_.column;
        ++i;
        continue;
      case u'\t': {
        // A tab moves at least one column: from 8 or 10 it goes to 16. In an 80-column row,
        // columns 72 to 79 give 80, which wraps to column 0 of the next row. The cells passed over
        // are left as they were.
        const int32_t next = (cursor_.column / 8 + 1) * 8;
        if (next >= RowWidth(cursor_.row))
          NextRow();
        else
          cursor_.column = next;
        ++i;
        continue;
      }
      default: break;
    }
    const Grapheme g = GraphemeAt(text, i);
    const std::u16string_view cluster = text.substr(i, g.units);
    i += g.units;
    // At column 0 there is no cell to the left in this row, so the mark falls through and takes a
    // cell of its own.
    if (g.columns == 0 && cursor_.column > 0) {
      JoinLeft(cluster);
      continue;
    }
    if (g.columns == 2 && cursor_.column == RowWidth(cursor_.row) - 1) {
      // A two-cell cluster never straddles rows: the last cell stays blank.
      Put(ScreenCell{U' ', attribute_, 1, false, nullptr});
    }
    Put(ClusterCell(cluster, g.columns, attribute_));
    if (g.columns == 2) Put(ScreenCell{U' ', attribute_, 1, true, nullptr});
  }
}

// Rebuilds the cell left of the cursor with the mark appended, keeping its width and attribute;
// the cursor stays put. When that cell is a right half, the mark goes to the left half, which
// holds the text.
void ScreenBuffer::JoinLeft(std::u16string_view mark) {
  int32_t column = cursor_.column - 1;
  if (column > 0 && Get(column, cursor_.row).wideTail) --column;
  const ScreenCell base = Get(column, cursor_.row);
  ScreenCell joined = ClusterCell(base.Text() + std::u16string(mark), base.columns, base.attribute);
  joined.wideTail = false;
  Set(column, cursor_.row, joined);
}

void ScreenBuffer::Put(const ScreenCell& cell) {
  Set(cursor_.column, cursor_.row, cell);
  // The cursor advances even when Set ignored the cell, as it does for rows above first_, so the
  // layout of the following text does not depend on what is still held.
  if (++cursor_.column >= RowWidth(cursor_.row)) NextRow();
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
  const auto& cells = rows_[static_cast<size_t>(row - first_)].cells;
  return static_cast<size_t>(column) < cells.size() ? cells[static_cast<size_t>(column)] : kBlank;
}

void ScreenBuffer::Set(int32_t column, int32_t row, const ScreenCell& cell) {
  if (row < first_ || column < 0 || column >= RowWidth(row)) return;
  Touch(row);
  Line& line = rows_[static_cast<size_t>(row - first_)];
  if (static_cast<size_t>(column) >= line.cells.size()) {
    // Rows hold cells only up to their last non-blank one, so long runs stay small.
    if (cell == kBlank) return;
    if (line.cells.capacity() == 0) line.cells.reserve(static_cast<size_t>(std::min(width_, 128)));
    line.cells.resize(static_cast<size_t>(column) + 1);
  }
  // From here on the row wraps at this width, whatever SetWidth does later. A row that has stored
  // nothing keeps 0 and follows the current width.
  if (line.width == 0) line.width = width_;
  line.cells[static_cast<size_t>(column)] = cell;
}

void ScreenBuffer::Scroll(Rect source, Cell destination, char16_t fill, Attribute fillAttribute) {
  const int32_t left = std::max(source.left, 0);
  const int32_t right = std::min(source.right, width_ - 1);
  const int32_t top = std::max(source.top, first_);
  const int32_t bottom = std::min(source.bottom, EndRow() - 1);
  // Also covers an empty buffer, where bottom is first_ - 1 and so lies above top.
  if (left > right || top > bottom) return;
  // Offsets come from the rectangle as given, so clipping never shifts the content.
  const int64_t dx = int64_t{destination.column} - source.left;
  const int64_t dy = int64_t{destination.row} - source.top;
  const ScreenCell fillCell{fill, fillAttribute, 1, false, nullptr};
  if (left == 0 && right == width_ - 1 && dx == 0) {
    // Whole rows moving up or down (every line insertion): move the rows themselves, each
    // with the width it was laid out at.
    std::vector<Line> moved;
    moved.reserve(static_cast<size_t>(bottom - top) + 1);
    Line fillLine;
    if (!(fillCell == kBlank)) {
      fillLine.cells.assign(static_cast<size_t>(width_), fillCell);
      fillLine.width = width_;
    }
    // All source rows are taken out and filled before any is put back, since the ranges may
    // overlap: moving rows 3 to 5 down by one leaves the fill in row 3 and the old rows in 4 to 6.
    for (int32_t r = top; r <= bottom; ++r) {
      Line& line = rows_[static_cast<size_t>(r - first_)];
      moved.push_back(std::move(line));
      line = fillLine;
    }
    for (int32_t r = top; r <= bottom; ++r) {
      const int64_t tr = r + dy;
      // Rows that would land above first_ are discarded; 64-bit arithmetic keeps the sum from
      // overflowing before this test.
      if (tr < first_ || tr > INT32_MAX) continue;
      Touch(static_cast<int32_t>(tr));
      rows_[static_cast<size_t>(tr - first_)] = std::move(moved[static_cast<size_t>(r - top)]);
    }
    return;
  }
  const size_t w = static_cast<size_t>(right - left) + 1;
  std::vector<ScreenCell> saved;
  saved.reserve(w * static_cast<size_t>(bottom - top + 1));
  // The copy is complete before the fill, so an overlapping destination still receives the old
  // content.
  for (int32_t r = top; r <= bottom; ++r) {
    for (int32_t c = left; c <= right; ++c) saved.push_back(Get(c, r));
  }
  for (int32_t r = top; r <= bottom; ++r) {
    for (int32_t c = left; c <= right; ++c) Set(c, r, fillCell);
  }
  size_t k = 0;
  for (int32_t r = top; r <= bottom; ++r) {
    const int64_t tr = r + dy;
    // k advances for skipped cells too, which keeps saved[k] matched to its source row and column.
    for (int32_t c = left; c <= right; ++c, ++k) {
      const int64_t tc = c + dx;
      if (tr < first_ || tr > INT32_MAX || tc < 0 || tc >= width_) continue;
      Set(static_cast<int32_t>(tc), static_cast<int32_t>(tr), saved[k]);
    }
  }
  // Trailing blanks left by the fill are dropped again.
  for (int32_t r = top; r <= bottom; ++r) {
    auto& cells = rows_[static_cast<size_t>(r - first_)].cells;
    while (!cells.empty() && cells.back() == kBlank) cells.pop_back();
  }
}

std::span<const ScreenCell> ScreenBuffer::Row(int32_t row) const {
  if (row < first_ || row >= EndRow()) return {};
  return rows_[static_cast<size_t>(row - first_)].cells;
}

// If row lies past the end, the deque empties and first_ still jumps to it: with rows 0 to 2 held,
// dropping above 5 leaves both FirstRow() and EndRow() at 5. A row at or below first_ changes
// nothing.
void ScreenBuffer::DropRowsAbove(int32_t row) {
  while (first_ < row && !rows_.empty()) {
    rows_.pop_front();
    ++first_;
  }
  first_ = std::max(first_, row);
}
