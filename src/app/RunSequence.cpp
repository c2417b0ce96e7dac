#include "app/RunSequence.h"

#include <wavpack/wavpack.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "app/BadFileList.h"
#include "app/Colours.h"
#include "app/ConsoleDrawing.h"
#include "app/FolderMenu.h"
#include "app/Verdict.h"
#include "discovery/FileFinder.h"
#include "discovery/PathClassify.h"
#include "platform/Console.h"
#include "platform/ConsoleText.h"
#include "platform/DesktopOpen.h"
#include "platform/FileListing.h"
#include "platform/Paths.h"
#include "support/system/HiResClock.h"
#include "support/system/SystemProbe.h"
#include "support/text/Format.h"
#include "support/text/NumberText.h"

namespace {

// The search keeps the display going (job control, resizes) while it walks a large tree.
class PresentingFinder : public FileFinder {
 public:
  explicit PresentingFinder(Console& console) : console_(console) {}
  void Entering(const std::u16string&) override {
    if (sincePresent_.ElapsedMs() < kPresentPeriodMs) return;
    console_.Present();
    sincePresent_.Restart();
  }

 private:
  static constexpr uint32_t kPresentPeriodMs = 16;
  Console& console_;
  HiResClock sincePresent_;
};

}  // namespace

RunHooks DefaultRunHooks() {
  RunHooks hooks;
  hooks.processorCount = TheSystemProbe().activeProcessorCount;
  hooks.check.alertBeep = AlertBeep;
  hooks.sleepMs = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  hooks.registerFolderMenu = [] { RegisterFolderMenu(); };
  hooks.openList = [](const std::u16string& path) { OpenInDesktop(path); };
  return hooks;
}

namespace {

constexpr char16_t kWriteError[] = u"\nError writing to BadFiles.txt - disk full?\n... aborting.\n";

// A target on the kernel's own file systems, or in a recycle bin or volume-information folder.
bool IsSystemPath(const std::u16string& target) {
  return IsRecycleBin(target) || IsVolumeInfoFolder(target) || IsInKernelFileSystem(target);
}

// Steps from the target to the summary. Returns the exit code; `writeFailed` marks the
// write-error exit, which skips the scan time and the key prompt.
int CheckTarget(Console& console, std::u16string target, bool targetFits, const RunHooks& hooks,
                bool& writeFailed) {
  if (targetFits) NormalisePath(target);
  PresentingFinder files(console);
  if (targetFits && !target.empty() && ItemKindOf(target) == ItemKind::Folder) {
    console.Write(
        IsDrive(target)
            ? FormatText(u" Locating all .wv files on drive %s ", DisplaySafeText(target))
            : FormatText(u" Locating all .wv files below '%s': ", DisplaySafeText(target)));
    if (IsSystemPath(target)) {
      console.SetTextAttribute(colour::kYellow);
      console.Write(u"\n .. system path, skipping.\n");
      return kExitOk;
    }
    console.Present();
    files.Search(SortByName, false, target, u"*.wv");
    console.Write(u"\n");
    for (const FolderProblem& folder : files.FolderProblems()) {
      DrawFolderProblem(console, folder.path, folder.reason);
    }
    if (files.Count() == 0) {
      console.SetTextAttribute(colour::kYellow);
      if (files.FolderProblems().empty()) {
        console.Write(u" .. none found, aborting.\n");
        return kExitOk;
      }
      // Not the end: the folders that could not be searched are still listed.
      console.Write(u" .. none found.\n");
      console.SetTextAttribute(colour::kGrey);
    } else {
      console.SetTextAttribute(colour::kGrey);
      console.Write(FormatText(u" .. %i found.\n", files.Count()));
    }
  } else if (targetFits && IsExistingFile(target)) {
    console.Write(u" Checking file:\n");
    if (IsInKernelFileSystem(target)) {
      console.SetTextAttribute(colour::kYellow);
      console.Write(u" .. system path, skipping.\n");
      return kExitOk;
    }
    files.AddFile(target);
  } else {
    console.SetTextAttribute(colour::kBrightRed);
    console.Write(FormatText(u"Invalid path '%s'\n", DisplaySafeText(target)));
    return kExitFailed;
  }

  // Three rows a file: its line and room for the lines inserted under it.
  console.ReserveRows(
      static_cast<int32_t>(std::min<int64_t>(3 * int64_t{files.Count()}, INT32_MAX)));

  BadFileList badList;
  if (!badList.Create(target)) {
    console.SetTextAttribute(colour::kBrightRed);
    console.Write(FormatText(u"Couldn't open '%s' - aborting\n", DisplaySafeText(badList.Path())));
    return kExitFailed;
  }
  const auto folderCount = static_cast<uint32_t>(files.FolderProblems().size());
  for (const FolderProblem& folder : files.FolderProblems()) {
    if (!badList.WriteFolderProblem(files.AbsolutePathOf(folder.path), folder.reason)) {
      console.Write(kWriteError);
      writeFailed = true;
      return kExitFailed;
    }
  }

  CheckRun run(console, files, badList, SlotCountFor(hooks.processorCount, files.Count()),
               hooks.check);
  const bool written = run.Loop();
  run.DestroyThreads();
  // Closing writes back what is still buffered; a failure there is a failed write too.
  if (!badList.Close() || !written) {
    console.SetCursorPosition(run.NextLinePos());
    console.Write(kWriteError);
    writeFailed = true;
    return kExitFailed;
  }

  console.SetCursorPosition(run.NextLinePos());
  console.SetTextAttribute(colour::kGrey);
  console.Write(u"____________________________________________\n\n");
  if (run.BadCount() == 0 && folderCount == 0) {
    console.SetTextAttribute(colour::kBrightGreen);
    console.Write(files.Count() == 1 ? u" File checks out.\n" : u" All files check out.\n");
    badList.Delete();
    return kExitOk;
  }
  console.SetTextAttribute(colour::kBrightRed);
  if (run.BadCount() != 0) {
    console.Write(
        FormatText(u"* %i file%s bad.\n", run.BadCount(), run.BadCount() == 1 ? u" is" : u"s are"));
  }
  // A folder not searched may hold bad files: the run can never say that everything checks out.
  if (folderCount != 0) {
    console.Write(FormatText(u"* %i folder%s couldn't be searched.\n", folderCount,
                             PluralSuffix(folderCount)));
  }
  console.SetTextAttribute(colour::kGrey);
  console.Write(FormatText(u" Bad files are listed in '%s'.\n", DisplaySafeText(badList.Path())));
  hooks.openList(badList.Path());
  return kExitOk;
}

}  // namespace

