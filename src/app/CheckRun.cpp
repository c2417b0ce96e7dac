#include "app/CheckRun.h"

#include <wavpack/wavpack.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "app/BadFileList.h"
#include "app/Colours.h"
#include "app/ConsoleDrawing.h"
#include "discovery/FileFinder.h"
#include "discovery/NameMatch.h"
#include "platform/Console.h"
#include "platform/ConsoleText.h"
#include "platform/Futex.h"
#include "platform/Paths.h"
#include "platform/Sound.h"
#include "support/system/NamedThread.h"
#include "support/text/Format.h"
#include "support/text/NumberText.h"
#include "verify/DecodeWorker.h"
#include "verify/WavpackFile.h"

namespace {

// Live lines are redrawn at most this often, which sets the spinner's pace.
constexpr uint32_t kDrawPeriodMs = 16;

// Rows a line takes when written from column 0 at this width; a line that fills the last
// column moves the cursor on before its line feed, as the console does.
int32_t RowsNeeded(const std::u16string& text, int32_t width) {
  int32_t column = 0;
  for (char16_t ch : text) column = (ch == u'\t') ? (column / 8 + 1) * 8 : column + 1;
  return width > 0 ? column / width + 1 : 1;
}

void AppendHex(std::u16string& line, const uint8_t digest[16]) {
  static const char16_t kHex[] = u"0123456789abcdef";
  line.resize(6);
  for (int i = 0; i < 16; ++i) {
    line.push_back(kHex[digest[i] >> 4]);
    line.push_back(kHex[digest[i] & 15]);
  }
}

uint64_t HeaderCount(WavpackContext* wpc) {
  const int64_t n = WavpackGetNumSamples64(wpc);
  return n < 0 ? kUnknownSampleCount : static_cast<uint64_t>(n);
}

}  // namespace

uint32_t SlotCountFor(uint32_t processorCount, uint32_t fileCount) {
  const uint32_t limit = std::min<uint32_t>(std::max<uint32_t>(processorCount, 1), 4);
  return fileCount < limit ? fileCount : limit;
}

const char16_t* PluralSuffix(int64_t n) { return n == 1 ? u"" : u"s"; }

void AlertBeep() {
  Tone tones[48];
  for (int i = 0; i < 48; i += 2) {
    tones[i] = {50, 10};
    tones[i + 1] = {51, 10};
  }
  PlayTones(tones, 48);
}

CheckRun::CheckRun(Console& console, const FileFinder& files, BadFileList& badList,
                   uint32_t slotCount, CheckHooks hooks)
    : console_(console),
      files_(files),
      badList_(badList),
      hooks_(std::move(hooks)),
      slotCount_(slotCount),
      slots_(new WorkerSlot[slotCount]),
      nextLinePos_(console.CursorPosition()) {
  for (uint32_t i = 0; i < slotCount_; ++i) slots_[i].finishedSignal = &finishedSignal_;
}

CheckRun::~CheckRun() {
  DestroyThreads();
  if (abandoned_) (void)slots_.release();
}

void CheckRun::DestroyThreads() {
  // Ask every worker first and wake the idle ones, so they all end together.
  for (uint32_t i = 0; i < slotCount_; ++i) {
    if (slots_[i].thread != nullptr) slots_[i].thread->Signal();
    WakeWorker(slots_[i]);
  }
  for (uint32_t i = 0; i < slotCount_; ++i) {
    if (slots_[i].thread != nullptr) NamedThread::Destroy(slots_[i].thread);
  }
  // Only now, with no worker left, may a file that was still being decoded be closed. A slot
  // still Running lost its worker to a forced stop in the middle of a file: that thread may
  // yet hold the file and the slot, so both are left alone for the rest of the process.
  for (uint32_t i = 0; i < slotCount_; ++i) {
    if (slots_[i].state.load(std::memory_order_acquire) == Running) {
      abandoned_ = true;
    } else {
      CloseFile(slots_[i]);
    }
  }
}

void CheckRun::CloseFile(WorkerSlot& slot) {
  if (slot.wavpack != nullptr) {
    WavpackCloseFile(slot.wavpack);
    slot.wavpack = nullptr;
  }
  slot.state.store(Idle, std::memory_order_release);
}

bool CheckRun::AnySlotBusy() const {
  for (uint32_t i = 0; i < slotCount_; ++i) {
    if (slots_[i].state.load(std::memory_order_acquire) != Idle) return true;
  }
  return false;
}

void CheckRun::Show() {
  console_.Settle(SettledRow(slots_.get(), slotCount_, nextLinePos_));
  console_.Present();
}

