// The display's console on a real Windows console buffer, read back cell by cell.
#include "platform/windows/WindowsConsole.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "windows/ConsoleBuffer.h"

namespace {

using wintest::ConsoleBuffer;

class WindowsConsoleTest : public testing::Test {
 protected:
  // The console keeps the cursor itself rather than asking after every write: it must be where
  // the console says it is.
  void ExpectCursorInStep(const WindowsConsole& console) {
    const COORD real = buffer.Info().dwCursorPosition;
    EXPECT_EQ(console.CursorPosition(), (Cell{real.X, real.Y + console.FirstBufferRow()}));
  }

  ConsoleBuffer buffer{80, 150};
};

TEST_F(WindowsConsoleTest, TextInColoursFromTheCursor) {
  WindowsConsole console(buffer.Out(), buffer.In(), false);
  EXPECT_EQ(console.Width(), 80);
  console.SetCursorPosition({4, 2});
  console.SetTextAttribute(11);
  console.Write(u"Quill");
  console.SetTextAttribute(13);
  console.Write(u"brook\u00e9\u03a9\nnext");
  EXPECT_EQ(console.TextAttribute(), 13);
  EXPECT_EQ(buffer.Row(2), L"    Quillbrook\u00e9\u03a9");
  EXPECT_EQ(buffer.Row(3), L"next");
  EXPECT_EQ(buffer.Attributes(2, 4, 5), std::vector<WORD>(5, 11));
  EXPECT_EQ(buffer.Attributes(2, 9, 7), std::vector<WORD>(7, 13));
  EXPECT_EQ(console.CursorPosition(), (Cell{4, 3}));
  ExpectCursorInStep(console);
}

TEST_F(WindowsConsoleTest, ControlsAndLoneSurrogatesAreShownSafely) {
  WindowsConsole console(buffer.Out(), buffer.In(), false);
  // A name may carry any unit: only line feed, backspace and tab act.
  console.Write(
      u"a\x1b[2Jb\x07"
      u"c\xD800"
      u"d\u202Ee\r");
  EXPECT_EQ(buffer.Row(0), L"a?[2Jb?c\uFFFDd?e?");
  ExpectCursorInStep(console);
  console.SetCursorPosition({0, 1});
  console.Write(u"ab\tX\bY");
  EXPECT_EQ(buffer.Row(1), L"ab      Y");
  EXPECT_EQ(console.CursorPosition(), (Cell{9, 1}));
  ExpectCursorInStep(console);
}

TEST_F(WindowsConsoleTest, WrapsAtTheWidth) {
  WindowsConsole console(buffer.Out(), buffer.In(), false);
  console.Write(std::u16string(85, u'x'));
  EXPECT_EQ(buffer.Row(0), std::wstring(80, L'x'));
  EXPECT_EQ(buffer.Row(1), L"xxxxx");
  EXPECT_EQ(console.CursorPosition(), (Cell{5, 1}));
  ExpectCursorInStep(console);
  console.SetCursorPosition({0, 3});
  console.Write(std::u16string(80, u'y'));  // the last column filled: the next row at once
  EXPECT_EQ(console.CursorPosition(), (Cell{0, 4}));
  ExpectCursorInStep(console);
  console.Write(u"\u00e9\u6f22\U0001F3B5x");  // the console counts these cells itself
  ExpectCursorInStep(console);
}

TEST_F(WindowsConsoleTest, ScrollInsertsARowUnderALineWithTheFill) {
  WindowsConsole console(buffer.Out(), buffer.In(), false);
  console.Write(u"file one\nfile two\nfile three\n");
  // The source reaches far past the buffer, as InsertConsoleLine asks: it is clipped.
  console.Scroll(Rect{0, 1, INT32_MAX, INT32_MAX}, Cell{0, 2}, u' ', 0);
  EXPECT_EQ(buffer.Row(0), L"file one");
  EXPECT_EQ(buffer.Row(1), L"");
  EXPECT_EQ(buffer.AttributeAt(1, 0), 0);
  EXPECT_EQ(buffer.Row(2), L"file two");
  EXPECT_EQ(buffer.Row(3), L"file three");
  console.SetCursorPosition({0, 1});
  console.SetTextAttribute(12);
  console.Write(u"\t\tproblem\n");
  EXPECT_EQ(buffer.Row(1), L"                problem");
  EXPECT_EQ(buffer.AttributeAt(1, 16), 12);
}

TEST_F(WindowsConsoleTest, RowsPastTheBufferGrowIt) {
  WindowsConsole console(buffer.Out(), buffer.In(), false);
  console.SetCursorPosition({0, 149});
  console.Write(u"last\nbeyond\n");
  EXPECT_EQ(console.FirstBufferRow(), 0);  // grown, nothing scrolled out
  EXPECT_GT(console.BufferRows(), 150);
  EXPECT_EQ(buffer.Row(149), L"last");
  EXPECT_EQ(buffer.Row(150), L"beyond");
  EXPECT_EQ(console.CursorPosition(), (Cell{0, 151}));
  ExpectCursorInStep(console);
}

TEST_F(WindowsConsoleTest, ARowScrolledOutOfAFullBufferTakesNoWrites) {
  WindowsConsole console(buffer.Out(), buffer.In(), false);
  console.Write(u"slow file\n");  // its line stays live while the others go by
  for (int i = 0; i < 32767; ++i) console.Write(u"short file\n");
  ASSERT_GT(console.FirstBufferRow(), 0);
  const std::wstring top = buffer.Row(0);
  const int32_t cursorRow = console.CursorPosition().row - console.FirstBufferRow();
  ASSERT_EQ(buffer.Row(cursorRow), L"");
  console.SetCursorPosition({12, 0});
  console.Write(u"OK");
  EXPECT_EQ(buffer.Row(0), top);          // not over the line now at the top,
  EXPECT_EQ(buffer.Row(cursorRow), L"");  // nor where the cursor was
  EXPECT_EQ(console.CursorPosition(), (Cell{12, 0}));
  const int32_t last = console.FirstBufferRow() + 32766;
  console.SetCursorPosition({0, last});  // a visible row is written again
  console.Write(u"next");
  EXPECT_EQ(buffer.Row(32766), L"next");
  ExpectCursorInStep(console);
}

TEST_F(WindowsConsoleTest, ReserveRowsMakesTheBufferTallWithinItsLimit) {
  WindowsConsole console(buffer.Out(), buffer.In(), false);
  console.ReserveRows(100);  // never shorter
  EXPECT_EQ(buffer.Info().dwSize.Y, 150);
  console.ReserveRows(3 * 400);
  EXPECT_EQ(buffer.Info().dwSize.Y, 1200);
  console.ReserveRows(3 * 20000);
  EXPECT_EQ(buffer.Info().dwSize.Y, 32767);
  EXPECT_EQ(buffer.Info().dwSize.X, 80);
}

TEST_F(WindowsConsoleTest, TitleCursorAndColourAreTheConsolesAndComeBack) {
  SetConsoleTextAttribute(buffer.Out(), 0x1E);
  {
    WindowsConsole console(buffer.Out(), buffer.In(), false);
    console.SetTitle(u"Quillbrook\x1b]0;x");
    wchar_t title[64] = {};
    ASSERT_GT(GetConsoleTitleW(title, 64), 0u);
    EXPECT_STREQ(title, L"Quillbrook?]0;x");
    console.SetCursorVisible(false);
    CONSOLE_CURSOR_INFO cursor{};
    GetConsoleCursorInfo(buffer.Out(), &cursor);
    EXPECT_FALSE(cursor.bVisible);
    console.SetTextAttribute(12);
  }
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleCursorInfo(buffer.Out(), &cursor);
  EXPECT_TRUE(cursor.bVisible);
  EXPECT_EQ(buffer.Info().wAttributes, 0x1E);
}

TEST_F(WindowsConsoleTest, FinishLeavesTheCursorBelowTheLastLine) {
  WindowsConsole console(buffer.Out(), buffer.In(), false);
  console.Write(u"one\ntwo\nthree\n\n\n");
  console.SetCursorPosition({2, 0});
  console.Finish();
  EXPECT_EQ(console.CursorPosition(), (Cell{0, 3}));
}

TEST_F(WindowsConsoleTest, KeyPromptTakesAKeyPressedWhileItWaits) {
  WindowsConsole console(buffer.Out(), buffer.In(), true);
  EXPECT_TRUE(console.CanWaitForKey());
  buffer.PressKey('A', L'a');  // typed before the prompt: does not count
  auto waited = std::async(std::launch::async, [&console] { console.WaitForKey(); });
  // Should the wait miss every key, more keys end it, so that a failure cannot hang the test.
  struct Unblock {
    const ConsoleBuffer& buffer;
    std::future<void>& waited;
    ~Unblock() {
      for (int i = 0;
           i < 100 && waited.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready;
           ++i) {
        buffer.PressKey(VK_SPACE, L' ');
      }
    }
  } unblock{buffer, waited};
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(waited.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  buffer.PressKey(VK_SHIFT, 0);       // a modifier alone
  buffer.PressKey('Q', L'q', false);  // a key released
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(waited.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  buffer.PressKey(VK_SPACE, L' ');
  ASSERT_EQ(waited.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(buffer.PendingInput(), 0u);  // the key was taken, not left for the shell
}

}  // namespace
