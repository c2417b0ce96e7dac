#pragma once
// The console's screen buffer in memory, with the Windows console semantics the display relies
// on. Rows are unbounded downward; rows above FirstRow() were handed out and forgotten.
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Console.h"

struct ScreenCell {
  char16_t ch = u' ';
  Attribute attribute = 0;
  bool wideTail = false;  // right half of the wide character in the cell to its left
  bool operator==(const ScreenCell&) const = default;
};

class ScreenBuffer {
 public:
  /// A buffer `width` columns wide (at least 2), cursor at (0, 0), attribute 7.
  explicit ScreenBuffer(int32_t width);

  int32_t Width() const { return width_; }
  Cell Cursor() const { return cursor_; }
  /// Column is clamped to the width, row to 0 and more.
  void SetCursor(Cell cell);
  Attribute CurrentAttribute() const { return attribute_; }
  void SetAttribute(Attribute attribute) { attribute_ = attribute; }

  /// Writes at the cursor: "\n" next row, column 0; "\b" one column left (never past 0);
  /// "\t" to the next multiple of 8; any other control character is stored (and shown as '?':
  /// the bell is Console::Bell, never text). Wrapping at the width
  /// is immediate, as in a Windows console. A character that terminals show two columns wide
  /// takes two cells; a surrogate pair takes two cells. Cells above FirstRow() are not written.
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
  void Put(char16_t ch, bool wideTail);
  void NextRow();
  void Touch(int32_t row);
  ScreenCell Get(int32_t column, int32_t row) const;
  void Set(int32_t column, int32_t row, const ScreenCell& cell);

  int32_t width_;
  Cell cursor_;
  Attribute attribute_ = 7;
  int32_t first_ = 0;
  std::deque<std::vector<ScreenCell>> rows_;
};
