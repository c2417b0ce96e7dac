/*
 * Judges TerminalConsole mostly by what a terminal would show: its bytes collect in a StringSink,
 * are fed to the emulator in VTermHarness, and the resulting lines are compared with the expected
 * ones. Twin gives the same operations to a MemoryConsole and derives the expected lines from that
 * buffer at each Present() and Finish(). The resize, suspend and abandon tests drive sink, console
 * and emulator directly and spell out their lines. A fatal assertion inside a Twin method leaves
 * only that method, so callers test HasFatalFailure() before going on.
 */
#include "console/TerminalConsole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <string>

#include "console/ConsoleMessageBox.h"
#include "console/ConsoleText.h"
#include "console/MemoryConsole.h"
#include "console/StringSink.h"
#include "console/VtermHarness.h"
#include "platform/Utf.h"

namespace {

// Builds the text for failure messages, one line per row. '~' marks the right half of a wide
// character and '^' a control character, so that a control that ended up in a cell is visible in
// the log instead of acting on it.
std::string Describe(const std::vector<SeenLine>& lines) {
  std::string out;
  for (const auto& line : lines) {
    std::u32string text;
    for (const auto& cell : line) text.push_back(cell.ch == 0 ? U'~' : cell.ch);
    for (char32_t ch : text) AppendUtf8(out, ch < 0x20 ? U'^' : ch);
    out += "\n";
  }
  return out;
}

std::string FirstDifference(const std::vector<SeenLine>& a, const std::vector<SeenLine>& b) {
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    for (size_t c = 0; c < std::min(a[i].size(), b[i].size()); ++c) {
      if (!(a[i][c] == b[i][c])) {
        return "line " + std::to_string(i) + " column " + std::to_string(c) + ": " +
               std::to_string(a[i][c].ch) + "/" + std::to_string(a[i][c].colour) + " vs " +
               std::to_string(b[i][c].ch) + "/" + std::to_string(b[i][c].colour);
      }
    }
    if (a[i].size() != b[i].size()) return "line " + std::to_string(i) + " length";
  }
  return "line count " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
}

// Drives a terminal console and a reference buffer with the same operations, feeds the
// console's bytes into a terminal emulator and checks, after every frame, that the terminal
// shows the settled rows in order followed by the live region's last screenful.
class Twin {
 public:
  // The harness takes rows before columns, so height and width swap places for vt_.
  Twin(int32_t width, int32_t height)
      : term_(sink_, width, height), reference_(width), vt_(height, width), height_(height) {}

  void Write(std::u16string_view text) {
    term_.Write(text);
    reference_.Write(text);
  }
  void SetAttribute(Attribute attribute) {
    term_.SetTextAttribute(attribute);
    reference_.SetTextAttribute(attribute);
  }
  void Move(Cell cell) {
    term_.SetCursorPosition(cell);
    reference_.SetCursorPosition(cell);
  }
  // Opens a blank row at `row` by moving it and everything below down one. The cursor stays where
  // it is, so a caller can write straight into the new row, but cells remembered from below it
  // must be moved by the caller.
  void Insert(int32_t row) {
    term_.Scroll(Rect{0, row, INT32_MAX, INT32_MAX}, Cell{0, row + 1}, u' ', 0);
    reference_.Scroll(Rect{0, row, INT32_MAX, INT32_MAX}, Cell{0, row + 1}, u' ', 0);
  }
  void Scroll(Rect source, Cell destination) {
    term_.Scroll(source, destination, u' ', 0);
    reference_.Scroll(source, destination, u' ', 0);
  }
  // Rows above `row` become final: the terminal must have them printed in order, and they can then
  // scroll away. Rows from `row` on stay live and may still change.
  void Settle(int32_t row) {
    term_.Settle(row);
    reference_.Settle(row);
  }
  void Present() {
    term_.Present();
    Feed();
    Check(false);
  }
  void Finish() {
    term_.Finish();
    Feed();
    Check(true);
  }
  /// Hands what the console wrote to the terminal without comparing.
  void Flush() { Feed(); }
  /// Finishes without comparing (for cases where the terminal itself lost lines).
  void FinishUnchecked() {
    term_.Finish();
    Feed();
  }

