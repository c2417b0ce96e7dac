#include "app/RunSequence.h"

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
#include "platform/SystemConventions.h"
#include "support/system/HiResClock.h"
#include "support/system/SystemProbe.h"
#include "support/text/Format.h"
#include "support/text/NumberText.h"
#include "verify/CheckedFile.h"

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

// A path given to check, cleaned up.
struct Target {
  std::u16string path;
  bool folder = false;
};

// The paths given, cleaned up. False when any of them is neither a folder nor a file: each
// such one is reported, and nothing at all is checked, so that none is skipped unseen.
bool ResolveTargets(Console& console, const std::vector<std::u16string>& paths,
                    std::vector<Target>& targets) {
  bool valid = true;
  for (std::u16string path : paths) {
    // A path too long for the file system is refused rather than cut into another path.
    const bool fits = PathFitsSystem(path);
    if (fits) NormalisePath(path);
    if (fits && !path.empty() && ItemKindOf(path) == ItemKind::Folder) {
      targets.push_back({path, true});
    } else if (fits && IsExistingFile(path)) {
      targets.push_back({path, false});
    } else {
      console.SetTextAttribute(colour::kBrightRed);
      console.WriteFailure(FormatText(u"Invalid path '%s'\n", DisplaySafeText(path)));
      valid = false;
    }
  }
  return valid;
}

// Searches a folder given to check and shows what the search met. `last`: no target follows.
void SearchTarget(Console& console, PresentingFinder& files, const std::u16string& folder,
                  bool last) {
  console.Write(IsDrive(folder)
                    ? FormatText(u" Locating all .wv files on drive %s ", DisplaySafeText(folder))
                    : FormatText(u" Locating all .wv files below '%s': ", DisplaySafeText(folder)));
  if (IsSystemPath(folder)) {
    console.SetTextAttribute(colour::kYellow);
    console.Write(u"\n .. system path, skipping.\n");
    console.SetTextAttribute(colour::kGrey);
    return;
  }
  console.Present();
  const uint32_t before = files.Count();
  const size_t problemsBefore = files.FolderProblems().size();
  files.Search(SortByName, false, folder, u"*.wv");
  console.Write(u"\n");
  for (size_t i = problemsBefore; i < files.FolderProblems().size(); ++i) {
    DrawFolderProblem(console, files.FolderProblems()[i].path, files.FolderProblems()[i].reason);
  }
  if (files.Count() == before) {
    console.SetTextAttribute(colour::kYellow);
    // The run ends here only when there is nothing at all to check or to list; folders that
    // could not be searched are still listed.
    const bool ending = last && files.Count() == 0 && files.FolderProblems().empty();
    console.Write(ending ? u" .. none found, aborting.\n" : u" .. none found.\n");
  } else {
    console.SetTextAttribute(colour::kGrey);
    console.Write(FormatText(u" .. %i found.\n", files.Count() - before));
  }
  console.SetTextAttribute(colour::kGrey);
}

// Adds files given to check one after another on the command line.
void AddFileTargets(Console& console, PresentingFinder& files,
                    const std::vector<std::u16string>& group) {
  const bool one = group.size() == 1;
  console.Write(one ? std::u16string(u" Checking file:\n")
                    : FormatText(u" Checking %i files:\n", static_cast<uint32_t>(group.size())));
  for (const std::u16string& path : group) {
    if (!IsInKernelFileSystem(path)) {
      files.AddFile(path);
      continue;
    }
    console.SetTextAttribute(colour::kYellow);
    console.Write(one ? std::u16string(u" .. system path, skipping.\n")
                      : FormatText(u" .. system path, skipping '%s'.\n", DisplaySafeText(path)));
    console.SetTextAttribute(colour::kGrey);
  }
}

// Steps from the targets to the summary. Returns the exit code; `writeFailed` marks the
// write-error exit, which skips the scan time and the key prompt.
int CheckTargets(Console& console, const std::vector<Target>& targets, const RunHooks& hooks,
                 bool& writeFailed) {
  PresentingFinder files(console);
  // Files given one after another are announced together, in the order given.
  std::vector<std::u16string> group;
  for (size_t i = 0; i < targets.size(); ++i) {
    if (!targets[i].folder) {
      group.push_back(targets[i].path);
      continue;
    }
    if (!group.empty()) AddFileTargets(console, files, group);
    group.clear();
    SearchTarget(console, files, targets[i].path, i + 1 == targets.size());
  }
  if (!group.empty()) AddFileTargets(console, files, group);
  if (files.Count() == 0 && files.FolderProblems().empty()) return kExitOk;

  // Three rows a file: its line and room for the lines inserted under it.
  console.ReserveRows(
      static_cast<int32_t>(std::min<int64_t>(3 * int64_t{files.Count()}, INT32_MAX)));

  // Several paths have no folder of their own: their list goes where a single file's goes,
  // and never replaces the list of a whole folder's run.
  BadFileList badList;
  if (targets.size() == 1 ? !badList.Create(targets[0].path) : !badList.CreateInTemporaryFolder()) {
    console.SetTextAttribute(colour::kBrightRed);
    console.WriteFailure(FormatText(u"Couldn't open '%s' (%s) - aborting\n",
                                    DisplaySafeText(badList.Path()),
                                    DisplaySafeText(badList.Failure())));
    return FailedRunStatus();
  }
  const auto folderCount = static_cast<uint32_t>(files.FolderProblems().size());
  for (const FolderProblem& folder : files.FolderProblems()) {
    if (!badList.WriteFolderProblem(files.AbsolutePathOf(folder.path), folder.reason)) {
      console.WriteFailure(kWriteError);
      writeFailed = true;
      return FailedRunStatus();
    }
  }

  CheckRun run(console, files, badList, SlotCountFor(hooks.processorCount, files.Count()),
               hooks.check);
  const bool written = run.Loop();
  run.DestroyThreads();
  // Closing writes back what is still buffered; a failure there is a failed write too.
  if (!badList.Close() || !written) {
    console.SetCursorPosition(run.NextLinePos());
    console.WriteFailure(kWriteError);
    writeFailed = true;
    return FailedRunStatus();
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
  console.SetInterruptNote(u"Interrupted before any file was judged.\n");
  console.SetTitle(u"Quillbrook");
  hooks.registerFolderMenu();
  HiResClock scanStart;
  console.SetCursorVisible(false);
  DrawBanner(console, WavpackLibraryVersion(), hooks.sleepMs);

  std::vector<std::u16string> paths = args;
  if (paths.empty()) {
    paths.emplace_back();
    if (!CurrentFolder(paths[0])) paths[0].clear();
  }
  std::vector<Target> targets;
  bool writeFailed = false;
  const int result = ResolveTargets(console, paths, targets)
                         ? CheckTargets(console, targets, hooks, writeFailed)
                         : FailedRunStatus();
  // The run is over: what follows is its end, which an interrupt cannot cut short of anything.
  console.SetInterruptNote(u"");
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
