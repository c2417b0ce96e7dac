#include "console/PlainConsole.h"

#include <gtest/gtest.h>

#include <string>

#include "console/ConsoleText.h"
#include "console/StringSink.h"

namespace {

constexpr Rect kToEnd(int32_t row) { return Rect{0, row, INT32_MAX, INT32_MAX}; }

// Bytes that must never reach a log: C0 controls other than the line end, DEL, C1 (as UTF-8).
bool HasControlBytes(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if ((b < 0x20 && b != '\n') || b == 0x7F) return true;
    if (b == 0xC2 && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(bytes[i + 1]) <= 0x9F) {
      return true;
    }
  }
  return false;
}

TEST(PlainConsoleTest, ScriptedRunGivesExactBytes) {
  StringSink sink;
  PlainConsole console(sink, 16);
  console.SetTitle(u"Quillbrook");
  console.SetCursorVisible(false);
  console.SetTextAttribute(11);
  console.Write(u"\nTitle ");
  console.SetTextAttribute(0);
  const Cell dot = console.CursorPosition();
  console.Write(u".");  // black: not shown yet
  console.SetTextAttribute(7);
  console.Write(u" x  \n");
  console.Settle(dot.row);
  console.Present();
  EXPECT_EQ(sink.Take(), "\n");

  console.SetCursorPosition(dot);
  console.SetTextAttribute(13);
  console.Write(u".");
  console.SetCursorPosition({0, 2});
  console.SetTextAttribute(7);
  console.Write(u"  1/2:  a.wv\n");
  console.Write(u"  2/2:  bb.wv");
  const Cell bLine = console.CursorPosition();
  console.Write(u"\n");
  console.Settle(2);
  console.Present();
  EXPECT_EQ(sink.Take(), "Title . x\n");

  // The first file's problem line is inserted under it while the second still runs.
  console.Scroll(kToEnd(3), Cell{0, 4}, u' ', 0);
  console.SetCursorPosition({0, 3});
  console.Write(u"\t?bad\n");
  console.SetCursorPosition({bLine.column, bLine.row + 1});
  console.Write(u"OK\n");
  console.Settle(4);
  console.Present();
  EXPECT_EQ(sink.Take(), "  1/2:  a.wv\n        ?bad\n");

  console.Bell();
  console.Write(u"\x1b[2J\xDC80\U0001F3B5\u4E2D\x7F\u009B!\a   ");
  console.Finish();
  EXPECT_EQ(sink.Take(),
            "  2/2:  bb.wvOK\n"
            "?[2J\xEF\xBF\xBD\xF0\x9F\x8E\xB5\xE4\xB8\xAD?"
            "?!?\n");
}

TEST(PlainConsoleTest, RowsAreWrittenOnceAndFinishSettlesEverything) {
  StringSink sink;
  {
    PlainConsole console(sink, 40);
    console.Write(u"a\nb\nc");
    console.Settle(1);
    console.Present();
    console.Present();
    console.Settle(0);  // never back
    console.Present();
    EXPECT_EQ(sink.Bytes(), "a\n");
    console.Write(u"\n\n\n");  // trailing blank rows are not part of the display
  }                            // the destructor finishes
  EXPECT_EQ(sink.Bytes(), "a\nb\nc\n");
}

TEST(PlainConsoleTest, NamesWithControlsAndEscapesNeverReachTheOutput) {
  const std::u16string names[] = {
      u"\x1b]0;owned\x07", u"\x1b[31mred\x1b[m", u"\u009b2J",      u"bell\a",     u"del\x7f",
      u"cr\rlf\nline",     u"tab\there",         u"back\b\bspace", u"\u202Eevil",
  };
  StringSink sink;
  PlainConsole console(sink, 80);
  for (const auto& name : names) {
    console.Write(DisplaySafeText(name));
    console.Write(u"\n");
    console.Write(name);  // even unsanitised, no control byte gets out
    console.Write(u"\n");
  }
  console.Finish();
  const std::string out = sink.Bytes();
  EXPECT_FALSE(HasControlBytes(out)) << out;
  EXPECT_NE(out.find("?]0;owned?\n"), std::string::npos);
  EXPECT_NE(out.find("cr?lf?line\n"), std::string::npos);  // sanitised name keeps one line
  EXPECT_NE(out.find("?evil\n"), std::string::npos);       // bidi override shown as '?'
}

TEST(PlainConsoleTest, FiftyThousandRowsStayInOrder) {
  StringSink sink;
  PlainConsole console(sink);
  constexpr int kRows = 50000;
  for (int i = 0; i < kRows; ++i) {
    const std::string line = "row " + std::to_string(i);
    console.Write(std::u16string(line.begin(), line.end()) + u"\n");
    // Keep a small live region: everything above the previous row is settled.
    console.Settle(console.CursorPosition().row - 1);
    console.Present();
  }
  EXPECT_EQ(console.CursorPosition().row, kRows);
  EXPECT_LE(console.Buffer().EndRow() - console.Buffer().FirstRow(), 3);
  console.Finish();
  const std::string& out = sink.Bytes();
  size_t pos = 0;
  for (int i = 0; i < kRows; ++i) {
    const std::string line = "row " + std::to_string(i) + "\n";
    ASSERT_EQ(out.compare(pos, line.size(), line), 0) << "at row " << i;
    pos += line.size();
  }
  EXPECT_EQ(pos, out.size());
}

TEST(PlainConsoleTest, FailureLinesGoToTheirOwnSinkAfterWhatCameBefore) {
  StringSink out;
  StringSink failures;
  PlainConsole console(out, 40, &failures);
  console.Write(u" Locating all .wv files below 'x':\n");
  console.WriteFailure(u"\nError \x1b[2Jwriting\n... aborting.\n");
  // Everything before is out first, so that both streams read in order in one log.
  EXPECT_EQ(out.Bytes(), " Locating all .wv files below 'x':\n");
  EXPECT_EQ(failures.Bytes(), "\nError ?[2Jwriting\n... aborting.\n");
  console.Write(u" Scan time\n");
  console.Finish();
  EXPECT_EQ(out.Bytes(), " Locating all .wv files below 'x':\n Scan time\n");

  // Without a sink for them, failure lines are lines like any other.
  StringSink alone;
  PlainConsole plain(alone, 40);
  plain.WriteFailure(u"Invalid path 'y'\n");
  plain.Finish();
  EXPECT_EQ(alone.Bytes(), "Invalid path 'y'\n");
}

}  // namespace