int RunQuillbrook(Console& console, const std::vector<std::u16string>& args,
                  const RunHooks& hooks) {
  console.SetTitle(u"Quillbrook");
  hooks.registerFolderMenu();
  HiResClock scanStart;
  console.SetCursorVisible(false);
  DrawBanner(console, WavpackGetLibraryVersionString(), hooks.sleepMs);

  std::u16string target;
  if (!args.empty()) {
    target = args[0];
  } else if (!CurrentFolder(target)) {
    target.clear();
  }
  // A path too long for the file system is refused rather than cut into another path.
  const bool targetFits = PathFitsSystem(target);
  bool writeFailed = false;
  const int result = CheckTarget(console, target, targetFits, hooks, writeFailed);
  if (writeFailed) {
    console.Finish();
    console.SetCursorVisible(true);
    return result;
  }

  console.SetTextAttribute(colour::kGrey);
  if (scanStart.ElapsedMs() >= 1000) {
    const uint32_t ms = scanStart.ElapsedMs();
    const Duration d{static_cast<int32_t>(ms / 3600000),
                     static_cast<int32_t>((ms % 3600000) / 60000),
                     static_cast<float>(ms % 60000) / 1000.0f};
    console.Write(FormatText(u"\n Scan time:  %s\n", DurationText(d)));
  }
  // Without someone at a terminal nobody can press a key, so there is no prompt.
  if (console.CanWaitForKey()) {
    console.Bell();
    console.Write(u"\nPress any key to exit. ");
    // Everything is on the screen before the wait, whatever the writer or the window's height.
    console.Settle(console.CursorPosition().row + 1);
    console.Present();
    console.WaitForKey();
  }
  console.Finish();
  console.SetCursorVisible(true);
  return result;
}
