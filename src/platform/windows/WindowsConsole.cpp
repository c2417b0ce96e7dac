#include "platform/windows/WindowsConsole.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/CodePoint.h"
#include "platform/ShownText.h"
#include "platform/windows/ConsoleRestore.h"
#include "platform/windows/WideText.h"

namespace {

// WriteConsoleW is given at most this many units at once.
constexpr size_t kWritePiece = 8192;

// The text as the console is given it: line feed, backspace and tab act, every other control
// character is shown as '?', a lone surrogate as U+FFFD, invisible reordering characters as '?'.
std::wstring ShownText(std::u16string_view text) {
  std::wstring shown;
  shown.reserve(text.size());
  for (const char32_t ch : CodePoints(text)) {
    const char32_t c = (ch == U'\n' || ch == U'\b' || ch == U'\t') ? ch : ShownChar(ch);
    if (c >= 0x10000) {
      shown.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
      shown.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      shown.push_back(static_cast<wchar_t>(c));
    }
  }
  return shown;
}

// At most how many rows down the cursor moves while `text` is written from `column`: every
// character is counted two cells wide, so the real count is never more.
int32_t RowsAdvanced(std::wstring_view text, int32_t column, int32_t width) {
  int32_t rows = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t unit = text[i];
    if (unit == L'\n') {
      ++rows;
      column = 0;
    } else if (unit == L'\b') {
      column = std::max(column - 1, 0);
    } else if (unit >= 0xDC00 && unit <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 &&
               text[i - 1] <= 0xDBFF) {
      continue;  // the second half of a pair, counted with the first
    } else {
      column = unit == L'\t' ? (column / 8 + 1) * 8 : column + 2;
      while (column >= width) {
        ++rows;
        column -= width;
      }
    }
  }
  return rows;
}

SHORT Short(int32_t value) {
  return static_cast<SHORT>(std::clamp<int32_t>(value, 0, WindowsConsole::kMaxBufferRows));
}

}  // namespace

WindowsConsole::WindowsConsole(HANDLE out, HANDLE in, bool keyPrompt)
    : out_(out), in_(in), keyPrompt_(keyPrompt) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (Info(info)) {
    width_ = std::max<int32_t>(info.dwSize.X, 2);
    height_ = std::max<int32_t>(info.dwSize.Y, 1);
    savedAttributes_ = info.wAttributes;
    attribute_ = info.wAttributes & 0x0F;
    cursor_ = info.dwCursorPosition;
    // What the shell printed above the cursor is not the program's: it may scroll away.
    settled_ = cursor_.Y;
    lowest_ = cursor_.Y;
    haveSaved_ = GetConsoleCursorInfo(out_, &savedCursor_) != 0;
  }
  if (GetConsoleMode(out_, &savedMode_)) {
    // "\n", "\b" and "\t" act and text wraps at the width at once, as the display expects; no
    // escape sequence is interpreted (none is ever written: outside text has them replaced).
    const DWORD mode =
        (savedMode_ | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT) &
        ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN);
    SetConsoleMode(out_, mode);
  }
  console_restore::Arm(out_, savedAttributes_, haveSaved_ ? &savedCursor_ : nullptr);
  KeepNoteRow();
}

WindowsConsole::~WindowsConsole() {
  console_restore::Disarm();
  SetConsoleTextAttribute(out_, savedAttributes_);
  if (haveSaved_) SetConsoleCursorInfo(out_, &savedCursor_);
  SetConsoleMode(out_, savedMode_);
}

bool WindowsConsole::Info(CONSOLE_SCREEN_BUFFER_INFO& info) const {
  return GetConsoleScreenBufferInfo(out_, &info) != 0;
}

void WindowsConsole::SetTitle(std::u16string_view title) {
  SetConsoleTitleW(ShownText(title).c_str());
}

void WindowsConsole::SetCursorVisible(bool visible) {
  CONSOLE_CURSOR_INFO cursor;
  if (!GetConsoleCursorInfo(out_, &cursor)) return;
  cursor.bVisible = visible ? TRUE : FALSE;
  SetConsoleCursorInfo(out_, &cursor);
}

void WindowsConsole::SetTextAttribute(Attribute attribute) {
  if (attribute == attribute_) return;
  attribute_ = attribute;
  SetConsoleTextAttribute(out_, attribute);
}

