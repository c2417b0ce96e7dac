#pragma once
// The console the display is drawn on: an addressable screen buffer with the semantics of a
// Windows console (cells of character and attribute, a cursor, a current attribute), shown on
// a terminal or written as plain text. Only the main thread uses it.
#include <cstdint>
#include <string_view>

#include "platform/Cell.h"

/// Attribute bits: 1 blue, 2 green, 4 red, 8 intensity; background always black.
using Attribute = uint16_t;

struct Rect {
  int32_t left, top, right, bottom;  // inclusive
};

class Console {
 public:
  virtual ~Console() = default;

  virtual void SetTitle(std::u16string_view title) = 0;
  virtual void SetCursorVisible(bool visible) = 0;
  virtual void SetTextAttribute(Attribute attribute) = 0;
  virtual Attribute TextAttribute() const = 0;
  virtual Cell CursorPosition() const = 0;
  virtual void SetCursorPosition(Cell cell) = 0;
  /// Width in columns; text wraps there.
  virtual int32_t Width() const = 0;
  /// Writes text at the cursor in the current attribute: "\n" to column 0 of the next row,
  /// "\b" one column left, "\t" to the next multiple of 8, wrapping at the width.
  virtual void Write(std::u16string_view text) = 0;
  /// Writes as Write does the lines that tell why the run fails (a path that is no file or
  /// folder, a list that cannot be created or written), which start at a line's start. Where
  /// standard output is no terminal they go to standard error instead, where logs and cron
  /// mail look for them; the cursor then stays where it was.
  virtual void WriteFailure(std::u16string_view text) { Write(text); }
  /// Moves the rectangle's content so that its top-left lands on `destination`, filling the
  /// uncovered cells with `fill` in attribute `fillAttribute`. Rows are not limited in number.
  virtual void Scroll(Rect source, Cell destination, char16_t fill, Attribute fillAttribute) = 0;
  /// Rows above `row` will never be written again: they may be printed for good and forgotten.
  virtual void Settle(int32_t row) = 0;
  /// The display is about to need about `rows` rows: a console whose buffer has a fixed height
  /// makes it that tall (never above 32767 rows, never shorter than it is). Rows never run out
  /// either way; this only keeps the earliest ones in reach for longer.
  virtual void ReserveRows(int32_t rows) { (void)rows; }
  /// Shows everything written since the last call (redraws changed live rows on a terminal).
  virtual void Present() = 0;
  /// Sounds the terminal's bell (nothing without a terminal).
  virtual void Bell() {}
  /// True when frames presented one after another are seen as they come (a terminal that is
  /// drawn on); animations are skipped otherwise.
  virtual bool Animates() const { return false; }
  /// Settles and shows everything; the run's display is complete.
  virtual void Finish() = 0;
  /// True when someone at a terminal can both see a prompt and press a key; decided when the
  /// console is opened.
  virtual bool CanWaitForKey() const { return false; }
  /// Waits until a key is pressed (only called when CanWaitForKey is true).
  virtual void WaitForKey() {}
  /// What the run says when Ctrl-C, SIGTERM or SIGHUP (on Windows Ctrl+C, Ctrl+Break or closing
  /// the console) ends it, until the next call; empty text says nothing. It comes after the
  /// terminal is put back, on the terminal, or on standard error where standard output is no
  /// terminal; then the run ends as the signal ends it.
  virtual void SetInterruptNote(std::u16string_view text) { (void)text; }
};