  Cell Cursor() const { return reference_.CursorPosition(); }
  int32_t SettledRow() const { return reference_.SettledRow(); }
  int32_t EndRow() const { return reference_.Buffer().EndRow(); }
  TerminalConsole& Term() { return term_; }
  VTermHarness& Vt() { return vt_; }
  const std::string& LastBytes() const { return lastBytes_; }

  /// The settled rows in order, then the live region's last screenful; `liveStart` is the
  /// index of the live region's first shown line.
  std::vector<SeenLine> Expected(bool final, size_t& liveStart) const {
    const ScreenBuffer& buffer = reference_.Buffer();
    const int32_t end = buffer.EndRow();
    // At the end every row counts as settled. Otherwise the limit to `end` keeps the first loop on
    // rows that exist.
    const int32_t settle = final ? end : std::min(reference_.SettledRow(), end);
    std::vector<SeenLine> lines;
    auto add = [&](int32_t row) { lines.push_back(ExpectedLine(buffer.Row(row))); };
    for (int32_t row = 0; row < settle; ++row) add(row);
    // With 13 rows, height 5 and 4 rows settled, this adds rows 8 to 12 after rows 0 to 3. Rows 4
    // to 7 are held back until they settle or come into view.
    for (int32_t row = std::max(settle, end - height_); row < end; ++row) add(row);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // The live region starts at the settled count even where blank lines were trimmed just above,
    // so this index can lie past the end of `lines`. In the final case it is the line after the
    // last one with content.
    liveStart = final ? lines.size() : static_cast<size_t>(settle);
    return lines;
  }

  void Check(bool final) {
    size_t liveStart = 0;
    const auto expected = Expected(final, liveStart);
    const auto seen = vt_.Transcript();
    ASSERT_TRUE(seen == expected) << FirstDifference(seen, expected) << "\nterminal shows:\n"
                                  << Describe(seen) << "expected:\n"
                                  << Describe(expected);
    // Between frames the cursor rests at the start of the live region (after the run: of
    // the line below everything).
    ASSERT_EQ(vt_.Cursor().col, 0);
    // The emulator counts cursor rows from the top of the screen. Adding the lines already in
    // scrollback turns that into an index into the transcript, comparable with liveStart.
    ASSERT_EQ(static_cast<size_t>(vt_.Cursor().row) + vt_.Scrollback().size(), liveStart);
  }

 private:
  void Feed() {
    // Take() empties the sink, so lastBytes_ holds what was written since the previous feed and a
    // test can examine a single frame.
    lastBytes_ = sink_.Take();
    vt_.Feed(lastBytes_);
  }

  // Declared before term_, which writes to it: members are constructed in this order and destroyed
  // in reverse, so the sink exists for as long as the console does.
  StringSink sink_;
  TerminalConsole term_;
  MemoryConsole reference_;
  VTermHarness vt_;
  int32_t height_;
  std::string lastBytes_;
};

