// The real binary on a library of twenty thousand files: each is judged once, in order.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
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

// Builds a library of hard links to one good and one bad sample, runs the real binary over it
// once, and checks the console output and then the list file against the same expected set. While
// linking, it records every path and every bad path; those two sets are the reference for all
// later checks. The console must number the files without a gap and give each path its expected
// verdict, and the list must hold exactly the bad paths.
TEST(Hardening, TwentyThousandFilesAreEachJudgedOnceInOrder) {
  constexpr int kFolders = 20, kPerFolder = 1000, kFiles = kFolders * kPerFolder;
  constexpr int kBadEvery = 50;  // 400 bad files
  fixtures::TempDir dir;
  const std::string lib = dir.path() + "/lib";
  MakeDir(lib);
  const std::string good = dir.path() + "/good.wv", bad = dir.path() + "/bad.wv";
  WriteSample(good, "int16", 2205, 3);
  fixtures::Expected wrong;
  WriteSample(bad, "wrong-md5", 2205, 4, &wrong);
  std::set<std::string> badPaths;
  std::set<std::string> all;
  for (int d = 0; d < kFolders; ++d) {
    char folder[16];
    std::snprintf(folder, sizeof folder, "/d%02d", d);
    MakeDir(lib + folder);
    for (int f = 0; f < kPerFolder; ++f) {
      char name[16];
      std::snprintf(name, sizeof name, "/f%04d.wv", f);
      const std::string path = lib + folder + name;
      // The index runs across folders, and 1000 is a multiple of 50, so each folder gets its bad
      // files at f0007, f0057 up to f0957: 20 per folder, 400 in all.
      const bool isBad = (d * kPerFolder + f) % kBadEvery == 7;
      Link(isBad ? bad : good, path);
      all.insert(path);
      if (isBad) badPaths.insert(path);
    }
  }

  const auto start = Clock::now();
  const RunResult r = RunQuillbrook({.args = {lib}, .timeoutSeconds = 600});
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("[ info     ] %d files checked in %.1f s\n", kFiles, seconds);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(FoundCount(r.out), kFiles);

  const auto lines = Lines(r.out);
  const auto files = FileLines(lines);
  // Must stop the test on a mismatch, since the loop below indexes files up to kFiles - 1.
  ASSERT_EQ(files.size(), static_cast<size_t>(kFiles));
  std::set<std::string> seen;
  int ok = 0;
  for (int i = 0; i < kFiles; ++i) {
    const FileLine& f = files[static_cast<size_t>(i)];
    ASSERT_EQ(f.number, i + 1) << lines[f.row];
    ASSERT_EQ(f.count, kFiles);
    // No repeats, only known paths and kFiles lines together mean that no file was skipped.
    ASSERT_TRUE(seen.insert(f.path).second) << "judged twice: " << f.path;
    ASSERT_EQ(all.count(f.path), 1u) << f.path;
    ASSERT_EQ(f.ok, badPaths.count(f.path) == 0) << lines[f.row];
    if (f.ok) {
      ++ok;
      continue;
    }
    // Guards the three detail lines read below. All bad files link to one sample, so a single
    // stored digest fits each of them.
    ASSERT_LT(f.row + 3, lines.size());
    EXPECT_EQ(Trim(lines[f.row + 1]), "md5: " + fixtures::Hex(wrong.storedDigest));
    EXPECT_THAT(lines[f.row + 2], HasSubstr("data: "));
    EXPECT_EQ(Trim(lines[f.row + 3]), "Data didn't match stored MD5 hash.");
  }
  EXPECT_EQ(ok + static_cast<int>(badPaths.size()), kFiles);

  std::string fault;
  const auto records = ParseList(ReadFile(lib + "/BadFiles.txt"), &fault);
  EXPECT_EQ(fault, "");
  std::set<std::string> recorded;
  for (const Record& record : records) {
    EXPECT_TRUE(recorded.insert(record.path).second) << "listed twice: " << record.path;
    ASSERT_EQ(record.problems.size(), 3u) << record.path;
    EXPECT_EQ(record.problems[0], "#   md5: " + fixtures::Hex(wrong.storedDigest));
    EXPECT_EQ(GroupFault(record.problems), "");
  }
  // Set equality catches both a bad file left out and a good file listed.
  EXPECT_EQ(recorded, badPaths);

  // The end of the display: the rule, the count, where the list is, the scan time.
  const std::string summary = "____________________________________________\n\n* " +
                              std::to_string(badPaths.size()) + " files are bad.\n" +
                              " Bad files are listed in '" + lib + "/BadFiles.txt'.\n";
  EXPECT_THAT(r.out, HasSubstr(summary));
  EXPECT_THAT(r.out, HasSubstr("\n Scan time:  "));
}

}  // namespace
}  // namespace e2e
