/*
 * Draws single pieces of the check screen into a console held in memory, then reads back text,
 * colours and cursor. The live-line tests call DrawLiveLine repeatedly on one WorkerSlot, which
 * carries the line's position and the spinner's state from call to call. Other tests check that
 * inserting a row moves every remembered position below it, and which row is the first that may
 * still change. The banner tests replace the sleep with a recorder and look at the dot's colour at
 * each present; that record is shared, so each test clears it before drawing.
 */
#include "app/ConsoleDrawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Colours.h"
#include "console/MemoryConsole.h"

namespace {

TEST(ConsoleDrawingTest, ProgressDigit) {
  struct Case {
    uint64_t decoded, header;
    int32_t digit;
  };
  // The digit is the number of whole tenths decoded: 29 of 100 gives 2 and 30 gives 3. It stops at
  // 9, so a complete file still needs one cell. The last row is exactly one half, hence 5, and an
  // unknown total stays at 0.
  const Case cases[] = {
      {0, 100, 0},
      {29, 100, 2},
      {30, 100, 3},
      {49, 100, 4},
      {99, 100, 9},
      {100, 100, 9},
      {150, 100, 9},  // more than the header says: capped
      {0, 0, 0},      // header count 0: no division
      {5, 0, 9},
      {123456, kUnknownSampleCount, 0},
      {0xFFFFFFFEull, 0xFFFFFFFFull, 9},                  // 32-bit counts near the top
      {0x7FFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFEull, 5},  // ten times would overflow 64 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressDigit(c.decoded, c.header), c.digit) << c.decoded << " of " << c.header;
  }
}

class LiveLineTest : public testing::Test {
 protected:
  LiveLineTest() {
    console.SetCursorPosition({0, 2});
    console.Write(u"   1/9:  name.wv");
    // The text written is 16 cells long, so the remembered position is column 16 of row 2. Line()
    // cuts at the same column and returns only what was drawn after the name.
    slot.linePos = console.CursorPosition();
    slot.spinBright = true;  // as a fresh assignment sets it
  }
  std::u16string Line() const { return console.RowText(2).substr(16); }

