// Runs under ConsoleLauncher: the test has a hidden console of its own (CONOUT$, CONIN$) while its
// standard output is the launcher's pipe, so the screen buffer holds exactly what the test drew.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Bits 1, 2 and 4 together make 7, grey on black; kBanner adds up to 0x1A and kProblem to 0x0C, so
// a cell's value tells which of the three drew it.
constexpr WORD kPlain = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
constexpr WORD kBanner = FOREGROUND_GREEN | FOREGROUND_INTENSITY | BACKGROUND_BLUE;
constexpr WORD kProblem = FOREGROUND_RED | FOREGROUND_INTENSITY;

class ConsoleReadBack : public ::testing::Test {
 protected:
  // Each test starts from the same blank grey buffer with the cursor at 0,0. All tests of the
  // process draw into one console, so without this a test would read back what the one before it
  // left.
  void SetUp() override {
    out_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(out_, INVALID_HANDLE_VALUE) << "no console: run this test through ConsoleLauncher";
    ASSERT_TRUE(SetConsoleScreenBufferSize(out_, COORD{80, 200}));
    CHAR_INFO blank{};
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = kPlain;
    std::vector<CHAR_INFO> cells(80 * 200, blank);
    // The rectangle's right and bottom edges are inclusive: 0..79 by 0..199 covers the 80 x 200
    // cells.
    SMALL_RECT all{0, 0, 79, 199};
    ASSERT_TRUE(WriteConsoleOutputW(out_, cells.data(), COORD{80, 200}, COORD{0, 0}, &all));
    ASSERT_TRUE(SetConsoleCursorPosition(out_, COORD{0, 0}));
  }
  // Also runs when an assertion stopped SetUp, hence the test for a handle that never opened.
  void TearDown() override {
    if (out_ != INVALID_HANDLE_VALUE) CloseHandle(out_);
  }

  // Writes at the cursor and leaves it after the text, so successive calls join up. A failed
  // ASSERT here leaves only this helper; the calling test goes on.
  void Write(const std::wstring& text, WORD attributes) {
    ASSERT_TRUE(SetConsoleTextAttribute(out_, attributes));
    DWORD written = 0;
    ASSERT_TRUE(
        WriteConsoleW(out_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
    ASSERT_EQ(written, text.size());
  }
  // Takes the row first, while COORD wants the column first. The text is cut to the cells really
  // read, so a short read shows as a mismatch.
  std::wstring Chars(SHORT row, SHORT column, DWORD count) {
    std::wstring text(count, L'\0');
    DWORD read = 0;
    EXPECT_TRUE(ReadConsoleOutputCharacterW(out_, text.data(), count, COORD{column, row}, &read));
    text.resize(read);
    return text;
  }
  std::vector<WORD> Attributes(SHORT row, SHORT column, DWORD count) {
    std::vector<WORD> attributes(count);
    DWORD read = 0;
    EXPECT_TRUE(
        ReadConsoleOutputAttribute(out_, attributes.data(), count, COORD{column, row}, &read));
    attributes.resize(read);
    return attributes;
  }

  HANDLE out_ = INVALID_HANDLE_VALUE;
};

TEST_F(ConsoleReadBack, ReportGoesToThePipeNotToTheBuffer) {
  DWORD mode = 0;
  EXPECT_EQ(GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)), static_cast<DWORD>(FILE_TYPE_PIPE));
  // GetConsoleMode succeeds only on a console handle, so its failure shows that standard output is
  // none.
  EXPECT_FALSE(GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode));
  EXPECT_TRUE(GetConsoleMode(out_, &mode));
}

TEST_F(ConsoleReadBack, TextAndColoursPerCell) {
  Write(L"Quillbrook \u00e9\u03bb", kBanner);
  Write(L" plain\r\nnext", kPlain);
  EXPECT_EQ(Chars(0, 0, 19), L"Quillbrook \u00e9\u03bb plain");
  EXPECT_EQ(Chars(1, 0, 5), L"next ");
  // The banner text takes 13 cells (10 letters, a space, two accented or Greek letters), columns
  // 0..12. " plain" fills 13..18, and column 19 still has the grey of SetUp.
  const std::vector<WORD> attributes = Attributes(0, 0, 20);
  ASSERT_EQ(attributes.size(), 20u);
  for (size_t i = 0; i < attributes.size(); ++i) {
    EXPECT_EQ(attributes[i], i < 13 ? kBanner : kPlain) << "column " << i;
  }
  CONSOLE_SCREEN_BUFFER_INFO info;
  ASSERT_TRUE(GetConsoleScreenBufferInfo(out_, &info));
  EXPECT_EQ(info.dwCursorPosition.X, 4);
  EXPECT_EQ(info.dwCursorPosition.Y, 1);
}

TEST_F(ConsoleReadBack, ScrollingInsertsARowUnderALine) {
  Write(L"file one\r\nfile two\r\nfile three", kPlain);
  // Rows 1..2 move down by one; the freed row takes the fill's character and colour.
  SMALL_RECT moved{0, 1, 79, 2};
  CHAR_INFO fill{};
  fill.Char.UnicodeChar = L' ';
  fill.Attributes = kProblem;
  // With no clip rectangle the whole buffer may change: rows 1..2 land on 2..3, overwriting the
  // blank row 3, and row 1 is left to the fill.
  ASSERT_TRUE(ScrollConsoleScreenBufferW(out_, &moved, nullptr, COORD{0, 2}, &fill));
  ASSERT_TRUE(SetConsoleCursorPosition(out_, COORD{3, 1}));
  Write(L"CRC error", kProblem);
  EXPECT_EQ(Chars(0, 0, 8), L"file one");
  EXPECT_EQ(Chars(1, 0, 13), L"   CRC error ");
  EXPECT_EQ(Chars(2, 0, 8), L"file two");
  EXPECT_EQ(Chars(3, 0, 10), L"file three");
  // Column 0 lies left of the text written from column 3, so its colour can come only from the
  // fill.
  EXPECT_EQ(Attributes(1, 0, 1)[0], kProblem);
  EXPECT_EQ(Attributes(2, 0, 1)[0], kPlain);
}

// The text starts on row 198 and needs three rows, but 199 is the last. The second line break
// pushes everything up by one, so the lines end on 197, 198 and 199.
TEST_F(ConsoleReadBack, WritingPastTheLastRowScrollsTheBuffer) {
  ASSERT_TRUE(SetConsoleCursorPosition(out_, COORD{0, 198}));
  Write(L"second last\r\nlast\r\nbeyond", kPlain);
  EXPECT_EQ(Chars(197, 0, 11), L"second last");
  EXPECT_EQ(Chars(198, 0, 4), L"last");
  EXPECT_EQ(Chars(199, 0, 6), L"beyond");
}

TEST_F(ConsoleReadBack, TitleNeedsAndHasAConsole) {
  ASSERT_TRUE(SetConsoleTitleW(L"Quillbrook \u00e9"));
  wchar_t title[32] = {};
  ASSERT_GT(GetConsoleTitleW(title, 32), 0u);
  EXPECT_STREQ(title, L"Quillbrook \u00e9");
}

}  // namespace
