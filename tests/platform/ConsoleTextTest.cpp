/*
 * Checks how a row of UTF-16 cells becomes text for a terminal. The tests write into a
 * ScreenBuffer, let ShowRow turn one row into ShownCells, and compare the joined UTF-8 text with
 * what should appear. The rule behind the cases is that the row keeps its column count, whatever
 * the width of its characters. DisplaySafeText is tested on its own, without a buffer.
 */
#include "platform/ConsoleText.h"

#include <gtest/gtest.h>

namespace {

std::string Joined(const std::vector<ShownCell>& cells) {
  std::string out;
  for (const auto& c : cells) out += std::string_view(c.text);
  return out;
}

TEST(ConsoleTextTest, EveryCellBecomesExactlyOneColumn) {
  struct Case {
    const char* name;
    std::u16string text;
    std::string shown;
  };
  // A wide character fills two cells: the first shows it and the second adds no text, so U+4E2D
  // and a dot are three cells but two characters. A surrogate pair also takes two cells, so a
  // narrow one gets a blank to fill the second column, as does a base letter with its combining
  // mark.
  const Case cases[] = {
      {"ascii", u"ab c", "ab c"},
      {"controls", u"\x01\x1b\x7f\u0080\u009f", "?????"},
      {"lone surrogates", u"\xDC80\xD800x", "\xEF\xBF\xBD\xEF\xBF\xBDx"},
      {"pair of a wide emoji", u"\U0001F3B5", "\xF0\x9F\x8E\xB5"},
      {"pair of a narrow character is padded", u"\U0001D11E", "\xF0\x9D\x84\x9E "},
      {"wide CJK covers its right half", u"\u4E2D.", "\xE4\xB8\xAD."},
      {"combining mark joins and pads", u"e\u0301x", "e\xCC\x81 x"},
      {"combining mark at column 0", u"\u0301x", "?x"},
      {"bidi override and line separator", u"\u202E\u2028", "??"},
      {"noncharacter", u"\uFFFF", "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    ScreenBuffer buffer(40);
    buffer.Write(c.text);
    std::vector<ShownCell> shown;
    ShowRow(buffer.Row(0), 40, shown);
    EXPECT_EQ(Joined(shown), c.shown) << c.name;
    // The joined text cannot reveal a covered cell that is missing, because such a cell has no
    // text, so the cells are counted as well.
    EXPECT_EQ(shown.size(), buffer.Row(0).size()) << c.name;
  }
}

TEST(ConsoleTextTest, HalvesOfTwoCellCharactersShowAsBlanks) {
  ScreenBuffer buffer(10);
  // The characters take columns 0-1, 2-3 and 4-5. Writing x at 1 leaves a left half at 0, shown as
  // a blank, and y at 5 leaves a lone high surrogate at 4, shown as U+FFFD.
  buffer.Write(u"\u4E2D\u4E2D\U0001F3B5");
  buffer.SetCursor({1, 0});
  buffer.Write(u"x");  // over the first character's right half
  buffer.SetCursor({5, 0});
  buffer.Write(u"y");  // over the pair's low half
  std::vector<ShownCell> shown;
  ShowRow(buffer.Row(0), 10, shown);
  EXPECT_EQ(Joined(shown), " x\xE4\xB8\xAD\xEF\xBF\xBDy");
  // Cut at the terminal's width in the middle of a wide character: a blank, not half of it.
  ShowRow(buffer.Row(0), 3, shown);
  EXPECT_EQ(Joined(shown), " x ");
}

TEST(ConsoleTextTest, AttributeZeroShowsNothing) {
  ScreenBuffer buffer(10);
  buffer.SetAttribute(0);
  buffer.Write(u".\u4E2D");
  buffer.SetAttribute(8);
  buffer.Write(u"x");
  std::vector<ShownCell> shown;
  ShowRow(buffer.Row(0), 10, shown);
  // The dot takes one cell, the wide character two and x one, and both halves of the wide
  // character must be blank.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_TRUE(shown[0].blank && shown[1].blank && shown[2].blank);
  EXPECT_FALSE(shown[3].blank);
  EXPECT_EQ(Joined(shown), "   x");
}

TEST(ConsoleTextTest, DisplaySafeTextReplacesEveryControl) {
  // Replacement is one for one, so the length stays the same. The lone surrogate passes through
  // here, whereas ShowRow shows it as U+FFFD.
  EXPECT_EQ(DisplaySafeText(u"a\nb\tc\bd\a\x1b\x7f\u0085\u00e9\xDC80"), u"a?b?c?d????\u00e9\xDC80");
}

}  // namespace
