#pragma once
// A long check run drawn on a console the way the check loop draws it: two slots take turns, a
// file line is printed when a slot takes a file, the spinner turns, and the older file is judged
// while the newer one's line sits below it. For the display tests of every console.
#include <string>
#include <vector>

#include "app/Colours.h"
#include "app/ConsoleDrawing.h"
#include "platform/Console.h"
#include "support/text/Format.h"

namespace apptest {

inline std::string Narrow(const std::u16string& text) {
  return std::string(text.begin(), text.end());
}

// Two slots take turns; a file line is printed when a slot takes a file, the spinner turns,
// and the older file is judged: "OK " or a problem line inserted under it while the newer
// file's line (and spinner) sits below. Returns the lines the display should end with.
inline std::vector<std::string> DrawRun(Console& console, uint32_t fileCount) {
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

}  // namespace apptest