// A short run as the check loop draws it: two files at once, a problem line inserted under
// the first while the second's spinner goes on, then the summary.
void ScriptedRun(Twin& twin) {
  twin.SetAttribute(11);
  twin.Write(u"\n- Title -  ");
  // Remembers where the dot goes, so it can be recoloured in place in later frames.
  const Cell dot = twin.Cursor();
  twin.SetAttribute(0);
  twin.Write(u".");
  twin.SetAttribute(3);
  twin.Write(u" credits\n    built with lib 1.0\n");
  twin.SetAttribute(7);
  twin.Write(u" __\n\n");
  const Cell after = twin.Cursor();
  // Only the blank row 0 is final here. The title row must stay live while its dot is still being
  // redrawn.
  twin.Settle(dot.row);
  twin.Present();
  for (Attribute a : {4, 5, 12, 13}) {
    twin.Move(dot);
    twin.SetAttribute(a);
    twin.Write(u".");
    twin.Present();
  }
  twin.Move(after);
  twin.SetAttribute(7);
  twin.Settle(after.row);
  twin.Write(u" Locating: \n .. 3 found.\n");
  Cell next = twin.Cursor();
  Cell line[2];
  for (int i = 0; i < 2; ++i) {
    twin.Move(next);
    twin.SetAttribute(15);
    twin.Write(i == 0 ? u"\n> /music/\u4E2D\u6587:\n" : u"");
    twin.Write(u"   " + std::u16string(1, u'1' + i));
    twin.SetAttribute(7);
    twin.Write(u"/3:  track\U0001F3B5.wv");
    // The end of the file's line, where its spinner and result are written later.
    line[i] = twin.Cursor();
    twin.Write(u"\n");
    next = twin.Cursor();
  }
  for (int pass = 0; pass < 6; ++pass) {
    for (int i = 0; i < 2; ++i) {
      twin.Move(line[i]);
      twin.Write(u"  ");
      twin.SetAttribute(pass % 2 ? 11 : 3);
      // The backspace leaves the cursor on the spinner character rather than after it. Together
      // with the return to line[i], each pass overwrites the previous character.
      twin.Write(std::u16string(1, u"*\\|/-"[pass % 5]) + u"\b");
    }
    // Nothing may settle past the topmost row that will still be written: with file lines on rows
    // 9 and 10 and the next output on row 11, the limit is row 9.
    twin.Settle(std::min({line[0].row, line[1].row, next.row}));
    twin.Present();
  }
  // First file judged bad: a problem line under it; the second file's row moves down.
  twin.Move(line[0]);
  twin.Write(u"  ");
  // Blanks the spinner, and the newline puts the cursor at the start of the second file's row.
  twin.Write(u"   \n");
  // That row moves down one, leaving the cursor on the blank row for the problem text. The two
  // remembered rows below the insertion must be raised to match, or later writes would hit the
  // wrong line.
  twin.Insert(line[0].row + 1);
  ++line[1].row;
  ++next.row;
  twin.Write(u"\t\t");
  twin.SetAttribute(12);
  twin.Write(u"File has 1 bad block.\n");
  twin.Settle(std::min(line[1].row, next.row));
  twin.Present();
  twin.Move(line[1]);
  twin.Write(u"  ");
  twin.SetAttribute(10);
  twin.Write(u"OK \n");
  twin.Settle(next.row);
  twin.Present();
  twin.Move(next);
  twin.SetAttribute(7);
  twin.Write(u"____\n\n");
  twin.SetAttribute(12);
  twin.Write(u"* 1 file is bad.\n");
  twin.SetAttribute(7);
  // Goes to the terminal console alone. The emulator's bell count checks it, not the comparison
  // with the buffer.
  twin.Term().Bell();
  twin.Write(u"\nPress any key to exit. ");
  twin.Present();
}