bool CheckRun::Loop() {
  const uint32_t fileCount = files_.Count();
  HiResClock sinceDraw;
  bool drawDue = true;
  while (nextIndex_ < fileCount || AnySlotBusy()) {
    // Read before the pass: a file finished during the pass changes it, so the wait below
    // returns at once instead of missing the news.
    const int32_t seen = finishedSignal_.load(std::memory_order_acquire);
    if (drawDue) sinceDraw.Restart();
    for (uint32_t i = 0; i < slotCount_; ++i) {
      WorkerSlot& slot = slots_[i];
      int32_t state = slot.state.load(std::memory_order_acquire);
      if (state == Finished) {
        if (!Judge(slot)) return false;
        state = Idle;
      } else if (state == Running) {
        if (drawDue) {
          DrawLiveLine(console_, slot, HeaderCount(slot.wavpack), slot.startMark.ElapsedMs());
        }
        continue;
      }
      if (state == Idle && nextIndex_ < fileCount && !Assign(slot, i)) return false;
    }
    Show();
    // Wake when a file is finished, and at least every draw period for the live lines.
    const uint32_t elapsed = sinceDraw.ElapsedMs();
    drawDue = elapsed >= kDrawPeriodMs;
    if (!drawDue) {
      FutexWait(finishedSignal_, seen, kDrawPeriodMs - elapsed);
      drawDue = sinceDraw.ElapsedMs() >= kDrawPeriodMs;
    }
  }
  Show();
  return true;
}

bool CheckRun::Assign(WorkerSlot& slot, uint32_t index) {
  console_.SetCursorPosition(nextLinePos_);
  const std::u16string path = files_.PathAt(nextIndex_);
  const std::u16string folder(ParentFolder(path));
  const std::u16string_view name = ItemName(path);

  if (!EqualsFolded(folder, currentFolder_)) {
    console_.SetTextAttribute(colour::kBrightWhite);
    const bool endsInColon = !folder.empty() && folder.back() == u':';
    console_.Write(FormatText(u"\n> %s%s\n", DisplaySafeText(folder), endsInColon ? u"" : u":"));
    currentFolder_ = folder;
  }

  if (slot.thread == nullptr) {
    slot.thread = NamedThread::Create(FormatText(u"QBrook%d", index), DecodeWorker, &slot);
  }
  // A worker that could not be started is tried again for every file of its slot.
  const bool haveWorker =
      slot.thread->GetState() != NamedThread::State::Stopped || slot.thread->Start();

  char openError[256] = {};
  slot.wavpack = OpenForCheck(path, openError);

  console_.SetTextAttribute(colour::kBrightWhite);
  console_.Write(FormatText(u"% 4i", nextIndex_ + 1));
  console_.SetTextAttribute(colour::kGrey);
  console_.Write(FormatText(u"/%i:  ", files_.Count()));
  const bool oldFormat = slot.wavpack != nullptr && WavpackGetVersion(slot.wavpack) < 4;
  console_.SetTextAttribute(oldFormat ? colour::kYellow : colour::kGrey);
  console_.Write(DisplaySafeText(name));

  if (slot.wavpack == nullptr) {
    ++nextIndex_;
    return ReportOpenFailure(path, openError);
  }

  KeepRoomForLiveLine(console_);
  slot.linePos = console_.CursorPosition();
  console_.Write(u"\n");
  nextLinePos_ = console_.CursorPosition();

  slot.fileIndex = nextIndex_;
  slot.spinIndex = 0;
  slot.spinRounds = 0;
  slot.digitShown = false;
  slot.spinBright = true;
  slot.startMark.Restart();
  slot.samplesDecoded.store(0, std::memory_order_relaxed);
  slot.state.store(Running, std::memory_order_release);
  WakeWorker(slot);
  ++nextIndex_;
  if (!haveWorker) CheckOnThisThread(slot);
  return true;
}

void CheckRun::CheckOnThisThread(WorkerSlot& slot) {
  // Without its worker the slot would stay Running for ever; decode here so the file is judged.
  if (!mainThreadBuffers_) mainThreadBuffers_ = std::make_unique<DecodeBuffers>();
  const std::atomic<bool> noStop{false};
  DecodeSlotFile(slot, *mainThreadBuffers_, noStop);
}

bool CheckRun::ReportOpenFailure(const std::u16string& path, const char* openError) {
  const std::u16string reason = DisplaySafeText(FormatText(u"%S", openError));
  console_.SetTextAttribute(colour::kBrightRed);
  console_.Write(u"\n\t\tCouldn't open!\n");
  console_.SetTextAttribute(colour::kRed);
  console_.Write(FormatText(u"\t\t (\"%s\")\n", reason));
  // The record goes to the disk whole: a run stopped now cannot leave half of it behind.
  if (!badList_.WritePath(path) || !badList_.WriteText(u"# Couldn't open!\n") ||
      !badList_.WriteText(FormatText(u"# (\"%s\")\n", reason)) || !badList_.Flush()) {
    return false;
  }
  nextLinePos_ = console_.CursorPosition();
  ++badCount_;
  Show();
  hooks_.alertBeep();
  return true;
}

