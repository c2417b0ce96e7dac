// The real binary while a file it decodes is cut short: the file is judged short.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <regex>

#include "e2e/BadList.h"
#include "e2e/Faults.h"
#include "e2e/PlainOutput.h"
#include "e2e/Runner.h"
#include "e2e/Shared.h"
#include "fixtures/Fixtures.h"

namespace e2e {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST(Hardening, FileTruncatedWhileDecodedIsJudgedShort) {
  fixtures::TempDir dir;
  const std::string lib = dir.path();
  const std::string longPath = lib + "/a-long.wv";
  // About a second of decoding even on an idle machine: long enough to cut it mid-way.
  constexpr uint32_t kFrames = 90 * 44100;
  fixtures::AudioSpec audio;
  audio.bitsPerSample = 24;
  audio.frames = kFrames;
  audio.seed = 8;
  std::string error;
  ASSERT_TRUE(fixtures::WriteWavpack(longPath, audio, {}, nullptr, &error)) << error;
  WriteSample(lib + "/b-short.wv", "int16", 8820, 9);
  const std::string whole = ReadFile(longPath);

  RunResult r;
  long long readAtCut = -1;
  // The cut must come while the decoder is still before it; a run that got past it too soon
  // (a loaded machine can hold this test back) is tried again on a fresh copy.
  for (int attempt = 0; attempt < 3 && readAtCut < 0; ++attempt) {
    ASSERT_TRUE(fixtures::WriteFile(longPath, whole, &error)) << error;
    BackgroundRun run({.args = {lib}});
    ASSERT_GT(run.pid(), 0);
    // The folder header is written once both files are handed to the workers.
    ASSERT_TRUE(run.WaitForOutput("> " + lib + ":\n", 60)) << run.Output();
    ASSERT_TRUE(StopAndWait(run));
    const long long read = BytesRead(run.pid());
    ASSERT_GE(read, 0) << "no /proc/<pid>/io";
    // Past all it has read so far, which is read in large pieces; not at a block boundary, so
    // the decoder also meets half a block.
    const size_t cut = std::max(whole.size() / 3, static_cast<size_t>(read)) + 1001;
    if (cut > whole.size() / 4 * 3) continue;  // the destructor ends this run
    ASSERT_EQ(::truncate(longPath.c_str(), static_cast<off_t>(cut)), 0);
    readAtCut = read;
    ASSERT_TRUE(run.Signal(SIGCONT));
    r = run.Wait();
  }
  ASSERT_GE(readAtCut, 0) << "the decoder was past the cut in every attempt";

  ASSERT_TRUE(r.exited) << "signal " << r.signal << "\n" << r.out;
  EXPECT_EQ(r.exitCode, 0);
  const auto lines = Lines(r.out);
  const auto files = FileLines(lines);
  ASSERT_EQ(files.size(), 2u) << r.out;
  EXPECT_EQ(files[0].path, longPath);
  EXPECT_FALSE(files[0].ok) << r.out;
  EXPECT_TRUE(files[1].ok) << r.out;
  EXPECT_THAT(r.out, HasSubstr("* 1 file is bad.\n"));

  std::string fault;
  const auto records = ParseList(ReadFile(lib + "/BadFiles.txt"), &fault);
  EXPECT_EQ(fault, "");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].path, longPath);
  EXPECT_EQ(GroupFault(records[0].problems), "") << testing::PrintToString(records[0].problems);
  std::smatch m;
  const std::regex smaller(R"(# File smaller than expected  \(([0-9,]+) < ([0-9,]+) frames\)\.)");
  ASSERT_TRUE(std::regex_match(records[0].problems[0], m, smaller))
      << testing::PrintToString(records[0].problems);
  EXPECT_EQ(m[2].str(), Grouped(kFrames)) << "the header's count";
  // The console shows the same line under the file's own.
  ASSERT_LT(files[0].row + 1, lines.size());
  EXPECT_EQ(Trim(lines[files[0].row + 1]), records[0].problems[0].substr(2));
}

}  // namespace
}  // namespace e2e
