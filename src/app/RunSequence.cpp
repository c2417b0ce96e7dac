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
#include "console/ConsoleText.h"
#include "discovery/FileFinder.h"
#include "discovery/PathClassify.h"
#include "platform/Console.h"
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

// The paths given, each looked at once. False when any of them is neither a folder nor a file:
// each such one is reported, and nothing at all is checked, so that none is skipped unseen.
bool ResolveTargets(Console& console, const std::vector<std::u16string>& paths,
                    std::vector<Target>& targets) {
  bool valid = true;
  for (const std::u16string& path : paths) {
    Target target;
    if (ResolveTarget(path, target)) {
      targets.push_back(std::move(target));
      continue;
    }
    console.SetTextAttribute(colour::kBrightRed);
    console.WriteFailure(FormatText(u"Invalid path '%s'\n", DisplaySafeText(target.typed)));
    valid = false;
  }
  return valid;
}

// Searches a folder given to check and shows what the search met. `last`: no target follows.
void SearchTarget(Console& console, PresentingFinder& files, const Target& folder, bool last) {
  const std::u16string shown = DisplaySafeText(folder.typed);
  console.Write(folder.drive ? FormatText(u" Locating all .wv files on drive %s ", shown)
                             : FormatText(u" Locating all .wv files below '%s': ", shown));
  if (folder.IsSystemPath()) {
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
void AddFileTargets(Console& console, PresentingFinder& files, const std::vector<Target>& group) {
  const bool one = group.size() == 1;
  console.Write(one ? std::u16string(u" Checking file:\n")
                    : FormatText(u" Checking %i files:\n", static_cast<uint32_t>(group.size())));
  for (const Target& file : group) {
    if (!file.kernelFileSystem) {
      files.AddFile(file);
      continue;
    }
    console.SetTextAttribute(colour::kYellow);
    console.Write(
        one ? std::u16string(u" .. system path, skipping.\n")
            : FormatText(u" .. system path, skipping '%s'.\n", DisplaySafeText(file.typed)));
    console.SetTextAttribute(colour::kGrey);
  }
}

// Searches the folders and adds the files, in the order given; files given one after another
// are announced together.
void SearchTargets(Console& console, PresentingFinder& files, const std::vector<Target>& targets) {
  std::vector<Target> group;
  for (size_t i = 0; i < targets.size(); ++i) {
    if (!targets[i].folder) {
      group.push_back(targets[i]);
      continue;
    }
    if (!group.empty()) AddFileTargets(console, files, group);
    group.clear();
    SearchTarget(console, files, targets[i], i + 1 == targets.size());
  }
  if (!group.empty()) AddFileTargets(console, files, group);
}

// How the check of the files ended.
struct CheckOutcome {
  int status = kExitOk;
  bool writeFailed = false;  // the write-error exit: no scan time, no key prompt
  uint32_t badCount = 0;
};

CheckOutcome WriteFailed(Console& console) {
  console.WriteFailure(kWriteError);
  return {FailedRunStatus(), true};
}

// Creates the list, lists the folders that could not be searched and checks every file.
CheckOutcome CheckFiles(Console& console, const FileFinder& files,
                        const std::vector<Target>& targets, BadFileList& badList,
                        const RunHooks& hooks) {
  // Three rows a file: its line and room for the lines inserted under it.
  console.ReserveRows(
      static_cast<int32_t>(std::min<int64_t>(3 * int64_t{files.Count()}, INT32_MAX)));

  // Several paths have no folder of their own: their list goes where a single file's goes,
  // and never replaces the list of a whole folder's run.
  if (targets.size() == 1 ? !badList.Create(targets[0].typed)
                          : !badList.CreateInTemporaryFolder()) {
    console.SetTextAttribute(colour::kBrightRed);
    console.WriteFailure(FormatText(u"Couldn't open '%s' (%s) - aborting\n",
                                    DisplaySafeText(badList.Path()),
                                    DisplaySafeText(badList.Failure())));
    return {FailedRunStatus()};
  }
  for (const FolderProblem& folder : files.FolderProblems()) {
    if (!badList.WriteFolderProblem(folder.absolute, folder.reason)) return WriteFailed(console);
  }

  CheckRun run(console, files, badList, SlotCountFor(hooks.processorCount, files.Count()),
               hooks.check);
  const bool written = run.Loop();
  run.DestroyThreads();
  console.SetCursorPosition(run.NextLinePos());
  // Closing writes back what is still buffered; a failure there is a failed write too.
  if (!badList.Close() || !written) return WriteFailed(console);
  return {kExitOk, false, run.BadCount()};
}

// The summary: that everything checks out (and the list goes), or what is bad and where the
// list is.
void Summarise(Console& console, const FileFinder& files, uint32_t badCount, BadFileList& badList,
               const RunHooks& hooks) {
  const auto folderCount = static_cast<uint32_t>(files.FolderProblems().size());
  console.SetTextAttribute(colour::kGrey);
  console.Write(u"____________________________________________\n\n");
  if (badCount == 0 && folderCount == 0) {
    console.SetTextAttribute(colour::kBrightGreen);
    console.Write(files.Count() == 1 ? u" File checks out.\n" : u" All files check out.\n");
    badList.Delete();
    return;
  }
  console.SetTextAttribute(colour::kBrightRed);
  if (badCount != 0) {
    console.Write(FormatText(u"* %i file%s bad.\n", badCount, badCount == 1 ? u" is" : u"s are"));
  }
  // A folder not searched may hold bad files: the run can never say that everything checks out.
  if (folderCount != 0) {
    console.Write(FormatText(u"* %i folder%s couldn't be searched.\n", folderCount,
                             PluralSuffix(folderCount)));
  }
  console.SetTextAttribute(colour::kGrey);
  console.Write(FormatText(u" Bad files are listed in '%s'.\n", DisplaySafeText(badList.Path())));
  hooks.openList(badList.Path());
}

// Steps from the targets to the summary. Returns the exit code; `writeFailed` marks the
// write-error exit, which skips the scan time and the key prompt.
int CheckTargets(Console& console, const std::vector<Target>& targets, const RunHooks& hooks,
                 bool& writeFailed) {
  PresentingFinder files(console);
  SearchTargets(console, files, targets);
  if (files.Count() == 0 && files.FolderProblems().empty()) return kExitOk;
  BadFileList badList;
  const CheckOutcome checked = CheckFiles(console, files, targets, badList, hooks);
  writeFailed = checked.writeFailed;
  if (checked.status != kExitOk) return checked.status;
  Summarise(console, files, checked.badCount, badList, hooks);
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
