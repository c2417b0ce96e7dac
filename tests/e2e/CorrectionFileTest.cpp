// The real binary on hybrid files and what stands beside them: correction files paired as the
// user named them, one that is not taken, one that may not be read, and names of correction
// files that are no file at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "e2e/BadList.h"
#include "e2e/Faults.h"
#include "e2e/PlainOutput.h"
#include "e2e/Runner.h"
#include "fixtures/Fixtures.h"

namespace e2e {
namespace {

using testing::HasSubstr;

// A file of `kind` at `wv`; a hybrid kind's correction file is moved to `wvc`.
void WriteAt(const std::string& wv, const char* kind, const std::string& wvc = "") {
  fixtures::Expected e;
  WriteSample(wv, kind, 22050, 7, &e);
  if (!wvc.empty()) {
    ASSERT_EQ(std::rename(e.wvcPath.c_str(), wvc.c_str()), 0) << wvc;
  }
}

// Inverts one byte in the middle of the file.
void Damage(const std::string& path) {
  std::string bytes = ReadFile(path);
  ASSERT_FALSE(bytes.empty()) << path;
  bytes[bytes.size() / 2] = static_cast<char>(~bytes[bytes.size() / 2]);
  ASSERT_TRUE(fixtures::WriteFile(path, bytes, nullptr));
}

// Each file's lines under its own ("OK" first for a good file), up to the next file or the rule.
std::map<std::string, std::vector<std::string>> ProblemsUnder(const std::string& out) {
  const auto lines = Lines(out);
  const auto files = FileLines(lines);
  std::map<std::string, std::vector<std::string>> under;
  for (size_t f = 0; f < files.size(); ++f) {
    const size_t end = f + 1 < files.size() ? files[f + 1].row : lines.size();
    auto& rows = under[files[f].path];
    for (size_t r = files[f].row + 1; r < end && !lines[r].empty() && !lines[r].starts_with("__");
         ++r) {
      rows.push_back(Trim(lines[r]));
    }
    if (files[f].ok) rows.insert(rows.begin(), "OK");
  }
  return under;
}

TEST(CorrectionFiles, PairedAsNamedAndReportedWhenNotTaken) {
  fixtures::TempDir dir;
  const std::string lib = dir.path();
  // Copied from a system that writes upper-case names, with a damaged correction file: the
  // library's own pairing (D.WVc) would miss it and pass the lossy audio.
  WriteAt(lib + "/D.WV", "hybrid", lib + "/D.WVC");
  Damage(lib + "/D.WVC");
  // What the encoder writes for an upper-case name.
  WriteAt(lib + "/E.WV", "hybrid", lib + "/E.wvc");
  // A correction file emptied by a failed copy.
  WriteAt(lib + "/empty.wv", "hybrid", lib + "/empty.wvc");
  ASSERT_TRUE(fixtures::WriteFile(lib + "/empty.wvc", "", nullptr));

  const RunResult r = RunQuillbrook({.args = {lib}});
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const auto under = ProblemsUnder(r.out);
  ASSERT_EQ(under.size(), 3u) << r.out;
  EXPECT_THAT(
      under.at(lib + "/D.WV"),
      testing::ElementsAre(testing::MatchesRegex("Correction file has [0-9]+ bad blocks?\\."),
                           testing::StartsWith("md5: "), testing::StartsWith("data: "),
                           "Data didn't match stored MD5 hash."));
  EXPECT_THAT(under.at(lib + "/E.WV"), testing::ElementsAre("OK"));
  EXPECT_THAT(under.at(lib + "/empty.wv"),
              testing::ElementsAre("Couldn't use correction file  (lossless audio not verified)."));
  EXPECT_THAT(r.out, HasSubstr("* 2 files are bad.\n"));

  // The damage is the correction file's, and so is the record: the file to restore is named.
  const auto records = Records(ReadFile(lib + "/BadFiles.txt"));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(GroupFault(records.at(lib + "/D.WVC")), "");
  EXPECT_EQ(records.at(lib + "/D.WVC").back(), "# Data didn't match stored MD5 hash.");
  EXPECT_EQ(
      records.at(lib + "/empty.wv"),
      (std::vector<std::string>{"# Couldn't use correction file  (lossless audio not verified)."}));
}

// Inverts the byte at `fraction` of the file's length, inside an audio block of these files.
void DamageAt(const std::string& path, double fraction) {
  std::string bytes = ReadFile(path);
  ASSERT_FALSE(bytes.empty()) << path;
  const auto at = static_cast<size_t>(static_cast<double>(bytes.size()) * fraction);
  bytes[at] = static_cast<char>(~bytes[at]);
  ASSERT_TRUE(fixtures::WriteFile(path, bytes, nullptr));
}

TEST(CorrectionFiles, DamageIsNamedInTheFileThatHoldsIt) {
  fixtures::TempDir dir;
  const std::string lib = dir.path();
  const struct {
    const char* name;
    bool file, correction;
    std::vector<std::string> shown;                           // under the file's line
    std::map<std::string, std::vector<std::string>> records;  // path -> its problem lines
  } rows[] = {
      {"in-wvc.wv",
       false,
       true,
       {"Correction file has 1 bad block.", "md5:", "data:", "Data didn't match stored MD5 hash."},
       {{"in-wvc.wvc",
         {"# Correction file has 1 bad block.",
          "#   md5:", "#  data:", "# Data didn't match stored MD5 hash."}}}},
      {"in-wv.wv",
       true,
       false,
       {"File has 1 bad block.", "md5:", "data:", "Data didn't match stored MD5 hash."},
       {{"in-wv.wv",
         {"# File has 1 bad block.",
          "#   md5:", "#  data:", "# Data didn't match stored MD5 hash."}}}},
      {"in-both.wv",
       true,
       true,
       {"File has 1 bad block.", "md5:", "data:", "Data didn't match stored MD5 hash.",
        "Correction file has 1 bad block."},
       {{"in-both.wv",
         {"# File has 1 bad block.",
          "#   md5:", "#  data:", "# Data didn't match stored MD5 hash."}},
        {"in-both.wvc", {"# Correction file has 1 bad block."}}}},
  };
  for (const auto& row : rows) {
    fixtures::Expected e;
    WriteSample(lib + "/" + row.name, "hybrid", 441000, 5, &e);
    if (row.file) DamageAt(e.path, 0.25);
    if (row.correction) DamageAt(e.wvcPath, 0.75);
  }
  const RunResult r = RunQuillbrook({.args = {lib}});
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_THAT(r.out, HasSubstr("* 3 files are bad.\n"));
  const auto under = ProblemsUnder(r.out);
  const auto records = Records(ReadFile(lib + "/BadFiles.txt"));
  // The digests differ from file to file; their labels are what is compared.
  const auto labelled = [](std::vector<std::string> lines) {
    for (std::string& line : lines) {
      for (const char* label : {"md5:", "data:", "#   md5:", "#  data:"}) {
        if (line.starts_with(label)) line = label;
      }
    }
    return lines;
  };
  size_t recorded = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(labelled(under.at(lib + "/" + row.name)), row.shown);
    for (const auto& [name, lines] : row.records) {
      ASSERT_EQ(records.count(lib + "/" + name), 1u) << name;
      EXPECT_EQ(labelled(records.at(lib + "/" + name)), lines) << name;
      EXPECT_EQ(GroupFault(records.at(lib + "/" + name)), "") << name;
      ++recorded;
    }
  }
  EXPECT_EQ(records.size(), recorded);

