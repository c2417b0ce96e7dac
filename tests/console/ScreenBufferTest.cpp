/*
 * Drives ScreenBuffer with text, cursor moves and scrolls, then compares the rows, the cursor or
 * single cells with literal expectations. AllRows joins RowText of the rows still held into one
 * string, so a whole buffer can be checked in one comparison. Trailing spaces are trimmed from
 * that text, so padding shows only where something follows it. Tests that must tell blank from
 * filled cells look at row sizes or scroll with a visible fill character.
 */
#include "console/ScreenBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Row text with wide right halves shown as '~' so that cell positions are visible.
std::u16string RowText(const ScreenBuffer& buffer, int32_t row) {
  std::u16string text;
  for (const ScreenCell& cell : buffer.Row(row)) text += cell.wideTail ? u"~" : cell.Text();
  while (!text.empty() && text.back() == u' ') text.pop_back();
  return text;
}

// Every row is closed by '|', so u"ab||" means that row 0 holds "ab" and that row 1 exists but is
// empty.
std::u16string AllRows(const ScreenBuffer& buffer) {
  std::u16string all;
  // Starts at FirstRow(), not 0: after DropRowsAbove(2) the text begins with row 2.
  for (int32_t row = buffer.FirstRow(); row < buffer.EndRow(); ++row) {
    all += RowText(buffer, row);
    all += u'|';
  }
  return all;
}

TEST(ScreenBufferTest, WriteFollowsConsoleRules) {
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string rows;  // each row then '|'
    Cell cursor;
  };
  const Case cases[] = {
      {"plain", u"abc", u"abc|", {3, 0}},
      {"newline", u"ab\ncd", u"ab|cd|", {2, 1}},
      {"newline at end opens the row", u"ab\n", u"ab||", {0, 1}},
      {"backspace overwrites", u"abc\b\bX", u"aXc|", {2, 0}},
      {"backspace stops at column 0", u"\b\b\bX", u"X|", {1, 0}},
      {"backspace stays on its row",
       u"abcdefghijklmnopqrst\bX",
       u"abcdefghijklmnopqrst|X|",
       {1, 1}},
      {"tab to multiple of 8", u"a\tb", u"a       b|", {9, 0}},
      {"tab from a multiple of 8", u"12345678\tx", u"12345678        x|", {17, 0}},
      {"tab past the width wraps", u"abcdefghijklmnopqrs\tx", u"abcdefghijklmnopqrs|x|", {1, 1}},
      {"wrap is immediate at the width",
       u"abcdefghijklmnopqrst",
       u"abcdefghijklmnopqrst||",
       {0, 1}},
      {"full row then newline leaves a blank row",
       u"abcdefghijklmnopqrst\nx",
       u"abcdefghijklmnopqrst||x|",
       {1, 2}},
      {"wide character takes two cells", u"a\u4E2Db", u"a\u4E2D~b|", {4, 0}},
      {"wide character never straddles",
       u"abcdefghijklmnopqrs\u4E2D",
       u"abcdefghijklmnopqrs|\u4E2D~|",
       {2, 1}},
      {"wide emoji takes two cells", u"a\U0001F3B5b", u"a\U0001F3B5~b|", {4, 0}},
      {"narrow character outside the BMP takes one", u"a\U0001D11Eb", u"a\U0001D11Eb|", {3, 0}},
      {"a cluster takes one cell", u"e\u0301e\u0301", u"e\u0301e\u0301|", {2, 0}},
      {"lone surrogate takes one cell",
       u"a\xDC80"
       u"b",
       u"a\xDC80"
       u"b|",
       {3, 0}},
      {"controls other than \\n \\b \\t are cells", u"a\x1b[\r\a", u"a\x1b[\r\a|", {5, 0}},
  };
  for (const Case& c : cases) {
    // The cases count on width 20. The letters a to t fill a row exactly, so the cursor is already
    // at {0, 1} when the next character comes. A tab after 19 letters would go from column 19 to
    // 24, past the width, so the x lands in column 0 of the next row.
    ScreenBuffer buffer(20);
    buffer.Write(c.text);
    EXPECT_EQ(AllRows(buffer), c.rows) << c.name;
    EXPECT_EQ(buffer.Cursor(), c.cursor) << c.name;
  }
}

