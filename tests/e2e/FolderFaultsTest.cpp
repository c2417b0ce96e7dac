// The real binary on folders the search cannot read, or that vanish while it runs: each costs
// only its own files, and the run goes on.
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

TEST(Hardening, UnreadableSubFolderContributesNothingAndTheRunGoesOn) {
  fixtures::TempDir dir;
  const std::string lib = dir.path();
  MakeDir(lib + "/open");
  MakeDir(lib + "/locked");
  MakeDir(lib + "/locked/deeper");
  WriteSample(lib + "/open/one.wv", "int16", 8820, 3);
  WriteSample(lib + "/open/two.wv", "int16", 8820, 4);
  WriteSample(lib + "/locked/bad.wv", "wrong-md5", 8820, 5);
  WriteSample(lib + "/locked/deeper/bad.wv", "truncated", 30000, 6);
  HandOver(lib);
  const Locked locked(lib + "/locked", 0755);
  if (!locked.Unreadable()) GTEST_SKIP() << "this user reads folders of mode 000";

  const RunResult r = RunQuillbrook({.args = {lib}, .uid = locked.uid});
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.err, "") << "an unreadable folder is skipped silently";
  EXPECT_EQ(FoundCount(r.out), 2) << r.out;
  EXPECT_THAT(r.out, Not(HasSubstr("locked")));
  const auto files = FileLines(Lines(r.out));
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[0].ok && files[1].ok) << r.out;
  EXPECT_THAT(r.out, HasSubstr(" All files check out.\n"));
  bool exists = true;
  ReadFile(lib + "/BadFiles.txt", &exists);
  EXPECT_FALSE(exists);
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
  // The outer folders in the order the file system lists them, which a search follows.
  std::map<std::string, int> listingOrder;
  if (DIR* d = ::opendir(lib.c_str())) {
    while (const dirent* item = ::readdir(d)) {
      if (item->d_name[0] == '.') continue;
      listingOrder.emplace(lib + "/" + item->d_name, static_cast<int>(listingOrder.size()));
    }
    ::closedir(d);
  }
  ASSERT_EQ(listingOrder.size(), static_cast<size_t>(kOuter));
  auto outerOf = [&](const std::string& path) { return path.substr(0, lib.size() + 4); };
  // The position in the listing order of the outer folder a path is in; -1 for none.
  auto positionOf = [&](const std::vector<std::string>& open) {
    return open.empty() || !listingOrder.count(outerOf(open[0])) ? -1
                                                                 : listingOrder[outerOf(open[0])];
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
  std::string fault;
  const auto records = ParseList(ReadFile(lib + "/BadFiles.txt"), &fault);
  EXPECT_EQ(fault, "");
  std::set<std::string> recorded;
  for (const Record& record : records) {
    recorded.insert(record.path);
    EXPECT_EQ(record.problems,
              (std::vector<std::string>{"# Couldn't open!", "# (\"can't open file\")"}));
  }
  EXPECT_EQ(recorded, listedGone);
}

}  // namespace
}  // namespace e2e
