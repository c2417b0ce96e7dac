// A long check run drawn with the check loop's own drawing, far past 16-bit row numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Colours.h"
#include "app/ConsoleDrawing.h"
#include "platform/PlainConsole.h"
#include "platform/StringSink.h"
#include "platform/TerminalConsole.h"
#include "platform/VtermHarness.h"
#include "support/text/Format.h"

namespace {

std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// Two slots take turns; a file line is printed when a slot takes a file, the spinner turns,
// and the older file is judged: "OK " or a problem line inserted under it while the newer
// file's line (and spinner) sits below. Returns the lines the display should end with.
std::vector<std::string> DrawRun(Console& console, uint32_t fileCount) {
  std::vector<std::string> expected;
  std::vector<size_t> lineOf(fileCount);  // index in `expected` of each file's line
  WorkerSlot slots[2];
  Cell next = console.CursorPosition();
  uint32_t nextIndex = 0;
  uint32_t oldest = 0;
  auto assign = [&](WorkerSlot& slot) {
    console.SetCursorPosition(next);
    if (nextIndex % 100 == 0) {
      const std::u16string folder = FormatText(u"/music/folder%i", nextIndex / 100);
      DrawFolderHeader(console, folder);
      expected.push_back("");
      expected.push_back("> " + Narrow(folder) + ":");
    }
    DrawFileLine(console, nextIndex + 1, fileCount, FormatText(u"track %i.wv", nextIndex), false);
    const std::u16string line =
        FormatText(u"% 4i/%i:  track %i.wv", nextIndex + 1, fileCount, nextIndex);
    StartLiveLine(console, slot, next);
    slot.fileIndex = nextIndex;
    slot.samplesDecoded = 0;
    slot.state = Running;
    lineOf[nextIndex] = expected.size();
    expected.push_back(Narrow(line));
    ++nextIndex;
  };
  auto judge = [&](WorkerSlot& slot) {
    FileFacts facts;
    facts.headerSamples = facts.decodedSamples = 1000;
    facts.badBlocks = slot.fileIndex % 7 == 3 ? 1 : 0;
    const Verdict verdict = JudgeFile(facts);
    DrawVerdictMark(console, slot.linePos, verdict.Bad());
    if (verdict.Bad()) {
      int32_t row = slot.linePos.row + 1;
      for (const ProblemLine& line : ProblemLines(verdict, Problem::BadBlocks)) {
        DrawProblemLine(console, row, line, slots, 2, next);
      }
      expected.insert(expected.begin() + static_cast<long>(lineOf[slot.fileIndex]) + 1,
                      std::string(16, ' ') + "File has 1 bad block.");
      // Only files already printed (the other slot's) sit below it.
      for (uint32_t later = slot.fileIndex + 1; later < nextIndex; ++later) ++lineOf[later];
    } else {
      expected[lineOf[slot.fileIndex]] += "  OK";
    }
    console.SetTextAttribute(colour::kGrey);
    slot.state = Idle;
  };
  while (nextIndex < fileCount || slots[0].state != Idle || slots[1].state != Idle) {
    for (WorkerSlot& slot : slots) {
      if (slot.state == Idle && nextIndex < fileCount) assign(slot);
    }
    for (WorkerSlot& slot : slots) {
      if (slot.state == Running) DrawLiveLine(console, slot, 1000, 0);
    }
    console.Settle(SettledRow(slots, 2, next));
    console.Present();
    WorkerSlot& older = slots[oldest];
    if (older.state == Running)
      judge(older);
    else if (slots[1 - oldest].state == Running)
      judge(slots[1 - oldest]);
    oldest = 1 - oldest;
  }
  console.SetCursorPosition(next);
  console.Write(u"done\n");
  expected.push_back("done");
  return expected;
}

TEST(ConsoleLongRunTest, FiftyThousandLinesThroughThePlainWriter) {
  constexpr uint32_t kFiles = 43000;  // with folder headers and problem lines: 50,000 lines
  StringSink sink;
  PlainConsole console(sink);
  const std::vector<std::string> expected = DrawRun(console, kFiles);
  EXPECT_GT(console.CursorPosition().row, 50000);  // far past 16-bit rows
  EXPECT_GT(expected.size(), 50000u);
  // Settled rows were handed out and forgotten: only the live region is held.
  EXPECT_LE(console.Buffer().EndRow() - console.Buffer().FirstRow(), 8);
  console.Finish();

  const std::string& out = sink.Bytes();
  size_t pos = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const size_t end = out.find('\n', pos);
    ASSERT_NE(end, std::string::npos) << "output ends before line " << i;
    ASSERT_EQ(out.substr(pos, end - pos), expected[i]) << "line " << i;
    pos = end + 1;
  }
  EXPECT_EQ(pos, out.size());
}

// The same on a terminal, drawn across row 32767: everything ends up in the scrollback, in
// order, once. The run starts below 32,000 blank rows so that the test stays quick.
TEST(ConsoleLongRunTest, RunAcrossRow32767OnATerminal) {
  constexpr int32_t kStartRow = 32000;
  constexpr uint32_t kFiles = 1500;
  VTermHarness vt(8, 100);  // every line feed moves the emulator's screen: keep it small
  std::vector<std::string> expected(kStartRow);
  {
    // Hands the bytes over as they are written, as a terminal reads them.
    class Feeding : public ByteSink {
     public:
      explicit Feeding(VTermHarness& vt) : vt_(vt) {}
      void Write(std::string_view bytes) override { vt_.Feed(bytes); }

     private:
      VTermHarness& vt_;
    } feeding(vt);
    TerminalConsole console(feeding, 100, 8);
    console.SetCursorVisible(false);
    console.SetCursorPosition({0, kStartRow});
    const std::vector<std::string> lines = DrawRun(console, kFiles);
    expected.insert(expected.end(), lines.begin(), lines.end());
    EXPECT_GT(console.CursorPosition().row, 32767 + 500);  // crossed while drawing
    console.Finish();
  }
  EXPECT_TRUE(vt.CursorVisible());
  const std::vector<SeenLine> seen = vt.Transcript();
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    std::string text;
    for (const SeenCell& cell : seen[i]) text.push_back(static_cast<char>(cell.ch));
    ASSERT_EQ(text, expected[i]) << "line " << i;
  }
}

}  // namespace
