/*
 * Checks how UTF-16 text becomes screen cells and how those cells become output again. A
 * ScreenBuffer groups the text into clusters of one or two cells, ShowRow turns a row into
 * ShownCells, and their joined text is compared as UTF-8. The buffer keeps its cursor and
 * attribute between writes, so the tests set an attribute first: with attribute 0 the text would
 * show as blanks.
 */
#include "console/ConsoleText.h"

#include <gtest/gtest.h>

#include "console/PlainConsole.h"
#include "console/StringSink.h"
#include "platform/Utf.h"

namespace {

// The second cell of a wide cluster has to carry empty text here, or the joined row would not
// equal the name.
std::string Joined(const std::vector<ShownCell>& cells) {
  std::string out;
  for (const auto& c : cells) out += c.text;
  return out;
}

// Names as people write them: each cluster is one cell (two when it is wide), a terminal gets
// exactly one column per cell, and the plain writer gets the name's own text.
TEST(ConsoleTextTest, NamesAreClustersOnTheTerminalAndExactInPlainText) {
  struct Case {
    const char* what;
    std::u16string name;
    int32_t cells;
    std::string terminal;  // empty: the name's own UTF-8
    std::string plain;     // empty: the name's own UTF-8
  };
  // A mark with nothing to join takes a cell of its own, and on the terminal a space carries it.
  // Each replaced character also keeps one cell: a, four controls and b make 6.
  const Case cases[] = {
      {"ascii", u"ab c", 4, "", ""},
      {"combining acute", u"Cafe\u0301", 4, "", ""},
      {"decomposed e e e", u"e\u0301 e\u0301 e\u0301", 5, "", ""},
      {"CJK", u"\u4E2D\u6587", 4, "", ""},
      {"flag", u"\U0001F1E9\U0001F1EA", 2, "", ""},
      {"ZWJ family", u"\U0001F468\u200D\U0001F469\u200D\U0001F467", 2, "", ""},
      {"emoji presentation", u"\u2764\uFE0F", 2, "", ""},
      {"skin tone", u"\U0001F44D\U0001F3FD", 2, "", ""},
      {"keycap", u"1\uFE0F\u20E3", 2, "", ""},
      {"Hangul jamo", u"\u1100\u1161", 2, "", ""},
      {"Thai with a vowel mark", u"\u0E01\u0E34\u0E19", 2, "", ""},
      {"right to left", u"\u05E9\u05DC\u05D5\u05DD", 4, "", ""},
      {"narrow outside the BMP", u"\U0001D11E", 1, "", ""},
      {"mark with nothing to join", u"\u0301x", 2, " \xCC\x81x", ""},
      {"controls", u"a\x01\x1b\x7f\u0080b", 6, "a????b", "a????b"},
      {"bidi override and line separator", u"\u202Eab\u2028", 4, "?ab?", "?ab?"},
      {"zero-width space", u"a\u200Bb", 3, "a?b", "a?b"},
      {"lone surrogates", u"\xDC80\xD800x", 3, "\xEF\xBF\xBD\xEF\xBF\xBDx",
       "\xEF\xBF\xBD\xEF\xBF\xBDx"},
      {"noncharacter", u"\uFFFF", 1, "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string own = EncodeBytes(c.name);
    ScreenBuffer buffer(40);
    buffer.SetAttribute(7);
    buffer.Write(c.name);
    EXPECT_EQ(static_cast<int32_t>(buffer.Row(0).size()), c.cells);
    EXPECT_EQ(TextCells(c.name), c.cells);
    std::vector<ShownCell> shown;
    ShowRow(buffer.Row(0), ShowMode::Terminal, shown);
    EXPECT_EQ(Joined(shown), c.terminal.empty() ? own : c.terminal);
    EXPECT_EQ(shown.size(), buffer.Row(0).size());
    // The same vector is passed again, so ShowRow has to replace its contents, not add to them.
    ShowRow(buffer.Row(0), ShowMode::Text, shown);
    EXPECT_EQ(Joined(shown), c.plain.empty() ? own : c.plain);

    // The sink outlives the console, whose destructor writes the rows still held. The bytes are
    // complete only after the inner block ends.
    StringSink sink;
    {
      PlainConsole plain(sink);
      plain.Write(u"  1/1:  " + c.name + u"  OK \n");
    }
    EXPECT_EQ(sink.Bytes(), "  1/1:  " + (c.plain.empty() ? own : c.plain) + "  OK\n");
  }
}

TEST(ConsoleTextTest, WrappingNeverSplitsACluster) {
  struct Case {
    const char* what;
    std::u16string text;
    std::vector<std::u16string> rows;
  };
  // The buffer is 4 columns wide. After abc one column is free and the flag needs two, so all of
  // it moves down. After ab the ZWJ pair just fits, and only the ! wraps.
  const Case cases[] = {
      {"mark on the last column stays with its letter", u"abce\u0301fg", {u"abce\u0301", u"fg"}},
      {"mark after the wrap joins the letter before it", u"abcde\u0301", {u"abcd", u"e\u0301"}},
      {"wide flag does not straddle",
       u"abc\U0001F1E9\U0001F1EA",
       {u"abc", u"\U0001F1E9\U0001F1EA"}},
      {"ZWJ sequence whole",
       u"ab\U0001F468\u200D\U0001F469!",
       {u"ab\U0001F468\u200D\U0001F469", u"!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenBuffer buffer(4);
    buffer.SetAttribute(7);
    buffer.Write(c.text);
    std::vector<std::u16string> rows;
    // Trailing spaces and blank rows are dropped, so a column left free before a wide cluster does
    // not count as text.
    for (int32_t r = 0; r < buffer.EndRow(); ++r) {
      std::u16string text;
      for (const ScreenCell& cell : buffer.Row(r)) {
        if (!cell.wideTail) text += cell.Text();
      }
      while (!text.empty() && text.back() == u' ') text.pop_back();
      if (!text.empty()) rows.push_back(text);
    }
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(ConsoleTextTest, MarkWrittenLaterJoinsTheCellLeftOfTheCursor) {
  ScreenBuffer buffer(10);
  buffer.SetAttribute(7);
  buffer.Write(u"Cafe");
  buffer.Write(u"\u0301!");
  ASSERT_EQ(buffer.Row(0).size(), 5u);
  EXPECT_EQ(buffer.Row(0)[3].Text(), u"e\u0301");
  buffer.Write(u"\u4E2D");
  // The wide character fills columns 5 and 6 and the cursor stands at 7, so the mark has to step
  // back over the tail to column 5.
  buffer.Write(u"\u0308");  // joins the wide character, not its right half
  EXPECT_EQ(buffer.Row(0)[5].Text(), u"\u4E2D\u0308");
  EXPECT_TRUE(buffer.Row(0)[6].wideTail);
}

TEST(ConsoleTextTest, HalvesOfTwoCellClustersShowAsBlanks) {
  ScreenBuffer buffer(10);
  buffer.SetAttribute(7);
  // These three clusters fill columns 0-1, 2-3 and 4-5.
  buffer.Write(u"\u4E2D\u4E2D\U0001F3B5");
  buffer.SetCursor({1, 0});
  buffer.Write(u"x");  // over the first character's right half
  buffer.SetCursor({5, 0});
  buffer.Write(u"y");  // over the emoji's right half
  std::vector<ShownCell> shown;
  ShowRow(buffer.Row(0), ShowMode::Terminal, shown);
  // Columns 0 and 4 have lost their right halves and show as spaces, while the middle character is
  // whole. The row keeps its 6 columns.
  EXPECT_EQ(Joined(shown), " x\xE4\xB8\xAD y");
}

TEST(ConsoleTextTest, AttributeZeroShowsNothing) {
  ScreenBuffer buffer(10);
  buffer.SetAttribute(0);
  buffer.Write(u".\u4E2D");
  buffer.SetAttribute(8);
  buffer.Write(u"x");
  std::vector<ShownCell> shown;
  ShowRow(buffer.Row(0), ShowMode::Terminal, shown);
  ASSERT_EQ(shown.size(), 4u);
  // The dot and both halves of the wide character are blank, each giving one space, so x stays in
  // column 3.
  EXPECT_TRUE(shown[0].blank && shown[1].blank && shown[2].blank);
  EXPECT_FALSE(shown[3].blank);
  EXPECT_EQ(Joined(shown), "   x");
}

TEST(ConsoleTextTest, DisplaySafeTextReplacesEveryControl) {
  // The last four controls stand together and give four question marks, one each. The lone
  // surrogate passes through unchanged here, while ShowRow turns it into U+FFFD.
  EXPECT_EQ(DisplaySafeText(u"a\nb\tc\bd\a\x1b\x7f\u0085\u00e9\xDC80"), u"a?b?c?d????\u00e9\xDC80");
}

}  // namespace
