// The real binary given a file it may not read: the file is reported, listed and counted, and
// the rest of the library is judged as usual.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "e2e/BadList.h"
#include "e2e/Faults.h"
#include "e2e/PlainOutput.h"
#include "e2e/Runner.h"
#include "fixtures/Fixtures.h"

namespace e2e {
namespace {

using testing::HasSubstr;
using testing::Not;

// The samples are named a, b and c so that the good file, the locked one and the one with a wrong
// MD5 are reported in that order, which the indexes 0 to 2 below rely on.
TEST(Hardening, UnreadableFileIsReportedListedAndCountedWhileTheRestIsJudged) {
  fixtures::TempDir dir;
  const std::string lib = dir.path();
  WriteSample(lib + "/a-good.wv", "int16", 8820, 3);
  WriteSample(lib + "/b-locked.wv", "int16", 8820, 4);
  fixtures::Expected wrong;
  WriteSample(lib + "/c-wrong.wv", "wrong-md5", 8820, 5, &wrong);
  HandOver(lib);
  const Locked locked(lib + "/b-locked.wv", 0644);
  // Permission bits do not stop root from reading, and then there is no unreadable file to test,
  // so the test is skipped instead of failing.
  if (!locked.Unreadable()) GTEST_SKIP() << "this user reads files of mode 000";

  const RunResult r = RunQuillbrook({.args = {lib}, .uid = locked.uid});
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  // Bad files do not change the exit code: the run still ends with 0 although two of the three
  // files are bad.
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const auto lines = Lines(r.out);
  const auto files = FileLines(lines);
  ASSERT_EQ(files.size(), 3u) << r.out;
  EXPECT_TRUE(files[0].ok) << lines[files[0].row];
  EXPECT_EQ(files[1].path, lib + "/b-locked.wv");
  EXPECT_FALSE(files[1].ok);
  // The two reason rows follow the file's own row, so this has to stop the test before they are
  // indexed past the end.
  ASSERT_LT(files[1].row + 2, lines.size());
  EXPECT_EQ(Trim(lines[files[1].row + 1]), "Couldn't open!");
  EXPECT_EQ(Trim(lines[files[1].row + 2]), "(\"can't open file\")");
  EXPECT_FALSE(files[2].ok) << "a later file is still judged on its own merits";
  EXPECT_THAT(r.out, HasSubstr("* 2 files are bad.\n"));

  std::string fault;
  const auto records = ParseList(ReadFile(lib + "/BadFiles.txt"), &fault);
  EXPECT_EQ(fault, "");
  // Keying by path makes the order of the records irrelevant, but two records for one path would
  // collapse into one here.
  std::map<std::string, std::vector<std::string>> byPath;
  for (const Record& record : records) byPath[record.path] = record.problems;
  ASSERT_EQ(byPath.size(), 2u);
  EXPECT_EQ(byPath[lib + "/b-locked.wv"],
            (std::vector<std::string>{"# Couldn't open!", "# (\"can't open file\")"}));
  // Indexing the map adds an empty group for a path that is absent, so the count of records is
  // asserted before this point, not after it.
  const auto& md5Group = byPath[lib + "/c-wrong.wv"];
  ASSERT_EQ(md5Group.size(), 3u);
  EXPECT_EQ(md5Group[0], "#   md5: " + fixtures::Hex(wrong.storedDigest));
  EXPECT_EQ(GroupFault(md5Group), "");
}

}  // namespace
}  // namespace e2e