TEST(ScreenBufferTest, RowsKeepTheWidthTheyWereLaidOutAt) {
  ScreenBuffer buffer(10);
  // The newline also opens row 2, which stays empty and so can still change width below.
  buffer.Write(u"0123456789abc\n");  // row 0 full at 10, row 1 "abc"
  const Cell remembered{8, 1};
  buffer.SetWidth(6);
  EXPECT_EQ(buffer.RowWidth(0), 10);
  EXPECT_EQ(buffer.RowWidth(2), 6) << "a row with nothing in it takes the new width";
  // A remembered cell beyond the new width is still reachable and writable.
  buffer.SetCursor(remembered);
  EXPECT_EQ(buffer.Cursor(), remembered);
  // Row 1 is still 10 wide: "abc" takes columns 0 to 2, blanks pad 3 to 7, and X and Y take 8 and
  // 9.
  buffer.Write(u"XY");
  EXPECT_EQ(AllRows(buffer), u"0123456789|abc     XY||");
  // New rows wrap at the new width.
  buffer.SetCursor({0, 2});
  buffer.Write(u"ABCDEFGH");
  EXPECT_EQ(AllRows(buffer), u"0123456789|abc     XY|ABCDEF|GH|");
  // Widening: rows laid out narrow stay narrow, new ones take the new width.
  buffer.SetWidth(12);
  EXPECT_EQ(buffer.RowWidth(2), 6);
  // Row 4 does not exist yet, so it is laid out at 12. The twelve characters fill it and the wrap
  // opens row 5.
  buffer.SetCursor({0, 4});
  buffer.Write(u"0123456789ab");
  EXPECT_EQ(AllRows(buffer), u"0123456789|abc     XY|ABCDEF|GH|0123456789ab||");
  // Rows moved by a scroll keep their widths.
  buffer.Scroll(Rect{0, 2, INT32_MAX, INT32_MAX}, Cell{0, 3}, u' ', 0);
  // Everything from row 2 on moved down by one: the row of width 6 is now row 3, and the row of
  // width 12 went from 4 to 5.
  EXPECT_EQ(buffer.RowWidth(3), 6);
  EXPECT_EQ(buffer.RowWidth(5), 12);
}

TEST(ScreenBufferTest, WriteUsesCurrentAttribute) {
  ScreenBuffer buffer(20);
  buffer.SetAttribute(12);
  buffer.Write(u"R");
  buffer.SetAttribute(3);
  buffer.Write(u"C");
  // A row holds just the cells written to it, not the full 20. The assertion is fatal because the
  // next lines index the row.
  ASSERT_EQ(buffer.Row(0).size(), 2u);
  EXPECT_EQ(buffer.Row(0)[0].attribute, 12);
  EXPECT_EQ(buffer.Row(0)[1].attribute, 3);
}

TEST(ScreenBufferTest, SetCursorClampsAndWritingThereOverwrites) {
  ScreenBuffer buffer(10);
  buffer.Write(u"0123456789abc");
  buffer.SetCursor({4, 0});
  buffer.Write(u"XY");
  // Column 50 is cut to the last column, 9, and row -3 is raised to 0.
  buffer.SetCursor({50, -3});
  EXPECT_EQ(buffer.Cursor(), (Cell{9, 0}));
  EXPECT_EQ(AllRows(buffer), u"0123XY6789|abc|");
}

