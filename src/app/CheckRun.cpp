#include "app/CheckRun.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "app/BadFileList.h"
#include "app/Colours.h"
#include "app/ConsoleDrawing.h"
#include "console/ConsoleText.h"
#include "discovery/FileFinder.h"
#include "platform/Console.h"
#include "platform/Futex.h"
#include "platform/Paths.h"
#include "platform/Sound.h"
#include "support/system/NamedThread.h"
#include "support/text/Format.h"
#include "support/text/NumberText.h"
#include "verify/CorrectionDamage.h"
#include "verify/DecodeWorker.h"
#include "verify/WavpackFile.h"

namespace {

// Live lines are redrawn at most this often, which sets the spinner's pace.
constexpr uint32_t kDrawPeriodMs = 16;

}  // namespace

uint32_t SlotCountFor(uint32_t processorCount, uint32_t fileCount) {
  const uint32_t limit = std::min<uint32_t>(std::max<uint32_t>(processorCount, 1), 4);
  return fileCount < limit ? fileCount : limit;
}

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
  KeepInterruptNote();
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
  slot.wavpack.Close();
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
        // Idle, or Running again for a second decode.
        state = slot.state.load(std::memory_order_acquire);
      } else if (state == Running) {
        if (drawDue) {
          DrawLiveLine(console_, slot, slot.wavpack.HeaderSamples(), slot.startMark.ElapsedMs());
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
  const FileEntry& entry = *files_.EntryAt(nextIndex_);
  const std::u16string& path = entry.path;
  const std::u16string folder(ParentFolder(path));
  const std::u16string_view name = ItemName(path);

  if (!SameFolderPath(folder, currentFolder_)) {
    DrawFolderHeader(console_, folder);
    currentFolder_ = folder;
  }

  // The search already knows why this one is no file to check; it is never opened, so a pipe
  // or a device cannot stall the run.
  if (!entry.problem.empty()) {
    DrawFileLine(console_, nextIndex_ + 1, files_.Count(), name, false);
    ++nextIndex_;
    return ReportOpenFailure(entry, entry.problem);
  }

  if (slot.thread == nullptr) {
    slot.thread = NamedThread::Create(FormatText(u"QBrook%d", index), DecodeWorker, &slot);
  }
  const bool haveWorker = WorkerReady(slot);

  char openError[256] = {};
  const bool opened = slot.wavpack.Open(path, openError, &slot.reads, hooks_.read);
  DrawFileLine(console_, nextIndex_ + 1, files_.Count(), name, opened && slot.wavpack.OldFormat());

  if (!opened) {
    ++nextIndex_;
    return ReportOpenFailure(entry, FormatText(u"%S", openError));
  }

  StartLiveLine(console_, slot, nextLinePos_);
  slot.fileIndex = nextIndex_;
  slot.path = path;
  slot.reader = hooks_.read;
  slot.startMark.Restart();
  slot.hashAnyway = false;
  ++nextIndex_;
  Decode(slot, haveWorker);
  return true;
}

bool CheckRun::WorkerReady(WorkerSlot& slot) {
  // A worker that could not be started is tried again for every file of its slot.
  return slot.thread->GetState() != NamedThread::State::Stopped || slot.thread->Start();
}

void CheckRun::Decode(WorkerSlot& slot, bool haveWorker) {
  slot.samplesDecoded.store(0, std::memory_order_relaxed);
  slot.state.store(Running, std::memory_order_release);
  WakeWorker(slot);
  if (!haveWorker) CheckOnThisThread(slot);
}

bool CheckRun::DecodeHashed(WorkerSlot& slot, FileFacts& facts) {
  const bool haveWorker = WorkerReady(slot);
  char openError[256] = {};
  if (!slot.wavpack.Open(files_.PathAt(slot.fileIndex), openError, &slot.reads, hooks_.read)) {
    // Gone or changed since the first decode: the digest stays unchecked, which is no pass.
    facts.readFailure = DisplaySafeText(FormatText(u"%S", openError));
    return false;
  }
  slot.hashAnyway = true;
  Decode(slot, haveWorker);
  return true;
}

void CheckRun::CheckOnThisThread(WorkerSlot& slot) {
  // Without its worker the slot would stay Running for ever; decode here so the file is judged.
  if (!mainThreadBuffers_) mainThreadBuffers_ = std::make_unique<DecodeBuffers>();
  const std::atomic<bool> noStop{false};
  DecodeSlotFile(slot, *mainThreadBuffers_, noStop);
}

bool CheckRun::ReportOpenFailure(const FileEntry& entry, std::u16string_view why) {
  const std::u16string reason = DisplaySafeText(why);
  console_.SetTextAttribute(colour::kBrightRed);
  console_.Write(u"\n\t\tCouldn't open!\n");
  console_.SetTextAttribute(colour::kRed);
  console_.Write(FormatText(u"\t\t (\"%s\")\n", reason));
  // Before the list is written: when that fails, the error goes below these lines.
  nextLinePos_ = console_.CursorPosition();
  if (!badList_.WriteOpenFailure(entry.absolute, reason)) return false;
  ++badCount_;
  ++judged_;
  KeepInterruptNote();
  Show();
  hooks_.alertBeep();
  return true;
}

void CheckRun::ShowProblemLine(int32_t& row, const ProblemLine& line) {
  DrawProblemLine(console_, row, line, slots_.get(), slotCount_, nextLinePos_);
}

bool CheckRun::ReportProblem(int32_t& row, const std::vector<ProblemLine>& lines) {
  for (const ProblemLine& line : lines) ShowProblemLine(row, line);
  if (!badList_.WriteProblemGroup(lines)) return false;
  Show();
  hooks_.alertBeep();
  return true;
}

FileFacts CheckRun::FactsOf(WorkerSlot& slot) {
  FileFacts facts;
  // The worker decided from the file's mode whether to hash.
  facts.hashed = slot.hashed;
  if (facts.hashed) {
    uint8_t computed[16];
    slot.md5.Finish(computed);
    std::copy(std::begin(computed), std::end(computed), facts.computed.begin());
    facts.storedReadable = slot.wavpack.StoredDigest(facts.stored);
  }
  facts.headerSamples = slot.wavpack.HeaderSamples();
  facts.decodedSamples = slot.samplesDecoded.load(std::memory_order_relaxed);
  // A hybrid file decoded alone too tells the damage in its correction file from its own.
  const BadBlockShares shares = ShareBadBlocks(
      slot.wavpack.BlockErrors(), slot.failed,
      slot.failedAlone && !slot.reads.correctionPath.empty() ? &*slot.failedAlone : nullptr);
  facts.badBlocks = shares.file;
  facts.correctionBadBlocks = shares.correction;
  // Last, as reading the stored digest above may itself fail.
  const auto shown = [](const std::optional<std::u16string>& reason) {
    return reason ? std::optional<std::u16string>(DisplaySafeText(*reason)) : std::nullopt;
  };
  facts.readFailure = shown(slot.reads.fileFailure);
  facts.correctionReadFailure = shown(slot.reads.correctionFailure);
  facts.correctionUnused = slot.wavpack.CorrectionUnused(slot.reads);
  facts.missingAtStart = slot.reads.start.firstIndex;
  facts.startIndexDamaged = slot.reads.start.indexDamaged;
  return facts;
}

bool CheckRun::Judge(WorkerSlot& slot) {
  FileFacts facts = FactsOf(slot);
  // A stored digest that only the file's end showed is compared all the same: the file is
  // decoded once more, hashed, and judged then.
  if (slot.digestUnhashed && !slot.hashAnyway && DecodeHashed(slot, facts)) return true;
  const Verdict verdict = JudgeFile(facts);
  DrawVerdictMark(console_, slot.linePos, verdict.Bad());
  int32_t row = slot.linePos.row + 1;
  if (!verdict.lengthKnown) ShowProblemLine(row, UnknownLengthLine());
  if (verdict.Bad()) {
    ++badCount_;
    // Each file's problems under its own path, so that the list names the file to restore.
    for (const Holder holder : {Holder::File, Holder::CorrectionFile}) {
      bool listed = false;
      for (const Problem problem : verdict.problems) {
        if (HolderOf(verdict, problem) != holder) continue;
        if (!listed && !badList_.StartRecord(ListedPath(slot, holder))) return false;
        listed = true;
        if (!ReportProblem(row, ProblemLines(verdict, problem))) return false;
      }
    }
  }
  ++judged_;
  KeepInterruptNote();
  console_.SetTextAttribute(colour::kGrey);
  CloseFile(slot);
  return true;
}

std::u16string CheckRun::ListedPath(const WorkerSlot& slot, Holder holder) const {
  const std::u16string& path = files_.EntryAt(slot.fileIndex)->absolute;
  if (holder == Holder::File) return path;
  // The correction file lies beside the file.
  return JoinPath(ParentFolder(path), ItemName(slot.reads.correctionPath));
}

void CheckRun::KeepInterruptNote() {
  console_.SetInterruptNote(FormatText(
      u"Interrupted: %i of %i file%s judged, %i bad so far. Bad files are listed in '%s'.\n",
      judged_, files_.Count(), PluralSuffix(files_.Count()), badCount_,
      DisplaySafeText(badList_.Path())));
}
