#pragma once
// The test's own console screen buffer, read back cell by cell: the oracle of the console tests.
// The test runs under ConsoleLauncher, so its console is a hidden one of its own (its standard
// handles are the launcher's pipe): CONOUT$ and CONIN$ reach it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/WinApi.h"

namespace wintest {

class ConsoleBuffer {
 public:
  /// Opens the console, makes its buffer `width` x `rows`, blank in grey, the cursor at 0,0.
  explicit ConsoleBuffer(SHORT width = 80, SHORT rows = 200) {
    out_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
    in_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(out_, INVALID_HANDLE_VALUE) << "no console: run through ConsoleLauncher";
    if (out_ == INVALID_HANDLE_VALUE) return;
    SetConsoleScreenBufferSize(out_, COORD{width, rows});
    CONSOLE_SCREEN_BUFFER_INFO info;
    GetConsoleScreenBufferInfo(out_, &info);
    EXPECT_EQ(info.dwSize.X, width);
    EXPECT_EQ(info.dwSize.Y, rows);
    DWORD done = 0;
    FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(width) * rows, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(out_, 7, static_cast<DWORD>(width) * rows, COORD{0, 0}, &done);
    SetConsoleTextAttribute(out_, 7);
    SetConsoleCursorPosition(out_, COORD{0, 0});
    CONSOLE_CURSOR_INFO cursor{25, TRUE};
    SetConsoleCursorInfo(out_, &cursor);
    FlushConsoleInputBuffer(in_);
  }
  ~ConsoleBuffer() {
    if (out_ != INVALID_HANDLE_VALUE) CloseHandle(out_);
    if (in_ != INVALID_HANDLE_VALUE) CloseHandle(in_);
  }
  ConsoleBuffer(const ConsoleBuffer&) = delete;
  ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

  HANDLE Out() const { return out_; }
  HANDLE In() const { return in_; }

  /// The buffer's row `row`, trailing blanks removed.
  std::wstring Row(SHORT row) const {
    std::wstring text(static_cast<size_t>(Info().dwSize.X), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(out_, text.data(), static_cast<DWORD>(text.size()), COORD{0, row},
                                &read);
    text.resize(read);
    while (!text.empty() && text.back() == L' ') text.pop_back();
    return text;
  }

  /// The attributes of `count` cells from `column` on row `row`.
  std::vector<WORD> Attributes(SHORT row, SHORT column, DWORD count) const {
    std::vector<WORD> attributes(count);
    DWORD read = 0;
    ReadConsoleOutputAttribute(out_, attributes.data(), count, COORD{column, row}, &read);
    attributes.resize(read);
    return attributes;
  }
  WORD AttributeAt(SHORT row, SHORT column) const {
    const std::vector<WORD> one = Attributes(row, column, 1);
    return one.empty() ? 0xFFFF : one[0];
  }

  CONSOLE_SCREEN_BUFFER_INFO Info() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out_, &info);
    return info;
  }

  /// Puts a key press (down, then up) into the console's input, as a keyboard would.
  void PressKey(WORD virtualKey, wchar_t character, bool down = true) const {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    DWORD written = 0;
    WriteConsoleInputW(in_, &record, 1, &written);
  }
  DWORD PendingInput() const {
    DWORD count = 0;
    GetNumberOfConsoleInputEvents(in_, &count);
    return count;
  }

 private:
  HANDLE out_ = INVALID_HANDLE_VALUE;
  HANDLE in_ = INVALID_HANDLE_VALUE;
};

}  // namespace wintest
