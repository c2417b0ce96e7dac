#pragma once
// The console's screen buffer in memory, with the Windows console semantics the display relies
// on. Rows are unbounded downward; rows above FirstRow() were handed out and forgotten. Each
// row keeps the width it was laid out at, so remembered cells stay valid when the width
// changes; new rows take the current width.
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Console.h"

/// One cell: a whole grapheme cluster, or the right half of the two-column cluster to its left.
struct ScreenCell {
  char32_t ch = U' ';  // the cluster's first character (a lone surrogate as it is)
  Attribute attribute = 0;
  uint8_t columns = 1;    // the cluster's own width: 0 (a mark with nothing to join), 1 or 2
  bool wideTail = false;  // right half of the two-column cluster in the cell to its left
  std::shared_ptr<const std::u16string> cluster;  // the whole cluster when it is more than `ch`

  /// The cluster's UTF-16 text.
  std::u16string Text() const;
  bool operator==(const ScreenCell& other) const;
};

class ScreenBuffer {
 public:
  /// A buffer `width` columns wide (at least 2), cursor at (0, 0), attribute 7.
  explicit ScreenBuffer(int32_t width);

  /// The width new rows are laid out at.
  int32_t Width() const { return width_; }
  /// From now on rows not yet written are laid out `width` columns wide (at least 2); rows
  /// that hold text keep their width.
  void SetWidth(int32_t width);
  /// The width `row` wraps at: the one it was laid out at, or the current one for a row that
  /// holds nothing yet.
  int32_t RowWidth(int32_t row) const;
  Cell Cursor() const { return cursor_; }
  /// Column is clamped to the row's width, row to 0 and more.
  void SetCursor(Cell cell);
  Attribute CurrentAttribute() const { return attribute_; }
  void SetAttribute(Attribute attribute) { attribute_ = attribute; }

  /// Writes at the cursor: "\n" next row, column 0; "\b" one column left (never past 0);
  /// "\t" to the next multiple of 8; any other control character is stored (and shown as '?':
  /// the bell is Console::Bell, never text). Wrapping at the row's width is immediate, as in a
  /// Windows console, and never splits a grapheme cluster. A cluster takes one cell, two when
  /// terminals show it two columns wide; a mark with nothing before it in this text joins the
  /// cell left of the cursor (a cell of its own at column 0). Cells above FirstRow() are not
  /// written.
  void Write(std::u16string_view text);

  /// ScrollConsoleScreenBuffer without a clip rectangle: the source rectangle, clipped to the
  /// buffer (rows FirstRow() to EndRow() - 1), moves so that its top-left lands on
  /// `destination`; the source cells it leaves uncovered get the fill. Content moved below the
  /// last row makes new rows: nothing is lost at the bottom.
  void Scroll(Rect source, Cell destination, char16_t fill, Attribute fillAttribute);

  /// First row still held.
  int32_t FirstRow() const { return first_; }
  /// One past the last row that holds content or was entered by writing.
  int32_t EndRow() const { return first_ + static_cast<int32_t>(rows_.size()); }
  /// The row's cells from column 0; cells past the end are blank. Empty for rows not held.
  std::span<const ScreenCell> Row(int32_t row) const;
  /// Forgets every row above `row`.
  void DropRowsAbove(int32_t row);

 private:
  struct Line {
    std::vector<ScreenCell> cells;
    int32_t width = 0;  // 0 until text is laid out in it
  };

  void Put(const ScreenCell& cell);
  void JoinLeft(std::u16string_view mark);
  void NextRow();
  void Touch(int32_t row);
  ScreenCell Get(int32_t column, int32_t row) const;
  void Set(int32_t column, int32_t row, const ScreenCell& cell);

  int32_t width_;
  Cell cursor_;
  Attribute attribute_ = 7;
  int32_t first_ = 0;
  std::deque<Line> rows_;
};
