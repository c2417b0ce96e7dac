// The real binary on folders the search cannot read, or that vanish or fail while it runs: each
// is shown, listed and counted, costs only its own files, and the run goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>

#include "e2e/BadList.h"
#include "e2e/Faults.h"
#include "e2e/PlainOutput.h"
#include "e2e/Runner.h"
#include "fixtures/Fixtures.h"

namespace e2e {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST(Hardening, AFolderTheUserMayNotReadIsShownListedAndCountedAndTheRunGoesOn) {
  // With files elsewhere, and with nothing else to check: the folder is reported either way,
  // and the run never says that everything checks out.
  for (const bool otherFiles : {true, false}) {
    SCOPED_TRACE(otherFiles ? "other files" : "nothing else");
    fixtures::TempDir dir;
    const std::string lib = dir.path();
    MakeDir(lib + "/locked");
    MakeDir(lib + "/locked/deeper");
    WriteSample(lib + "/locked/bad.wv", "wrong-md5", 8820, 5);
    WriteSample(lib + "/locked/deeper/bad.wv", "truncated", 30000, 6);
    if (otherFiles) {
      MakeDir(lib + "/open");
      WriteSample(lib + "/open/one.wv", "int16", 8820, 3);
      WriteSample(lib + "/open/two.wv", "int16", 8820, 4);
    }
    HandOver(lib);
    const Locked locked(lib + "/locked", 0755);
    if (!locked.Unreadable()) GTEST_SKIP() << "this user reads folders of mode 000";

    const RunResult r = RunQuillbrook({.args = {lib}, .uid = locked.uid});
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(FolderLines(Lines(r.out)), std::vector<std::string>{" Couldn't search '" + lib +
                                                                  "/locked' (permission denied)."});
    const auto files = FileLines(Lines(r.out));
    if (otherFiles) {
      EXPECT_EQ(FoundCount(r.out), 2) << r.out;
      ASSERT_EQ(files.size(), 2u);
      EXPECT_TRUE(files[0].ok && files[1].ok) << r.out;
    } else {
      EXPECT_THAT(r.out, HasSubstr("\n .. none found.\n"));
      EXPECT_TRUE(files.empty());
    }
    EXPECT_THAT(r.out, HasSubstr("\n* 1 folder couldn't be searched.\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("check out")));
    EXPECT_THAT(r.out, Not(HasSubstr(" bad.\n")));
    EXPECT_THAT(r.out, HasSubstr(" Bad files are listed in '" + lib + "/BadFiles.txt'.\n"));
    bool exists = false;
    const auto records = Records(ReadFile(lib + "/BadFiles.txt", &exists));
    ASSERT_TRUE(exists);
    EXPECT_EQ(records, (std::map<std::string, std::vector<std::string>>{
                           {lib + "/locked", {"# Couldn't search folder (permission denied)."}}}));
  }
}

TEST(Hardening, AListingThatFailsPartWayIsReportedAndWhatWasReadIsChecked) {
  fixtures::TempDir dir;
  const std::string lib = dir.path();
  MakeDir(lib + "/flaky");
  for (const char* name : {"a.wv", "b.wv", "c.wv"})
    WriteSample(lib + "/flaky/" + name, "int16", 4410, 3);
  WriteSample(lib + "/steady.wv", "int16", 4410, 4);

  const RunResult r = RunQuillbrook(
      {.args = {lib}, .env = {"LD_PRELOAD=" QB_LISTING_FAULT, "QB_FAIL_LISTING=/flaky"}});
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(FolderLines(Lines(r.out)),
            std::vector<std::string>{" Couldn't search '" + lib + "/flaky' (input/output error)."});
  // The one item read before the failure is still checked.
  const auto files = FileLines(Lines(r.out));
  ASSERT_EQ(files.size(), 2u) << r.out;
  EXPECT_TRUE(files[0].path.starts_with(lib + "/flaky/")) << files[0].path;
  EXPECT_EQ(files[1].path, lib + "/steady.wv");
  EXPECT_TRUE(files[0].ok && files[1].ok) << r.out;
  EXPECT_THAT(r.out, HasSubstr("\n* 1 folder couldn't be searched.\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("check out")));
  EXPECT_EQ(Records(ReadFile(lib + "/BadFiles.txt")),
            (std::map<std::string, std::vector<std::string>>{
                {lib + "/flaky", {"# Couldn't search folder (input/output error)."}}}));
}

TEST(Hardening, FoldersRemovedDuringTheSearchCostOnlyTheirOwnFiles) {
  fixtures::TempDir dir;
  const std::string lib = dir.path() + "/lib";
  MakeDir(lib);
  const std::string sample = dir.path() + "/sample.wv";
  WriteSample(sample, "int16", 2205, 3);
  // 60 folders of 50 sub-folders: a search long enough to be caught in the middle. Two
  // sub-folders of each hold a file.
  constexpr int kOuter = 60, kInner = 50;
  std::set<std::string> all;
  for (int a = 0; a < kOuter; ++a) {
    char outer[16];
    std::snprintf(outer, sizeof outer, "/a%02d", a);
    MakeDir(lib + outer);
    for (int b = 0; b < kInner; ++b) {
      char inner[16];
      std::snprintf(inner, sizeof inner, "/b%02d", b);
      const std::string folder = lib + outer + inner;
      MakeDir(folder);
      if (b == 0 || b == kInner / 2) {
        Link(sample, folder + "/x.wv");
        all.insert(folder + "/x.wv");
      }
    }
  }
  auto outerOf = [&](const std::string& path) { return path.substr(0, lib.size() + 4); };
  // The position in the search's order (name order: a00, a01, ...) of the outer folder a path
  // is in; -1 for none.
  auto positionOf = [&](const std::vector<std::string>& open) {
    if (open.empty()) return -1;
    const std::string outer = outerOf(open[0]);
    return outer.size() == lib.size() + 4 && outer[lib.size() + 1] == 'a'
               ? std::stoi(outer.substr(lib.size() + 2))
               : -1;
  };

  RunResult r;
  std::set<std::string> removed;  // outer folders taken away
  std::string caughtIn;
  for (int attempt = 0; attempt < 8 && caughtIn.empty(); ++attempt) {
    BackgroundRun run({.args = {lib}});
    ASSERT_GT(run.pid(), 0);
    // Catch the search with a folder of the middle half open: then it is surely mid-way.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline && ProcessState(run.pid()) != 'Z' &&
           run.Output().find(" found.") == std::string::npos) {
      const int at = positionOf(OpenFoldersBelow(run.pid(), lib));
      if (at < kOuter / 4) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        continue;
      }
      if (at >= 3 * kOuter / 4) break;  // too late for this run
      ASSERT_TRUE(StopAndWait(run));
      const auto open = OpenFoldersBelow(run.pid(), lib);
      const int stoppedAt = positionOf(open);
      if (stoppedAt >= kOuter / 4 && stoppedAt < 3 * kOuter / 4) {
        caughtIn = open[0];
        break;
      }
      ASSERT_TRUE(run.Signal(SIGCONT));
    }
    if (caughtIn.empty()) continue;  // the search got away: try again
    // Take away the outer folder being searched right now and every odd one, so that some
    // go before the search reaches them and some after it listed their files.
    removed.insert(outerOf(caughtIn));
    for (int a = 1; a < kOuter; a += 2) {
      char outer[16];
      std::snprintf(outer, sizeof outer, "/a%02d", a);
      removed.insert(lib + outer);
    }
    for (const std::string& folder : removed) RemoveTree(folder);
    ASSERT_TRUE(run.Signal(SIGCONT));
    r = run.Wait();
  }
  ASSERT_FALSE(caughtIn.empty()) << "the search could not be caught in the middle";

  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  std::set<std::string> kept, gone;
  for (const std::string& path : all) (removed.count(outerOf(path)) ? gone : kept).insert(path);

  const auto lines = Lines(r.out);
  const auto files = FileLines(lines);
  const int found = FoundCount(r.out);
  ASSERT_EQ(static_cast<int>(files.size()), found) << r.out;
  std::set<std::string> listedGone;
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i].number, static_cast<int>(i) + 1);
    EXPECT_EQ(files[i].count, found);
    ASSERT_EQ(all.count(files[i].path), 1u) << files[i].path;
    if (kept.count(files[i].path)) {
      EXPECT_TRUE(files[i].ok) << lines[files[i].row];
    } else {
      // Listed before its folder went: it cannot be opened any more.
      listedGone.insert(files[i].path);
      EXPECT_FALSE(files[i].ok);
      ASSERT_LT(files[i].row + 1, lines.size());
      EXPECT_EQ(Trim(lines[files[i].row + 1]), "Couldn't open!");
    }
  }
  std::set<std::string> listed;
  for (const FileLine& f : files) listed.insert(f.path);
  for (const std::string& path : kept) EXPECT_EQ(listed.count(path), 1u) << "lost: " << path;