TEST(TerminalConsoleTest, ScriptedRunShowsExactlyTheBufferAtEverySize) {
  // The script ends with 17 rows: they fit on 24 lines, but have to scroll on 10 and on 4.
  for (auto [width, height] : {std::pair{80, 24}, {40, 10}, {30, 4}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    Twin twin(width, height);
    twin.Term().SetTitle(u"Quillbrook");
    twin.Term().SetCursorVisible(false);
    ScriptedRun(twin);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(twin.Vt().CursorVisible());
    EXPECT_EQ(twin.Vt().Title(), "Quillbrook");
    EXPECT_EQ(twin.Vt().Bells(), 1);
    twin.Finish();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(twin.Vt().CursorVisible());
    EXPECT_EQ(twin.Vt().Cursor().col, 0);
  }
}

TEST(TerminalConsoleTest, LiveRegionTallerThanTheScreenShowsItsEndThenAppearsInOrder) {
  Twin twin(20, 5);
  for (int i = 0; i < 12; ++i) {
    twin.Write(u"live " + std::u16string(1, u'a' + i) + u"\n");
  }
  twin.Present();  // rows 7..12 can be seen; 0..6 wait
  ASSERT_FALSE(HasFatalFailure());
  // Column 5 of row 2 holds the letter of "live c", so the row must come out as "live X" when it
  // is first printed.
  twin.Move({5, 2});
  twin.Write(u"X");  // a hidden row changes before it is printed
  twin.Settle(4);
  twin.Present();
  ASSERT_FALSE(HasFatalFailure());
  // Rows 4 to 11 settle in one step. Some were on screen as live rows and some never were, yet
  // they must be printed in order and once each.
  twin.Settle(12);
  twin.Present();
  ASSERT_FALSE(HasFatalFailure());
  twin.Finish();
}

TEST(TerminalConsoleTest, UnchangedFramesWriteNothingAndChangedLinesOnlyThemselves) {
  Twin twin(40, 10);
  twin.Write(u"settled\nfirst live\nsecond live\nthird live");
  twin.Settle(1);
  twin.Present();
  twin.Present();
  // The second Present() had nothing new to draw, so the frame must be empty, without even a
  // cursor movement.
  EXPECT_EQ(twin.LastBytes(), "");
  twin.Move({0, 2});
  twin.Write(u"SECOND");
  twin.Present();
  // The changed line is sent again whole, including " live", which did not change; its neighbours
  // are not sent.
  EXPECT_NE(twin.LastBytes().find("SECOND live"), std::string::npos);
  EXPECT_EQ(twin.LastBytes().find("first"), std::string::npos);
  EXPECT_EQ(twin.LastBytes().find("third"), std::string::npos);
}

TEST(TerminalConsoleTest, RowsMovedUpLeaveNothingBehind) {
  Twin twin(30, 8);
  twin.Write(u"a\nb\nc\nd\ne");
  twin.Present();
  twin.Scroll(Rect{0, 3, INT32_MAX, INT32_MAX}, Cell{0, 1});
  twin.Present();
  ASSERT_FALSE(HasFatalFailure());
  // Rows d and e move up under a, leaving three. The two lines they came from must be erased, or
  // the transcript would be longer.
  EXPECT_EQ(twin.Vt().Transcript().size(), 3u);
}

// The terminal's lines as text, scrollback first.
std::vector<std::string> TextLines(const std::vector<SeenLine>& lines) {
  std::vector<std::string> text;
  for (const auto& line : lines) {
    std::string s;
    for (const auto& cell : line) {
      if (cell.ch != 0) AppendUtf8(s, cell.ch);
    }
    text.push_back(s);
  }
  return text;
}

// The visible screen alone, without scrollback and without trailing blank lines.
std::vector<std::string> ScreenText(const VTermHarness& vt) {
  std::vector<SeenLine> lines;
  for (int r = 0; r < vt.Rows(); ++r) lines.push_back(vt.ScreenLine(r));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return TextLines(lines);
}

// Narrower, wider, taller: the live region is drawn anew at each size below the rows already
// printed, with no row cut and none twice; rows laid out wider than the terminal take several
// lines, and once settled they are printed for the terminal to wrap.
TEST(TerminalConsoleTest, ResizesRedrawTheLiveRegionAtTheNewSize) {
  StringSink sink;
  TerminalConsole term(sink, 40, 10);
  VTermHarness vt(10, 40);
  auto present = [&] {
    term.Present();
    vt.Feed(sink.Take());
  };
  term.Write(u"settled A\nsettled B\n");
  term.Settle(2);
  term.Write(u"live 1: abcdefghijklmnopqrstuvwxyz0123\n");  // 38 columns
  // Taken after the newline, so this is the start of the row that "live 2" is about to fill. The
  // cells below are addressed relative to it.
  const Cell spinner = term.CursorPosition();
  term.Write(u"live 2: \u4E2D\u6587\u4E2D\u6587\u4E2D\u6587\u4E2D\u6587\u4E2D\u6587 *\n");
  present();
  EXPECT_EQ(ScreenText(vt), (std::vector<std::string>{"settled A", "settled B",
                                                      "live 1: abcdefghijklmnopqrstuvwxyz0123",
                                                      "live 2: 中文中文中文中文中文 *"}));

  // The emulator is resized first, as a real terminal would be, and rewraps or cuts by its own
  // rules before the console learns the size.
  vt.Resize(10, 20);
  term.SetTerminalSize(20, 10);
  present();
  // Cut where the emulator cut them; every live row complete, a wide character never split.
  EXPECT_EQ(ScreenText(vt),
            (std::vector<std::string>{"settled A", "settled B", "live 1: abcdefghijkl",
                                      "mnopqrstuvwxyz0123", "live 2: 中文中文中文", "中文中文 *"}));
  EXPECT_EQ(vt.Cursor().row, 2);
  EXPECT_EQ(vt.Cursor().col, 0);

  // A remembered cell beyond the new width still works; new rows take the new width.
  term.SetCursorPosition({38, spinner.row - 1});
  term.Write(u"+");
  term.SetCursorPosition({0, spinner.row + 1});
  // Laid out at 20, this becomes two buffer rows, "new row wider than t" and "wenty". They stay
  // two at every later size, while "live 1" joins up again at 50 columns.
  term.Write(u"new row wider than twenty\n");
  present();
  EXPECT_EQ(ScreenText(vt),
            (std::vector<std::string>{"settled A", "settled B", "live 1: abcdefghijkl",
                                      "mnopqrstuvwxyz0123+", "live 2: 中文中文中文", "中文中文 *",
                                      "new row wider than t", "wenty"}));

  vt.Resize(14, 50);
  term.SetTerminalSize(50, 14);
  present();
  EXPECT_EQ(ScreenText(vt),
            (std::vector<std::string>{
                "settled A", "settled B", "live 1: abcdefghijklmnopqrstuvwxyz0123+",
                "live 2: 中文中文中文中文中文 *", "new row wider than t", "wenty"}));

  // No Present() follows this resize, so Finish() itself has to deal with the new width and print
  // the settled rows.
  vt.Resize(14, 20);
  term.SetTerminalSize(20, 14);
  term.Settle(term.CursorPosition().row);
  term.Finish();
  vt.Feed(sink.Take());
  EXPECT_EQ(TextLines(vt.Transcript()),
            (std::vector<std::string>{"settled A", "settled B", "live 1: abcdefghijkl",
                                      "mnopqrstuvwxyz0123+", "live 2: 中文中文中文", "中文中文 *",
                                      "new row wider than t", "wenty"}));
  // The eight lines fill rows 0 to 7, so the cursor rests on the line below.
  EXPECT_EQ(vt.Cursor().row, 8);
}

// Ctrl-Z: the live region leaves the screen and the terminal is as it was; after fg the live
// region comes back below whatever the shell printed, so every row is there once.
TEST(TerminalConsoleTest, SuspendAndResumeLeaveEveryRowOnce) {
  StringSink sink;
  TerminalConsole term(sink, 40, 10);
  VTermHarness vt(10, 40);
  term.SetTitle(u"Quillbrook");
  term.SetCursorVisible(false);
  term.Write(u"one\ntwo\n");
  term.Settle(2);
  term.Write(u"live a\nlive b");
  term.Present();
  vt.Feed(sink.Take());
  EXPECT_FALSE(vt.CursorVisible());

  // The sequences checked next turn automatic wrapping back on and restore the saved title, so the
  // shell gets its terminal back.
  term.Suspend();
  const std::string stop = sink.Take();
  EXPECT_NE(stop.find("\x1b[?7h"), std::string::npos);
  EXPECT_NE(stop.find("\x1b[23;0t"), std::string::npos) << "title put back";
  vt.Feed(stop);
  EXPECT_TRUE(vt.CursorVisible());
  EXPECT_EQ(ScreenText(vt), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(vt.Cursor().row, 2);
  term.Present();  // nothing is drawn while stopped
  EXPECT_EQ(sink.Bytes(), "");

  // Shell output moves the cursor while the console is stopped, so on resuming the live region
  // must start from the current line and not from a remembered position. The leading line break
  // accounts for the empty line expected below.
  vt.Feed("\r\n[1]+  Stopped   quillbrook\r\n$ fg\r\nquillbrook\r\n");
  term.Resume();
  const std::string resume = sink.Take();
  // The title is saved again before it is set, so that a later restore brings back the shell's
  // title.
  EXPECT_NE(resume.find("\x1b[22;0t\x1b]0;Quillbrook\x07"), std::string::npos);
  vt.Feed(resume);
  // Continues "live b": the buffer and its cursor came through the stop unchanged.
  term.Write(u" more");
  term.Present();
  vt.Feed(sink.Take());
  EXPECT_FALSE(vt.CursorVisible());
  term.Finish();
  vt.Feed(sink.Take());
  EXPECT_EQ(TextLines(vt.Transcript()),
            (std::vector<std::string>{"one", "two", "", "[1]+  Stopped   quillbrook", "$ fg",
                                      "quillbrook", "live a", "live b more"}));
  EXPECT_TRUE(vt.CursorVisible());
}

TEST(TerminalConsoleTest, AbandonBytesLeaveTheCursorBelowTheLiveRegion) {
  StringSink sink;
  TerminalConsole term(sink, 40, 10);
  VTermHarness vt(10, 40);
  term.SetCursorVisible(false);
  term.Write(u"settled\nlive 1\nlive 2 ");
  term.Settle(1);
  term.Present();
  vt.Feed(sink.Take());
  EXPECT_EQ(vt.Cursor().row, 1);
  // These bytes are returned to the caller and do not pass through the sink. They step from the
  // resting place, row 1, over the two live rows to row 3 and show the cursor.
  vt.Feed(term.AbandonBytes());
  EXPECT_EQ(vt.Cursor().row, 3);
  EXPECT_EQ(vt.Cursor().col, 0);
  EXPECT_TRUE(vt.CursorVisible());
  EXPECT_EQ(ScreenText(vt), (std::vector<std::string>{"settled", "live 1", "live 2"}));
}

TEST(TerminalConsoleTest, ColoursReadOnAnyBackgroundAndNoColourMeansNone) {
  for (const bool colours : {true, false}) {
    SCOPED_TRACE(colours);
    StringSink sink;
    TerminalConsole term(sink, 40, 10, colours);
    for (Attribute a : {7, 15, 12, 3, 10}) {
      term.SetTextAttribute(a);
      term.Write(u"x");
    }
    term.Finish();
    const std::string& bytes = sink.Bytes();
    // Holds with colours on and off: bold is not a colour and stays in use without them.
    EXPECT_NE(bytes.find("\x1b[0mx\x1b[0;1mx"), std::string::npos) << "grey plain, white bold";
    EXPECT_EQ(bytes.find("37m"), std::string::npos);
    EXPECT_EQ(bytes.find("97m"), std::string::npos);
    EXPECT_EQ(bytes.find("\x1b[0;91mx") != std::string::npos, colours);
    // Matches a sequence ending in a code from 30 to 39 or 90 to 99, so without colours not one of
    // the five attributes may select one.
    EXPECT_EQ(std::regex_search(bytes, std::regex("\x1b\\[[0-9;]*[39][0-9]m")), colours);
  }
}

TEST(TerminalConsoleTest, RandomSequencesMatchTheBuffer) {
  const std::u16string tokens[] = {
      u"word",   u"longer words here ", u"\n",         u"\n\n",   u"\t",      u"\b",
      u"\b\b\b", u"\u4E2D\u6587",       u"\U0001F3B5", u"\xDC80", u"\x1b[2J", u"\x7f\u009b",
      u"OK ",    u"  3 *\b\b\b",        u"x",
  };
  for (auto [width, height] : {std::pair{80, 24}, {23, 7}, {12, 3}}) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(testing::Message() << width << "x" << height << " seed " << seed);
      std::mt19937 rng(seed);
      // Uses the generator's raw output, which the standard fixes for a given seed, instead of a
      // distribution, whose results differ between libraries. A failing seed therefore replays the
      // same steps elsewhere.
      auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
      Twin twin(width, height);
      for (int step = 0; step < 300; ++step) {
        const int settle = twin.SettledRow();
        // At least one past the settled row, so pick() below never gets 0, which would divide by
        // zero.
        const int end = std::max(twin.EndRow(), settle + 1);
        switch (pick(10)) {
          case 0:
          case 1:
          case 2: twin.Write(tokens[pick(std::size(tokens))]); break;
          case 3: twin.SetAttribute(static_cast<Attribute>(pick(16))); break;
          // Moves stay at or below the settled row, as settled rows must not change. The braces
          // also fix the order of the two picks.
          case 4: twin.Move({pick(width), settle + pick(end - settle)}); break;
          case 5: twin.Insert(settle + pick(end - settle)); break;
          // Settles at most up to the cursor's row. Since moves, writes and insertions never put
          // the cursor above the settled row, the argument is at least 1.
          case 6: twin.Settle(settle + pick(twin.Cursor().row - settle + 1)); break;
          default:
            twin.Present();
            ASSERT_FALSE(HasFatalFailure());
            break;
        }
      }
      twin.Finish();
      ASSERT_FALSE(HasFatalFailure());
    }
  }
}