  MemoryConsole console{80};
  WorkerSlot slot;
};

TEST_F(LiveLineTest, DigitRules) {
  struct Step {
    uint64_t decoded;
    uint32_t elapsedMs;
    std::u16string shown;  // the cells after the name
  };
  struct Case {
    const char* name;
    uint64_t header;
    std::vector<Step> steps;
  };
  // A digit first appears at 3,000 ms, and only if less than half is decoded by then. Once shown
  // it stays: 650 of 1,000 is past half but reads 6, because 300 of 1,000 had switched it on. The
  // spinner moves one character per call, with or without a digit.
  const Case cases[] = {
      {"short file: never a digit", 1000, {{100, 500, u"  *"}, {900, 2900, u"  \\"}}},
      {"30% after three seconds",
       1000,
       {{100, 2999, u"  *"},
        {300, 3000, u"  3 \\"},
        {650, 9000, u"  6 |"},
        {2000, 9100, u"  9 /"}}},
      {"60% after three seconds: never", 1000, {{600, 3000, u"  *"}, {700, 60000, u"  \\"}}},
      {"exactly half: never", 1000, {{500, 3000, u"  *"}}},
      {"unknown count: 0 stays",
       kUnknownSampleCount,
       {{5000, 3100, u"  0 *"}, {9000000, 50000, u"  0 \\"}}},
      {"header count 0", 0, {{0, 3000, u"  0 *"}, {10, 3100, u"  9 \\"}}},
  };
  for (const Case& c : cases) {
    console.SetCursorPosition(slot.linePos);
    // Six blanks cover the five cells of the longest form, "  9 *", so nothing from the case
    // before can show through.
    console.Write(u"      ");  // a fresh file line
    // All cases share the fixture's slot. A digitShown left true would let the next case show a
    // digit too early, and a spinIndex left over would not start at "*".
    slot.digitShown = false;
    slot.spinIndex = 0;
    slot.spinRounds = 0;
    for (const Step& step : c.steps) {
      slot.samplesDecoded = step.decoded;
      DrawLiveLine(console, slot, c.header, step.elapsedMs);
      EXPECT_EQ(Line(), step.shown) << c.name << " at " << step.elapsedMs << " ms";
      // "\b" takes the cursor back to the start of the spinner area.
      EXPECT_EQ(console.CursorPosition(), (Cell{slot.linePos.column + 2, slot.linePos.row}))
          << c.name;
    }
  }
}

TEST_F(LiveLineTest, DigitIsCyanAndSpinnerTogglesBrightEveryTwentyCalls) {
  // 5 of 100 at 3,000 ms is below half, so the digit 0 is there from the first call and the
  // spinner stays in the same cell throughout.
  slot.samplesDecoded = 5;
  const std::u16string spinner = u"*\\|/-";
  for (int call = 0; call < 45; ++call) {
    DrawLiveLine(console, slot, 100, 3000);
    ASSERT_EQ(Line(), std::u16string(u"  0 ") + spinner[call % 5]) << call;
    // Twenty calls are four turns of the five characters. Calls 0 to 19 are bright, 20 to 39 plain
    // and 40 to 44 bright again.
    const Attribute expected = (call / 20) % 2 == 0 ? colour::kBrightCyan : colour::kCyan;
    EXPECT_EQ(console.AttributeAt({slot.linePos.column + 4, 2}), expected) << call;
    EXPECT_EQ(console.AttributeAt({slot.linePos.column + 2, 2}), colour::kCyan) << call;
  }
  // 45 calls are two spans of twenty and one more turn of five. The index is back at 0, one turn
  // is counted towards the next change, and the colour is bright.
  EXPECT_EQ(slot.spinIndex, 0);
  EXPECT_EQ(slot.spinRounds, 1);
  EXPECT_TRUE(slot.spinBright);
}

TEST(ConsoleDrawingTest, InsertConsoleLineKeepsRememberedRowsInStep) {
  MemoryConsole console(40);
  WorkerSlot slots[3];
  console.Write(u"banner\n   1/3:  a.wv\n   2/3:  b.wv\n   3/3:  c.wv\n");
  // "   1/3:  a.wv" takes 13 cells, so column 13 is just after each name. The banner has row 0,
  // the files rows 1 to 3, and the next free line is row 4.
  slots[0].linePos = {13, 1};
  slots[1].linePos = {13, 2};
  slots[2].linePos = {13, 3};
  slots[0].state = Finished;
  slots[1].state = Running;  // slot 2 is idle: moved all the same
  Cell next = console.CursorPosition();
  ASSERT_EQ(next, (Cell{0, 4}));
  console.SetCursorPosition({0, 2});
  const Cell cursor = console.CursorPosition();
  console.SetTextAttribute(colour::kBrightRed);

  // The first insertion moves b.wv to row 3, c.wv to 4 and next to 5; the second, at row 3, moves
  // them to 4, 5 and 6. a.wv lies above both and keeps row 1.
  InsertConsoleLine(console, 2, slots, 3, next);
  InsertConsoleLine(console, 3, slots, 3, next);

  // Inserting must leave the caller's cursor and colour as they were, even with the cursor on the
  // very row that is inserted.
  EXPECT_EQ(console.CursorPosition(), cursor);
  EXPECT_EQ(console.TextAttribute(), colour::kBrightRed);
  EXPECT_EQ(slots[0].linePos, (Cell{13, 1}));
  EXPECT_EQ(slots[1].linePos, (Cell{13, 4}));
  EXPECT_EQ(slots[2].linePos, (Cell{13, 5}));
  EXPECT_EQ(next, (Cell{0, 6}));
  EXPECT_EQ(console.RowText(1), u"   1/3:  a.wv");
  EXPECT_EQ(console.RowText(2), u"");
  EXPECT_EQ(console.RowText(3), u"");
  EXPECT_EQ(console.RowText(4), u"   2/3:  b.wv");
  EXPECT_EQ(console.RowText(5), u"   3/3:  c.wv");
  // The new row is filled with black and not with the bright red in force at the time.
  EXPECT_EQ(console.AttributeAt({0, 2}), colour::kBlack);
  // The spinner of the lower file now lands on its own line.
  slots[1].samplesDecoded = 0;
  slots[1].spinBright = true;
  DrawLiveLine(console, slots[1], 100, 0);
  EXPECT_EQ(console.RowText(4), u"   2/3:  b.wv  *");
}

TEST(ConsoleDrawingTest, SettledRowIsTheTopmostWritableRow) {
  struct Case {
    const char* name;
    int32_t states[2];
    int32_t rows[2];
    int32_t next;
    int32_t settled;
  };
  // An idle slot's old row is ignored: with slot 0 idle at row 3 and slot 1 finished at 7, the
  // answer is 7. If no slot is busy, the next line is the limit.
  const Case cases[] = {
      {"all idle: the next line", {Idle, Idle}, {3, 7}, 9, 9},
      {"a running slot holds its row", {Running, Idle}, {3, 7}, 9, 3},
      {"a finished slot still holds it", {Idle, Finished}, {3, 7}, 9, 7},
      {"topmost of both", {Running, Finished}, {8, 5}, 9, 5},
  };
  for (const Case& c : cases) {
    WorkerSlot slots[2];
    for (int i = 0; i < 2; ++i) {
      slots[i].state = c.states[i];
      slots[i].linePos = {10, c.rows[i]};
    }
    EXPECT_EQ(SettledRow(slots, 2, Cell{0, c.next}), c.settled) << c.name;
  }
}

TEST(ConsoleDrawingTest, KeepRoomForLiveLineStartsANewRowOnlyWhenNeeded) {
  for (int32_t column : {0, 34, 35, 39}) {
    MemoryConsole console(40);
    console.SetCursorPosition({column, 0});
    KeepRoomForLiveLine(console);
    // "  9 *" and the "OK \n" verdict must fit without wrapping.
    const bool fits = column + kLiveLineCells < 40;
    EXPECT_EQ(console.CursorPosition(), fits ? (Cell{column, 0}) : (Cell{0, 1})) << column;
  }
}

// The banner's frames, seen through an injected sleep and the console's present hook.
std::vector<uint32_t> sleeps;
// A plain function can't capture a local vector, so the sleeps are recorded at namespace scope and
// outlive a single test.
void RecordSleep(uint32_t ms) { sleeps.push_back(ms); }

TEST(ConsoleDrawingTest, BannerAnimatesTheDotInThirtySevenFrames) {
  sleeps.clear();
  MemoryConsole console(80);
  console.SetAnimates(true);
  const Cell dot{32, 1};
  std::vector<Attribute> frames;
  int32_t maxSettleDuringFrames = -1;
  console.onPresent = [&] {
    frames.push_back(console.AttributeAt(dot));
    // The first 38 presents are the black print and the 37 frames. Rows settled after those are
    // left out, because the banner may let go of the dot's row once the animation is over.
    if (frames.size() <= 38 && !console.SettleCalls().empty()) {
      maxSettleDuringFrames = std::max(maxSettleDuringFrames, console.SettleCalls().back());
    }
  };
  DrawBanner(console, "5.6.0", RecordSleep);

  EXPECT_EQ(console.RowText(0), u"");
  EXPECT_EQ(console.RowText(1), u"- Quillbrook v2.0 BETA2 -  sound.proof verifier");
  EXPECT_EQ(console.RowText(2), u"    built with Wavpack 5.6.0");
  EXPECT_EQ(console.RowText(3), u" __");
  EXPECT_EQ(console.RowText(4), u"");
  EXPECT_EQ(console.CursorPosition(), (Cell{0, 5}));
  EXPECT_EQ(console.TextAttribute(), colour::kGrey);
  EXPECT_EQ(console.AttributeAt({0, 1}), colour::kBrightCyan);
  EXPECT_EQ(console.AttributeAt({27, 1}), colour::kCyan);

  // One sleep of 50 ms follows from each of the 37 frames, 1.85 seconds in all, which the recorder
  // spares the test.
  EXPECT_EQ(sleeps, std::vector<uint32_t>(37, 50));
  // Before the first frame, then 37 frames: 0 1 2 3 4, then (3 2 1 0 1 2 3 4) four times.
  const std::vector<Attribute> expected = {
      0,                                                       // printed black
      0,  4, 5, 12, 13,                                        //
      12, 5, 4, 0,  4,  5, 12, 13, 12, 5, 4, 0, 4, 5, 12, 13,  //
      12, 5, 4, 0,  4,  5, 12, 13, 12, 5, 4, 0, 4, 5, 12, 13,  //
      13,                                                      // after the animation: settled
  };
  // The colour steps 0 to 4 appear here as attributes 0, 4, 5, 12 and 13. Five frames up and four
  // swings of eight make 37; the first print and the last present bring the list to 39.
  EXPECT_EQ(frames, expected);
  EXPECT_EQ(maxSettleDuringFrames, dot.row);  // the dot's row stays live while it animates
  EXPECT_EQ(console.SettleCalls().back(), 5);
}

TEST(ConsoleDrawingTest, BannerOffATerminalShowsTheLastFrameAtOnce) {
  sleeps.clear();
  MemoryConsole console(80);  // frames are not seen one by one
  // SetAnimates is not called here, so the dot gets its final colour with no sleeps, while text,
  // cursor and settled row match the animated banner.
  DrawBanner(console, "5.6.0", RecordSleep);
  EXPECT_TRUE(sleeps.empty());
  EXPECT_EQ(console.RowText(1), u"- Quillbrook v2.0 BETA2 -  sound.proof verifier");
  EXPECT_EQ(console.AttributeAt({32, 1}), colour::kBrightMagenta);
  EXPECT_EQ(console.CursorPosition(), (Cell{0, 5}));
  EXPECT_EQ(console.SettleCalls().back(), 5);
}

}  // namespace