Cell WindowsConsole::CursorPosition() const {
  return scrolledOut_ ? scrolledOutCell_ : Cell{cursor_.X, cursor_.Y + offset_};
}

void WindowsConsole::PlaceCursor() { SetConsoleCursorPosition(out_, cursor_); }

void WindowsConsole::SetCursorPosition(Cell cell) {
  MakeRoomFor(cell.row - offset_);
  scrolledOut_ = cell.row < offset_;
  if (scrolledOut_) {
    scrolledOutCell_ = cell;
    return;
  }
  const COORD wanted{static_cast<SHORT>(std::clamp(cell.column, 0, width_ - 1)),
                     Short(cell.row - offset_)};
  if (wanted.X == cursor_.X && wanted.Y == cursor_.Y) return;
  cursor_ = wanted;
  PlaceCursor();
}

bool WindowsConsole::CursorAfter(std::wstring_view shown, COORD& cursor) const {
  int32_t column = cursor_.X;
  int32_t row = cursor_.Y;
  for (const wchar_t unit : shown) {
    if (unit == L'\n') {
      column = 0;
      ++row;
    } else if (unit == L'\b') {
      if (column == 0) return false;  // whether it goes up a row is the console's to say
      --column;
    } else if (unit == L'\t') {
      column = (column / 8 + 1) * 8;
      if (column >= width_) return false;
    } else if (unit >= 0x20 && unit < 0x7F) {
      // A character in the last column moves the cursor to the next row at once.
      if (++column == width_) {
        column = 0;
        ++row;
      }
    } else {
      return false;  // how many cells a character takes is the console's to say
    }
  }
  cursor = COORD{static_cast<SHORT>(column), Short(row)};
  return true;
}

void WindowsConsole::Write(std::u16string_view text) {
  if (scrolledOut_) return;
  const std::wstring shown = ShownText(text);
  // Room first: a write that ran past the last row would scroll the buffer by itself.
  MakeRoomFor(cursor_.Y + RowsAdvanced(shown, cursor_.X, width_));
  lowest_ = std::max(lowest_, cursor_.Y + offset_);
  std::wstring_view rest = shown;
  while (!rest.empty()) {
    size_t piece = std::min(rest.size(), kWritePiece);
    // Never between the halves of a surrogate pair.
    if (piece < rest.size() && rest[piece - 1] >= 0xD800 && rest[piece - 1] <= 0xDBFF) --piece;
    DWORD written = 0;
    if (!WriteConsoleW(out_, rest.data(), static_cast<DWORD>(piece), &written, nullptr)) break;
    rest.remove_prefix(piece);
  }
  COORD after;
  if (CursorAfter(shown, after)) {
    cursor_ = after;
  } else {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (Info(info)) cursor_ = info.dwCursorPosition;
  }
  lowest_ = std::max(lowest_, cursor_.Y + offset_);
  KeepNoteRow();
}

void WindowsConsole::Scroll(Rect source, Cell destination, char16_t fill, Attribute fillAttribute) {
  const int64_t dx = int64_t{destination.column} - source.left;
  const int64_t dy = int64_t{destination.row} - source.top;
  const bool movesWritten = source.top <= lowest_;
  if (dy > 0 && dy < kMaxBufferRows && movesWritten) {
    // What moves down stays in the buffer: the lowest written row gets a row to go to.
    MakeRoomFor(lowest_ - offset_ + static_cast<int32_t>(dy));
  }
  const int64_t left = std::max<int64_t>(source.left, 0);
  const int64_t right = std::min<int64_t>(source.right, width_ - 1);
  const int64_t top = std::max<int64_t>(int64_t{source.top} - offset_, 0);
  // Clipped to the buffer (Wine refuses a source that reaches past it), and rows below the
  // lowest written one are blank: moving them would change nothing.
  const int64_t bottom = std::min<int64_t>(
      {int64_t{source.bottom} - offset_, height_ - 1, std::max<int64_t>(lowest_ - offset_, top)});
  if (left > right || top > bottom) return;
  const int64_t toColumn = left + dx;
  const int64_t toRow = top + dy;
  if (toColumn < -kMaxBufferRows || toColumn > kMaxBufferRows || toRow < -kMaxBufferRows ||
      toRow > kMaxBufferRows) {
    return;
  }
  const SMALL_RECT rect{static_cast<SHORT>(left), static_cast<SHORT>(top),
                        static_cast<SHORT>(right), static_cast<SHORT>(bottom)};
  CHAR_INFO cell{};
  cell.Char.UnicodeChar = static_cast<wchar_t>(fill);
  cell.Attributes = fillAttribute;
  ScrollConsoleScreenBufferW(out_, &rect, nullptr,
                             COORD{static_cast<SHORT>(toColumn), static_cast<SHORT>(toRow)}, &cell);
  if (dy > 0 && movesWritten) {
    lowest_ = static_cast<int32_t>(std::min<int64_t>(lowest_ + dy, offset_ + height_ - 1));
    KeepNoteRow();
  }
}