TEST(TerminalConsoleTest, EscapesInNamesNeverReachTheTerminal) {
  Twin twin(60, 10);
  twin.Term().SetTitle(
      u"Quill\x1b]0;x\x07"
      u"brook\n");
  const std::u16string names[] = {
      u"\x1b]0;owned\x07", u"\x1b[31mred\x1b[m", u"\u009b2J",
      u"\x1b[?25h",        u"\x1bP+q\x1b\\",     u"\x1b[?1049h",
      u"del\x7f",          u"\u202Eevil",        u"\x90\x9d\x9e\x9f",
  };
  for (const auto& name : names) {
    twin.Write(DisplaySafeText(name) + u"\n");
    // Written raw as well, so the console has to make the cells harmless itself and cannot rely on
    // callers to use DisplaySafeText.
    twin.Write(name + u"\n");
  }
  twin.Term().SetCursorVisible(false);
  twin.Present();
  ASSERT_FALSE(HasFatalFailure());
  // The escape, the bell and the newline each became '?', so the title sequence could not be ended
  // early.
  EXPECT_EQ(twin.Vt().Title(), "Quill?]0;x?brook?");
  EXPECT_FALSE(twin.Vt().CursorVisible());

  // Every byte sent is text or one of the renderer's own sequences.
  StringSink sink;
  {
    // A second console, without a title, finishes and is destroyed before the bytes are examined,
    // so its closing output is covered too.
    TerminalConsole console(sink, 60, 10);
    for (const auto& name : names) console.Write(name + u"\n");
    console.Finish();
  }
  // Once the console's own sequences are removed, an escape byte still in `rest` must have come
  // from a name.
  const std::regex own("\x1b\\[(\\?25[hl]|\\?7[hl]|[0-9]*[ABJK]|[0-9;]*m|2[23];0t)");
  const std::string rest = std::regex_replace(sink.Bytes(), own, "");
  for (size_t i = 0; i < rest.size(); ++i) {
    const auto b = static_cast<unsigned char>(rest[i]);
    EXPECT_FALSE((b < 0x20 && b != '\r' && b != '\n') || b == 0x7F)
        << "byte " << i << ": " << int{b};
    // UTF-8 encodes U+0080 to U+009F as 0xC2 followed by 0x80 to 0x9F, so U+009B would appear as
    // C2 9B. From 0xA0 on the second byte belongs to printable Latin-1.
    if (b == 0xC2 && i + 1 < rest.size()) {
      EXPECT_FALSE(static_cast<unsigned char>(rest[i + 1]) <= 0x9F) << "C1 at " << i;
    }
  }
}

