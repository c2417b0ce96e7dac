#pragma once
// The display on a real Windows console: the console's own screen buffer is the screen buffer,
// written with the console calls. The program's rows are 32-bit and never run out; the buffer
// holds at most 32,767. The first rows in use map to the buffer's rows by an offset: when the
// buffer is full (after growing it to its limit), the oldest settled rows are scrolled out of
// it and the offset moves with them, so every remembered row still names the same line.
#include <cstdint>
#include <string>

#include "platform/Console.h"
#include "platform/windows/WinApi.h"

class WindowsConsole : public Console {
 public:
  /// The most rows a console buffer holds.
  static constexpr int32_t kMaxBufferRows = 32767;

  /// A console on the screen buffer `out`; `in` is its input (or INVALID_HANDLE_VALUE), waited on
  /// for the key prompt when `keyPrompt` is set. The buffer's rows, its cursor and colour are
  /// taken as they are; the row the cursor is on is the console's first row to draw on.
  WindowsConsole(HANDLE out, HANDLE in, bool keyPrompt);
  /// Puts back the colour, the cursor and the output mode the console had.
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  void SetTitle(std::u16string_view title) override;
  void SetCursorVisible(bool visible) override;
  void SetTextAttribute(Attribute attribute) override;
  Attribute TextAttribute() const override { return attribute_; }
  Cell CursorPosition() const override;
  void SetCursorPosition(Cell cell) override;
  int32_t Width() const override { return width_; }
  /// Controls other than "\n", "\b" and "\t" are shown as '?', lone surrogates as U+FFFD.
  void Write(std::u16string_view text) override;
  /// ScrollConsoleScreenBufferW with the source clipped to the buffer. Rows that move down are
  /// never pushed out at the bottom: room is made first.
  void Scroll(Rect source, Cell destination, char16_t fill, Attribute fillAttribute) override;
  void Settle(int32_t row) override;
  void ReserveRows(int32_t rows) override;
  /// The console shows what is written at once.
  void Present() override {}
  bool Animates() const override { return true; }
  void Bell() override;
  /// Leaves the cursor at the start of the row below the last one that shows anything.
  void Finish() override;
  bool CanWaitForKey() const override { return keyPrompt_; }
  /// Waits on the console input for a key pressed from now on (keys typed before do not count;
  /// modifier keys alone and key releases do not either). The key is taken from the input.
  void WaitForKey() override;
  /// Written on a row of its own below the lowest one written.
  void SetInterruptNote(std::u16string_view text) override;

  /// The program's row that the buffer's first row holds.
  int32_t FirstBufferRow() const { return offset_; }
  /// The buffer's height now.
  int32_t BufferRows() const { return height_; }
  HANDLE Output() const { return out_; }

 private:
  /// Makes sure the buffer has row `physical`: grows the buffer, and at its limit scrolls the
  /// oldest settled rows out (all the settled ones, but at least a quarter of the buffer when
  /// that many are settled, so that this happens seldom).
  void MakeRoomFor(int32_t physical);
  void ScrollOut(int32_t rows);
  bool Info(CONSOLE_SCREEN_BUFFER_INFO& info) const;
  bool SetHeight(int32_t rows);
  /// Moves the console's cursor to the cached one (a buffer row).
  void PlaceCursor();
  /// Tells the interrupt note where the lowest written row is now.
  void KeepNoteRow() const;
  /// The cursor after `shown` is written from the cached cursor, when plain ASCII text makes
  /// that certain; false when the console has to be asked.
  bool CursorAfter(std::wstring_view shown, COORD& cursor) const;

  HANDLE out_;
  HANDLE in_;
  bool keyPrompt_;
  int32_t width_ = 80;
  int32_t height_ = 25;
  int32_t offset_ = 0;   // the program's row of the buffer's row 0
  int32_t settled_ = 0;  // rows above this (program rows) are never written again
  int32_t lowest_ = 0;   // the lowest program row written to so far
  // Where the console's cursor is (a buffer row): kept here, since every question to the console
  // is a round trip to its host, and only this object moves the cursor.
  COORD cursor_{0, 0};
  // Set while the cursor was placed on a row already scrolled out of a full buffer (a file's
  // line can outlive 32,767 rows of others): writes there go nowhere, not onto another line.
  bool scrolledOut_ = false;
  Cell scrolledOutCell_{0, 0};
  Attribute attribute_ = 7;
  WORD savedAttributes_ = 7;
  CONSOLE_CURSOR_INFO savedCursor_{25, TRUE};
  DWORD savedMode_ = 0;
  bool haveSaved_ = false;
};