  // The same files given as relative paths: listed absolute, correction files too.
  fixtures::TempDir tmp;
  const RunResult relative = RunQuillbrook(
      {.args = {"in-wvc.wv", "./in-wv.wv"}, .cwd = lib, .env = {"TMPDIR=" + tmp.path()}});
  EXPECT_EQ(relative.exitCode, 0) << relative.out << relative.err;
  const auto listed = Records(ReadFile(tmp.path() + "/TEMP_BadFiles.txt"));
  EXPECT_EQ(listed.count(lib + "/in-wvc.wvc"), 1u);
  EXPECT_EQ(listed.count(lib + "/in-wv.wv"), 1u);
  EXPECT_EQ(listed.size(), 2u);
}

TEST(CorrectionFiles, OnlyAHybridFileNeedsOneItCanRead) {
  fixtures::TempDir dir;
  const std::string lib = dir.path();
  // Lossless files need no correction file, whatever stands under its name.
  WriteAt(lib + "/s1.wv", "int16");
  MakeDir(lib + "/s1.wvc");
  WriteAt(lib + "/s2.wv", "int16");
  ASSERT_EQ(::symlink("disconnected/s2.wvc", (lib + "/s2.wvc").c_str()), 0);
  WriteAt(lib + "/s3.wv", "int16");
  ASSERT_TRUE(fixtures::WriteFile(lib + "/s3.wvc", "locked away", nullptr));
  // A hybrid file beside a folder has no correction file and is checked lossy; beside one it
  // may not read, its lossless audio cannot be verified.
  WriteAt(lib + "/h1.wv", "hybrid", lib + "/h1-own.wvc");
  MakeDir(lib + "/h1.wvc");
  WriteAt(lib + "/h2.wv", "hybrid");
  HandOver(lib);
  const Locked lockedLossless(lib + "/s3.wvc", 0644);
  const Locked lockedHybrid(lib + "/h2.wvc", 0644);
  if (!lockedHybrid.Unreadable()) GTEST_SKIP() << "this user reads files of mode 000";

  const RunResult r = RunQuillbrook({.args = {lib}, .uid = lockedHybrid.uid});
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  const auto under = ProblemsUnder(r.out);
  ASSERT_EQ(under.size(), 5u) << r.out;
  for (const char* ok : {"/s1.wv", "/s2.wv", "/s3.wv", "/h1.wv"}) {
    EXPECT_THAT(under.at(lib + ok), testing::ElementsAre("OK")) << ok;
  }
  const std::vector<std::string> failure = {"Couldn't open!",
                                            "(\"can't open correction file: permission denied\")"};
  EXPECT_EQ(under.at(lib + "/h2.wv"), failure);
  EXPECT_THAT(r.out, HasSubstr("* 1 file is bad.\n"));
  const auto records = Records(ReadFile(lib + "/BadFiles.txt"));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records.at(lib + "/h2.wv"),
            (std::vector<std::string>{"# Couldn't open!",
                                      "# (\"can't open correction file: permission denied\")"}));
}

}  // namespace
}  // namespace e2e