void WindowsConsole::Settle(int32_t row) { settled_ = std::max(settled_, row); }

bool WindowsConsole::SetHeight(int32_t rows) {
  if (!SetConsoleScreenBufferSize(out_, COORD{static_cast<SHORT>(width_), Short(rows)})) {
    return false;
  }
  height_ = rows;
  return true;
}

void WindowsConsole::ReserveRows(int32_t rows) {
  const int32_t want = std::min(rows, kMaxBufferRows);
  if (want > height_) SetHeight(want);
}

void WindowsConsole::MakeRoomFor(int32_t physical) {
  if (physical < height_) return;
  if (height_ < kMaxBufferRows) {
    // Grown in steps, not a row at a time: each growth copies the whole buffer.
    const int32_t step = std::max(physical + 1, height_ + height_ / 2);
    if (SetHeight(std::min(step, kMaxBufferRows)) && physical < height_) return;
  }
  const int32_t needed = physical - height_ + 1;
  const int32_t settledHere = std::clamp(settled_ - offset_, 0, height_);
  ScrollOut(std::clamp(std::max(needed, std::min(settledHere, height_ / 4)), 1, height_));
}

void WindowsConsole::ScrollOut(int32_t rows) {
  const SMALL_RECT rest{0, Short(rows), static_cast<SHORT>(width_ - 1), Short(height_ - 1)};
  CHAR_INFO blank{};
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = savedAttributes_;
  if (rows < height_) ScrollConsoleScreenBufferW(out_, &rest, nullptr, COORD{0, 0}, &blank);
  offset_ += rows;
  // The cursor stays on its line, which has moved up with the rest.
  cursor_.Y = Short(std::max<int32_t>(cursor_.Y - rows, 0));
  PlaceCursor();
  KeepNoteRow();
}

void WindowsConsole::KeepNoteRow() const {
  console_restore::NoteBelow(Short(std::min(lowest_ - offset_, height_ - 1)));
}

void WindowsConsole::SetInterruptNote(std::u16string_view text) {
  console_restore::SetConsoleNote(ShownText(text));
}

void WindowsConsole::Bell() {
  DWORD written = 0;
  WriteConsoleW(out_, L"\a", 1, &written, nullptr);
}

void WindowsConsole::Finish() {
  // The row below the last one that shows anything (the cursor's own row counts if it is
  // further down and not blank).
  const Cell cursor = CursorPosition();
  int32_t end = std::max(lowest_, cursor.row);
  std::vector<wchar_t> row(static_cast<size_t>(width_));
  for (; end >= offset_; --end) {
    DWORD read = 0;
    const COORD at{0, Short(end - offset_)};
    if (!ReadConsoleOutputCharacterW(out_, row.data(), static_cast<DWORD>(row.size()), at, &read)) {
      break;
    }
    if (std::any_of(row.begin(), row.begin() + read, [](wchar_t c) { return c != L' '; })) break;
  }
  SetCursorPosition({0, end + 1});
}

void WindowsConsole::WaitForKey() {
  if (in_ == INVALID_HANDLE_VALUE || in_ == nullptr) return;
  FlushConsoleInputBuffer(in_);
  for (;;) {
    // Waiting on the handle, not polling the event count: Wine counts no event until then.
    if (WaitForSingleObject(in_, INFINITE) != WAIT_OBJECT_0) return;
    INPUT_RECORD records[16];
    DWORD count = 0;
    if (!ReadConsoleInputW(in_, records, 16, &count)) return;
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType != KEY_EVENT || !records[i].Event.KeyEvent.bKeyDown) continue;
      switch (records[i].Event.KeyEvent.wVirtualKeyCode) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL: continue;
        default: return;
      }
    }
  }
}