TEST(ScreenBufferTest, LineInsertionScrollMovesRowsDownAndKeepsTheLastRow) {
  ScreenBuffer buffer(10);
  buffer.Write(u"r0\nr1\nr2\nr3");
  buffer.SetAttribute(7);
  const Cell cursor = buffer.Cursor();
  // INT32_MAX for right and bottom means "to the end". The last row, r3, moves to a row 4 that did
  // not exist before, so nothing is lost.
  buffer.Scroll(Rect{0, 1, INT32_MAX, INT32_MAX}, Cell{0, 2}, u' ', 0);
  EXPECT_EQ(AllRows(buffer), u"r0||r1|r2|r3|");
  EXPECT_EQ(buffer.Cursor(), cursor);
  EXPECT_TRUE(buffer.Row(1).empty());  // space in attribute 0 is the blank cell
}

TEST(ScreenBufferTest, ScrollOfARectangleFillsOnlyUncoveredCells) {
  struct Case {
    const char* name;
    // Left, top, right, bottom, both ends included: {0, 0, 3, 0} is the four cells "abcd".
    Rect source;
    Cell destination;
    std::u16string rows;
  };
  // Start: "abcdef" / "ghijkl" / "mnopqr".
  const Case cases[] = {
      {"right by two", {0, 0, 3, 0}, {2, 0}, u"..abcd|ghijkl|mnopqr|"},
      {"left by one, clipped at column 0", {0, 1, 2, 1}, {-1, 1}, u"abcdef|hi.jkl|mnopqr|"},
      {"down overlapping", {1, 0, 2, 1}, {1, 1}, u"a..def|gbcjkl|mhipqr|"},
      {"up into the first row", {0, 1, 5, 2}, {0, 0}, u"ghijkl|mnopqr|......|"},
      {"source outside the buffer does nothing", {0, 9, 5, 12}, {0, 0}, u"abcdef|ghijkl|mnopqr|"},
      {"destination past the right edge is cut", {0, 2, 5, 2}, {4, 2}, u"abcdef|ghijkl|....mn|"},
  };
  for (const Case& c : cases) {
    ScreenBuffer buffer(6);
    buffer.Write(u"abcdefghijklmnopqr");
    // In "down overlapping", "bc" and "hi" move down one row. Only the old place of "bc" is left
    // uncovered and filled; that of "hi" now holds "bc".
    buffer.Scroll(c.source, c.destination, u'.', 5);
    std::u16string rows;
    // Reads three rows instead of calling AllRows, because the 18th letter fills row 2 and the
    // wrap may open another.
    for (int32_t r = 0; r < 3; ++r) rows += RowText(buffer, r) + u"|";
    EXPECT_EQ(rows, c.rows) << c.name;
  }
}

TEST(ScreenBufferTest, DroppedRowsAreGoneAndNeverWritten) {
  ScreenBuffer buffer(10);
  buffer.Write(u"a\nb\nc\nd");
  buffer.DropRowsAbove(2);
  EXPECT_EQ(buffer.FirstRow(), 2);
  EXPECT_TRUE(buffer.Row(1).empty());
  EXPECT_EQ(RowText(buffer, 2), u"c");
  buffer.SetCursor({0, 0});
  // The cursor may stand on a dropped row: both "zz" are discarded, yet their newlines still
  // count, so X lands on row 2.
  buffer.Write(u"zz\nzz\nX");
  EXPECT_EQ(RowText(buffer, 2), u"X");
  // A scroll from a dropped row only moves what is still held.
  buffer.Scroll(Rect{0, 0, 9, 3}, Cell{0, 1}, u' ', 0);
  EXPECT_EQ(AllRows(buffer), u"|X|d|");
}

TEST(ScreenBufferTest, RowNumbersGoFarPast16Bits) {
  ScreenBuffer buffer(16);
  for (int i = 0; i < 70000; ++i) {
    buffer.Write(u"line\n");
    // The last drop comes at i = 69000 and keeps rows from 69001 on, so row 69999 can still be
    // rewritten below.
    if (i % 1000 == 0) buffer.DropRowsAbove(buffer.Cursor().row);
  }
  EXPECT_EQ(buffer.Cursor().row, 70000);
  buffer.SetCursor({0, 69999});
  buffer.Write(u"last");
  EXPECT_EQ(RowText(buffer, 69999), u"last");
}

}  // namespace
