// The real binary on what real libraries hold besides plain files: links that lead nowhere,
// pipes, sockets, devices, folders it may not enter, links into the kernel's own file systems,
// trees deeper than the path limit. Nothing it meets is left off the screen or the list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "discovery/TempTree.h"
#include "e2e/BadList.h"
#include "e2e/Faults.h"
#include "e2e/PlainOutput.h"
#include "e2e/Runner.h"
#include "fixtures/Fixtures.h"

namespace e2e {
namespace {

using testing::HasSubstr;
using testing::Not;

// One library holds every kind of item at once, and "reasons" maps each file that must fail to the
// words expected for it. The screen, the closing counts and the list are all compared with that
// one map, so a new kind of item needs its entry there and nowhere else.
TEST(HiddenItems, EveryItemTheSearchMeetsIsShownListedAndCounted) {
  fixtures::TempDir dir;
  const std::string lib = dir.path();
  WriteSample(lib + "/a-good.wv", "int16", 4410, 3);
  MakeDir(lib + "/kinds");
  MakeDir(lib + "/kinds/peek");
  WriteSample(lib + "/kinds/peek/y.wv", "int16", 4410, 4);
  MakeDir(lib + "/locked");
  MakeDir(lib + "/locked/inner");
  // Were "locked" entered, this file would add one to the file count and a path that "reasons"
  // lacks.
  WriteSample(lib + "/locked/z.wv", "wrong-md5", 4410, 5);
  const std::string kinds = lib + "/kinds/";
  ASSERT_EQ(::symlink("nowhere.wv", (kinds + "dead.wv").c_str()), 0);
  // A link that cannot be followed may lead to a folder; one that leads nowhere is nothing.
  ASSERT_EQ(::symlink("../locked/inner", (kinds + "into-locked").c_str()), 0);
  // This name has no .wv ending and no target, so it is expected neither among the files nor among
  // the folders. The exact comparisons below fail if it is reported.
  ASSERT_EQ(::symlink("nowhere", (kinds + "gone-disc").c_str()), 0);
  ASSERT_EQ(::symlink("loop.wv", (kinds + "loop.wv").c_str()), 0);
  ASSERT_EQ(::symlink("/proc/self/status", (kinds + "proc.wv").c_str()), 0);
  // Opening a pipe for reading normally blocks until a writer comes, and none does here. That is
  // why the run has a time limit and r.exited is asserted before anything else.
  ASSERT_EQ(::mkfifo((kinds + "pipe.wv").c_str(), 0644), 0);
  ASSERT_TRUE(fixtures::MakeSocket(kinds + "socket.wv"));
  std::map<std::string, std::string> reasons = {
      {kinds + "peek/y.wv", "permission denied"},
      {kinds + "dead.wv", "dangling link"},
      {kinds + "loop.wv", "too many levels of symbolic links"},
      {kinds + "pipe.wv", "named pipe, not a file"},
      {kinds + "proc.wv", "kernel file, not audio"},
      {kinds + "socket.wv", "socket, not a file"},
  };
  // A device node needs privileges; without them that item is left out.
  if (::mknod((kinds + "device.wv").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0) {
    // Added only when the node exists, so the counts taken from reasons.size() hold both ways: 6
    // without the device, 7 with it.
    reasons[kinds + "device.wv"] = "device, not a file";
  }
  HandOver(lib);
  // "peek" may be listed but not entered, "locked" neither; both are root's when the run is
  // another user's.
  const ModeRestore peek{kinds + "peek", 0755};
  // Read permission without search permission lets the names in "peek" be read, but nothing below
  // it can be reached. So it counts twice: y.wv as a bad file and "peek" as a folder that couldn't
  // be searched. Both guards are declared after "dir" and so are destroyed before it, even when an
  // assertion or the skip leaves the test early.
  ASSERT_EQ(::chmod((kinds + "peek").c_str(), 0444), 0);
  const Locked locked(lib + "/locked", 0755);
  if (!locked.Unreadable()) GTEST_SKIP() << "this user reads folders of mode 000";

  const RunResult r = RunQuillbrook({.args = {lib}, .uid = locked.uid, .timeoutSeconds = 60});
  ASSERT_TRUE(r.exited) << "signal " << r.signal << " (a pipe may have stalled the run)";
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.err, "");
  // The order matters here, and the link is expected under its own path, not under that of
  // "locked/inner".
  EXPECT_EQ(FolderLines(Lines(r.out)),
            (std::vector<std::string>{
                " Couldn't search '" + lib + "/kinds/into-locked' (permission denied).",
                " Couldn't search '" + lib + "/kinds/peek' (permission denied).",
                " Couldn't search '" + lib + "/locked' (permission denied)."}));

  const auto lines = Lines(r.out);
  const auto files = FileLines(lines);
  // The extra one is a-good.wv. This has to be an assertion, as front() and back() below need a
  // list that isn't empty.
  ASSERT_EQ(files.size(), reasons.size() + 1) << r.out;
  EXPECT_EQ(FoundCount(r.out), static_cast<int>(files.size()));
  std::map<std::string, std::string> shown;
  for (const FileLine& file : files) {
    if (file.ok) {
      EXPECT_EQ(file.path, lib + "/a-good.wv");
      continue;
    }
    // A bad file takes three lines: its own, "Couldn't open!" and the reason. This keeps both
    // look-ups inside the output.
    ASSERT_LT(file.row + 2, lines.size());
    EXPECT_EQ(Trim(lines[file.row + 1]), "Couldn't open!") << file.path;
    const std::string reason = Trim(lines[file.row + 2]);
    ASSERT_TRUE(reason.starts_with("(\"") && reason.ends_with("\")")) << reason;
    // Drops the two characters at each end: ("dangling link") has 17, so 13 are kept from position
    // 2.
    shown[file.path] = reason.substr(2, reason.size() - 4);
  }
  // A map would hide a path shown twice, but the total asserted above doesn't leave room for one.
  EXPECT_EQ(shown, reasons);
  // Sub-folders first, each complete, then the folder's own files by name.
  EXPECT_EQ(files.front().path, kinds + "peek/y.wv");
  // By name alone "a-good.wv" would come before "kinds", so its last place shows that folders go
  // first.
  EXPECT_EQ(files.back().path, lib + "/a-good.wv");

  const size_t bad = reasons.size();
  // The line break and star before the number keep 6 from matching the end of 16.
  EXPECT_THAT(r.out, HasSubstr("\n* " + std::to_string(bad) +
                               " files are bad.\n* 3 folders "
                               "couldn't be searched.\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("check out")));
  std::map<std::string, std::vector<std::string>> wanted;
  for (const auto& [path, reason] : reasons) {
    wanted[path] = {"# Couldn't open!", "# (\"" + reason + "\")"};
  }
  wanted[kinds + "into-locked"] = {"# Couldn't search folder (permission denied)."};
  wanted[kinds + "peek"] = {"# Couldn't search folder (permission denied)."};
  wanted[lib + "/locked"] = {"# Couldn't search folder (permission denied)."};
  // Whole maps are compared, so a record for a-good.wv or "gone-disc" would fail too.
  EXPECT_EQ(Records(ReadFile(lib + "/BadFiles.txt")), wanted);
}

TEST(HiddenItems, TheKernelsOwnFileSystemsAreNeverSearched) {
  fixtures::TempDir dir;
  const std::string lib = dir.path() + "/lib";
  const std::string elsewhere = dir.path() + "/elsewhere";
  MakeDir(lib);
  MakeDir(elsewhere);
  WriteSample(lib + "/a.wv", "int16", 4410, 3);
  // The run's own current folder is below /proc as /proc/self/cwd: were /proc searched through
  // the link, b.wv would be found there.
  WriteSample(elsewhere + "/b.wv", "int16", 4410, 4);
  ASSERT_EQ(::symlink("/proc", (lib + "/proc").c_str()), 0);
  ASSERT_EQ(::symlink("/sys", (lib + "/sys").c_str()), 0);
  const RunResult r = RunQuillbrook({.args = {lib}, .cwd = elsewhere});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(FoundCount(r.out), 1) << r.out;
  // The links' own paths contain "/proc" as well, so this also rules out a header or an error line
  // for lib/proc.
  EXPECT_THAT(r.out, Not(HasSubstr("/proc")));
  EXPECT_THAT(r.out, HasSubstr(" File checks out.\n"));

  // A target there, however it is named, is a system path.
  for (const std::string& target : {std::string("/proc"), std::string("/proc/self/fd"),
                                    std::string("/sys/kernel"), lib + "/proc/self"}) {
    // The last target begins with the library's path and reaches /proc only through the link, so
    // looking at the start of the typed text would not be enough to catch it.
    const RunResult t = RunQuillbrook({.args = {target}});
    EXPECT_EQ(t.exitCode, 0) << target;
    EXPECT_THAT(t.out, HasSubstr("\n .. system path, skipping.\n")) << target << t.out;
    EXPECT_THAT(t.out, Not(HasSubstr("found"))) << target;
  }
  // The first test meets this same file through a link inside a library, where it is counted as
  // bad. Named as the target, it is skipped instead.
  const RunResult file = RunQuillbrook({.args = {"/proc/self/status"}});
  EXPECT_EQ(file.exitCode, 0);
  EXPECT_THAT(file.out, HasSubstr(" Checking file:\n .. system path, skipping.\n"));
  EXPECT_THAT(file.out, Not(HasSubstr("Couldn't open")));
}

TEST(HiddenItems, FilesBelowThePathLimitAreFoundCheckedAndListed) {
  TempTree tree;
  ASSERT_TRUE(tree.Ok());
  const std::string deep = "lib/" + LongFolders(24);
  std::string good, bad;
  {
    // The samples are made under a short path and kept as bytes, since a path beyond the limit
    // can't be passed to a single system call.
    fixtures::TempDir samples;
    WriteSample(samples.path() + "/good.wv", "int16", 4410, 3);
    WriteSample(samples.path() + "/bad.wv", "truncated", 30000, 4);
    good = ReadFile(samples.path() + "/good.wv");
    bad = ReadFile(samples.path() + "/bad.wv");
  }
  ASSERT_TRUE(tree.DeepFile(deep + "good.wv", good) && tree.DeepFile(deep + "bad.wv", bad) &&
              tree.DeepFile(deep + "more/good.wv", good) && tree.File("lib/near.wv", good));
  // Linux allows 4096 bytes for a path, ending zero included. Without this check a shorter tree
  // would pass and prove nothing.
  ASSERT_GT(tree.Path(deep).size(), 4096u);

  const RunResult r = RunQuillbrook({.args = {tree.Path("lib")}});
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(FoundCount(r.out), 4) << r.out;
  EXPECT_TRUE(FolderLines(Lines(r.out)).empty()) << r.out;
  int ok = 0;
  // Each match adds one: good.wv in two folders and near.wv make 3, and bad.wv is the fourth file
  // found.
  for (const std::string& line : Lines(r.out))
    ok += line.ends_with("good.wv  OK") || line.ends_with("near.wv  OK");
  EXPECT_EQ(ok, 3) << r.out;
  EXPECT_THAT(r.out, HasSubstr("\n* 1 file is bad.\n"));
  const auto records = Records(ReadFile(tree.Path("lib/BadFiles.txt")));
  // Asserted because begin() is dereferenced next.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records.begin()->first, tree.Path(deep + "bad.wv"));
  EXPECT_EQ(GroupFault(records.begin()->second), "");
}

TEST(HiddenItems, ListPathsAreAbsoluteWhileTheScreenKeepsTheTargetAsTyped) {
  fixtures::TempDir dir;
  const std::string home = dir.path();
  MakeDir(home + "/lib");
  MakeDir(home + "/lib/sub");
  MakeDir(home + "/tmp");
  WriteSample(home + "/lib/sub/bad.wv", "wrong-md5", 4410, 3);
  const std::string bad = home + "/lib/sub/bad.wv";
  // The second row shows that a trailing slash isn't doubled, the third that ".." stays on the
  // screen unresolved.
  const struct {
    std::string target;
    std::string header;  // the folder header as shown
  } rows[] = {
      {"lib", "lib/sub"},
      {"./lib/", "./lib/sub"},
      {"lib/sub/..", "lib/sub/../sub"},
  };
  for (const auto& row : rows) {
    const RunResult r = RunQuillbrook({.args = {row.target}, .cwd = home});
    EXPECT_EQ(r.exitCode, 0) << row.target;
    EXPECT_THAT(r.out, HasSubstr("> " + row.header + ":\n")) << row.target;
    const auto records = Records(ReadFile(home + "/lib/BadFiles.txt"));
    // The key must match exactly, so a record written as lib/sub/../sub/bad.wv would count as 0.
    EXPECT_EQ(records.count(bad), 1u) << row.target;
  }
  // A single file with a relative $TMPDIR: the list and its record are still absolute.
  const RunResult r =
      RunQuillbrook({.args = {"lib/sub/bad.wv"}, .cwd = home, .env = {"TMPDIR=tmp"}});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_THAT(r.out, HasSubstr(" Bad files are listed in '" + home + "/tmp/TEMP_BadFiles.txt'.\n"));
  // With a single file as target, the list is looked for in the temporary folder, not beside the
  // file as in the runs above.
  EXPECT_EQ(Records(ReadFile(home + "/tmp/TEMP_BadFiles.txt")).count(bad), 1u);
}

}  // namespace
}  // namespace e2e