void CheckRun::PrintInserted(int32_t& row, std::initializer_list<Segment> segments) {
  std::u16string whole;
  for (const Segment& segment : segments) whole += segment.text;
  const int32_t rows = RowsNeeded(whole, console_.Width());
  for (int32_t k = 0; k < rows; ++k) {
    InsertConsoleLine(console_, row, slots_.get(), slotCount_, nextLinePos_);
  }
  console_.SetCursorPosition({0, row});
  for (const Segment& segment : segments) {
    console_.SetTextAttribute(segment.colour);
    console_.Write(segment.text);
  }
  console_.Write(u"\n");
  row += rows;
}

bool CheckRun::ReportProblem(int32_t& row, std::initializer_list<ProblemLine> lines) {
  for (const ProblemLine& line : lines) {
    PrintInserted(row, line.shown);
    if (!badList_.WriteText(line.listed + u"\n")) return false;
  }
  // Each problem is on the disk before the run goes on.
  if (!badList_.Flush()) return false;
  Show();
  hooks_.alertBeep();
  return true;
}

bool CheckRun::Judge(WorkerSlot& slot) {
  WavpackContext* wpc = slot.wavpack;
  console_.SetCursorPosition(slot.linePos);
  console_.Write(u"  ");

  std::u16string dataLine = u"data: 00000000000000000000000000000000";
  std::u16string md5Line = u" md5: 00000000000000000000000000000000";
  bool md5Unreadable = false;
  bool md5Mismatch = false;
  // The worker decided from the file's mode whether to hash; only a digest it computed
  // can be compared.
  if (slot.hashed) {
    uint8_t computed[16];
    uint8_t stored[16];
    slot.md5.Finish(computed);
    if (!WavpackGetMD5Sum(wpc, stored)) {
      md5Unreadable = true;
    } else {
      AppendHex(dataLine, computed);
      AppendHex(md5Line, stored);
      md5Mismatch = std::memcmp(computed, stored, sizeof computed) != 0;
    }
  }

  const uint64_t expected = HeaderCount(wpc);
  const uint64_t decoded = slot.samplesDecoded.load(std::memory_order_relaxed);
  const bool countKnown = expected != kUnknownSampleCount;
  const int badBlocks = WavpackGetNumErrors(wpc);
  const bool countWrong = countKnown && decoded != expected;
  const bool bad = countWrong || badBlocks != 0 || md5Unreadable || md5Mismatch;

  if (bad) {
    console_.Write(u"   \n");
  } else {
    console_.SetTextAttribute(colour::kBrightGreen);
    console_.Write(u"OK \n");
  }
  int32_t row = slot.linePos.row + 1;

  if (!countKnown) {
    PrintInserted(row, {{colour::kYellow, u"\t\tsample count unknown (-1)"}});
  }
  if (!bad) {
    console_.SetTextAttribute(colour::kGrey);
    CloseFile(slot);
    return true;
  }

  ++badCount_;
  if (!badList_.WritePath(files_.PathAt(slot.fileIndex))) return false;
  if (countWrong) {
    const bool smaller = decoded < expected;
    const std::u16string head =
        smaller ? u"File smaller than expected  " : u"File larger than expected  ";
    const std::u16string counts = FormatText(smaller ? u"(%s < %s frames)." : u"(%s > %s frames).",
                                             GroupedNumber(static_cast<int64_t>(decoded)),
                                             GroupedNumber(static_cast<int64_t>(expected)));
    if (!ReportProblem(
            row, {{{{colour::kGrey, u"\t\t"}, {colour::kBrightRed, head}, {colour::kRed, counts}},
                   u"# " + head + counts}})) {
      return false;
    }
  }
  if (badBlocks != 0) {
    const std::u16string text =
        FormatText(u"File has %i bad block%s.", badBlocks, PluralSuffix(badBlocks));
    if (!ReportProblem(row,
                       {{{{colour::kGrey, u"\t\t"}, {colour::kBrightRed, text}}, u"# " + text}})) {
      return false;
    }
  }
  if (md5Unreadable) {
    const std::u16string text = u"Couldn't read MD5 hash.";
    if (!ReportProblem(row,
                       {{{{colour::kGrey, u"\t\t"}, {colour::kBrightRed, text}}, u"# " + text}})) {
      return false;
    }
  } else if (md5Mismatch) {
    const std::u16string text = u"Data didn't match stored MD5 hash.";
    if (!ReportProblem(row,
                       {{{{colour::kGrey, u"\t\t "}, {colour::kCyan, md5Line}}, u"#  " + md5Line},
                        {{{colour::kGrey, u"\t\t "}, {colour::kCyan, dataLine}}, u"#  " + dataLine},
                        {{{colour::kGrey, u"\t\t"}, {colour::kBrightRed, text}}, u"# " + text}})) {
      return false;
    }
  }
  console_.SetTextAttribute(colour::kGrey);
  CloseFile(slot);
  return true;
}