  // Caught mid-way, some removed folders had been searched and some not.
  ASSERT_GT(listedGone.size(), 0u) << "caught in " << caughtIn;
  EXPECT_LT(listedGone.size(), gone.size()) << "caught in " << caughtIn;
  EXPECT_THAT(r.out, HasSubstr("* " + std::to_string(listedGone.size()) +
                               (listedGone.size() == 1 ? " file is bad.\n" : " files are bad.\n")));
  // A folder listed by its parent but gone before the search entered it is reported: its files
  // were never seen. Only removed folders are.
  std::set<std::string> unsearched;
  for (const std::string& line : Lines(r.out)) {
    if (!line.starts_with(" Couldn't search '")) continue;
    EXPECT_TRUE(line.ends_with("' (no such file or directory).")) << line;
    const size_t end = line.rfind("' (");
    unsearched.insert(line.substr(18, end - 18));
  }
  EXPECT_FALSE(unsearched.empty()) << "odd folders after the stop were never entered";
  for (const std::string& folder : unsearched) {
    EXPECT_EQ(removed.count(outerOf(folder)), 1u) << "a kept folder was not searched: " << folder;
  }
  const size_t n = unsearched.size();
  EXPECT_THAT(r.out, HasSubstr("* " + std::to_string(n) + " folder" + (n == 1 ? "" : "s") +
                               " couldn't be searched.\n"));
  std::string fault;
  const auto records = ParseList(ReadFile(lib + "/BadFiles.txt"), &fault);
  EXPECT_EQ(fault, "");
  std::set<std::string> recordedFiles, recordedFolders;
  for (const Record& record : records) {
    if (unsearched.count(record.path)) {
      recordedFolders.insert(record.path);
      EXPECT_EQ(record.problems,
                std::vector<std::string>{"# Couldn't search folder (no such file or directory)."});
    } else {
      recordedFiles.insert(record.path);
      EXPECT_EQ(record.problems,
                (std::vector<std::string>{"# Couldn't open!", "# (\"can't open file\")"}));
    }
  }
  EXPECT_EQ(recordedFiles, listedGone);
  EXPECT_EQ(recordedFolders, unsearched);
}

}  // namespace
}  // namespace e2e