TEST(TerminalConsoleTest, MessageBoxStandsBetweenSettledOutputAndLiveRegion) {
  Twin twin(40, 12);
  twin.Write(u"settled one\nsettled two\nlive one\nlive two");
  twin.Settle(2);
  twin.Present();
  int waits = 0;
  // The callback stands in for waiting on a key; the count shows that Show() waits exactly once.
  ConsoleMessageBox box(twin.Term(), [&] { ++waits; });
  box.Show(u"Quillbrook WARNING:", u"The key could not be opened.\nSecond\tline", BoxIcon::Warning);
  EXPECT_EQ(waits, 1);
  // Flush() and not Present(): the box was never written to the reference buffer, so a comparison
  // would fail.
  twin.Flush();
  std::vector<std::string> text;
  for (const auto& line : twin.Vt().Transcript()) {
    std::string s;
    for (const auto& cell : line) AppendUtf8(s, cell.ch);
    text.push_back(s);
  }
  const std::vector<std::string> expected = {
      "settled one",
      "settled two",
      "+- Quillbrook WARNING: --------+",
      "| The key could not be opened. |",
      "| Second line                  |",
      "|                       [ OK ] |",
      "+------------------------------+",
      "live one",
      "live two",
  };
  EXPECT_EQ(text, expected);
}

TEST(TerminalConsoleTest, MessageBoxTextIsWrappedToTheWidthAndCleaned) {
  // At width 16 the borders and their spaces take four columns, leaving 12 for text:
  // "0123456789ab", then "cdefghij" plus the four columns of "?[2J", where '?' replaces the
  // escape.
  const ScreenBuffer box = ConsoleMessageBox::Layout(u"T", u"0123456789abcdefghij\x1b[2J", 16);
  EXPECT_EQ(box.Width(), 16);
  std::vector<std::u16string> rows;
  for (int32_t r = 0; r < box.EndRow(); ++r) {
    std::u16string row;
    for (const ScreenCell& cell : box.Row(r)) row.push_back(cell.ch);
    while (!row.empty() && row.back() == u' ') row.pop_back();
    // Blank rows are skipped, so the test fixes the box itself but not the spacing around it.
    if (!row.empty()) rows.push_back(row);
  }
  const std::vector<std::u16string> expected = {
      u"+- T ----------+", u"| 0123456789ab |", u"| cdefghij?[2J |",
      u"|       [ OK ] |", u"+--------------+",
  };
  EXPECT_EQ(rows, expected);
}

}  // namespace
