// The run sequence and the check loop in-process: real worker threads decoding real files,
// a console that keeps its screen, and the world beyond it replaced.
#include "app/CheckRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/RunSequence.h"
#include "console/MemoryConsole.h"
#include "discovery/TempTree.h"
#include "fixtures/Fixtures.h"
#include "platform/FileStream.h"
#include "platform/Paths.h"
#include "platform/SystemConventions.h"
#include "platform/Utf.h"

namespace {

TEST(SlotCount, IsTheSmallestOfProcessorsFourAndFiles) {
  struct Row {
    uint32_t processors, files, slots;
  } rows[] = {{1, 1, 1}, {8, 1, 1}, {2, 10, 2}, {8, 10, 4}, {8, 3, 3}, {4, 4, 4}, {0, 5, 1}};
  for (const Row& r : rows) {
    EXPECT_EQ(SlotCountFor(r.processors, r.files), r.slots) << r.processors << " " << r.files;
  }
}

struct Harness {
  MemoryConsole console;
  RunHooks hooks;
  int beeps = 0;
  std::vector<std::u16string> opened;

  explicit Harness(uint32_t processors, int32_t width = 100) : console(width) {
    hooks.processorCount = processors;
    hooks.check.alertBeep = [this] { ++beeps; };
    hooks.sleepMs = [](uint32_t) {};
    hooks.registerFolderMenu = [] {};
    hooks.openList = [this](const std::u16string& path) { opened.push_back(path); };
  }
  // The memory console says nobody is at a key, so the run must not wait for one.
  ~Harness() { EXPECT_EQ(console.KeyWaits(), 0) << "no key wait without a terminal"; }

  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int32_t r = 0; r <= console.CursorPosition().row; ++r) {
      std::string row = EncodeBytes(console.RowText(r));
      const size_t first = row.find_first_not_of(' ');
      rows.push_back(first == std::string::npos ? "" : row.substr(first));
    }
    return rows;
  }
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The rows right under the file's own row, up to the next file row or the summary rule.
std::vector<std::string> RowsUnder(const std::vector<std::string>& rows, const std::string& name) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].find(":  " + name) == std::string::npos) continue;
    std::vector<std::string> under;
    for (size_t k = i + 1; k < rows.size(); ++k) {
      if (rows[k].find(":  ") != std::string::npos || rows[k].starts_with("____") ||
          rows[k].empty()) {
        break;
      }
      under.push_back(rows[k]);
    }
    return under;
  }
  ADD_FAILURE() << "no row for " << name;
  return {};
}

TEST(CheckLoop, FourSlotsJudgeEveryFileAndKeepProblemsUnderTheirFile) {
  fixtures::TempDir dir;
  std::string error;
  // A long bad file first: it is judged after the short files below it are already shown,
  // so its problem rows must be inserted above theirs.
  fixtures::AudioSpec longAudio = fixtures::FindKind("wrong-md5")->audio;
  longAudio.frames = 44100 * 60;
  fixtures::EncodeSpec wrong = fixtures::FindKind("wrong-md5")->encode;
  fixtures::Expected e;
  ASSERT_TRUE(fixtures::WriteWavpack(dir.path() + "/a-long.wv", longAudio, wrong, &e, &error))
      << error;
  for (const char* kind : {"int16", "truncated", "int24", "flipped-byte", "float32", "int8",
                           "mono16", "ch6-24", "aiff24-be", "dff-stereo"}) {
    ASSERT_TRUE(fixtures::WriteKind(*fixtures::FindKind(kind), dir.path(), &e, &error)) << error;
  }

  Harness h(4);
  const int result = RunQuillbrook(h.console, {DecodeBytes(dir.path())}, h.hooks);
  EXPECT_EQ(result, kExitOk);
  const auto rows = h.Rows();

  EXPECT_THAT(RowsUnder(rows, "a-long.wv"),
              testing::ElementsAre(testing::StartsWith("md5: "), testing::StartsWith("data: "),
                                   "Data didn't match stored MD5 hash."));
  EXPECT_THAT(RowsUnder(rows, "truncated.wv"),
              testing::ElementsAre("File smaller than expected  (16,384 < 30,000 frames).",
                                   "Couldn't read MD5 hash."));
  EXPECT_THAT(
      RowsUnder(rows, "flipped-byte.wv"),
      testing::ElementsAre("File has 1 bad block.", testing::StartsWith("md5: "),
                           testing::StartsWith("data: "), "Data didn't match stored MD5 hash."));
  for (const char* good : {"int16.wv", "int24.wv", "float32.wv", "int8.wv", "mono16.wv",
                           "ch6-24.wv", "aiff24-be.wv", "dff-stereo.wv"}) {
    EXPECT_THAT(RowsUnder(rows, good), testing::IsEmpty()) << good;
  }
  int okRows = 0;
  for (const auto& row : rows) okRows += row.ends_with(".wv  OK");
  EXPECT_EQ(okRows, 8);
  EXPECT_THAT(rows, testing::Contains("* 3 files are bad."));
  // One sound per problem group: 1 + 2 + 2.
  EXPECT_EQ(h.beeps, 5);
  ASSERT_EQ(h.opened.size(), 1u);
  const std::u16string folder = DecodeBytes(dir.path());
  EXPECT_EQ(h.opened[0], JoinPath(folder, u"BadFiles.txt"));
  const std::string list = ReadAll(dir.path() + "/BadFiles.txt");
  for (const char16_t* name : {u"a-long.wv", u"truncated.wv", u"flipped-byte.wv"}) {
    EXPECT_THAT(list, testing::HasSubstr(PathBytes(JoinPath(folder, name)) + "\n"));
  }
  EXPECT_TRUE(h.console.Finished());
  EXPECT_TRUE(h.console.CursorVisible());
}

TEST(CheckLoop, OneFileUsesOneSlotAndAllPassingRunsDeleteTheList) {
  fixtures::TempDir dir;
  std::string error;
  fixtures::Expected e;
  ASSERT_TRUE(fixtures::WriteKind(*fixtures::FindKind("int16"), dir.path(), &e, &error)) << error;
  Harness h(8);
  EXPECT_EQ(RunQuillbrook(h.console, {DecodeBytes(dir.path())}, h.hooks), kExitOk);
  EXPECT_THAT(h.Rows(), testing::Contains("File checks out."));
  EXPECT_EQ(h.beeps, 0);
  EXPECT_TRUE(h.opened.empty());
  std::ifstream list(dir.path() + "/BadFiles.txt");
  EXPECT_FALSE(list.good());
}

// Fails every read of a file named "failing.wv" from its middle on, as a bad sector would.
size_t FailingRead(CheckedStream, std::FILE* file, int64_t at, void* data, size_t count,
                   std::u16string& failure) {
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(::fileno(file));
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  const bool failing = n > 0 && std::string(target, n).ends_with("/failing.wv");
  const int64_t from = StreamFileSize(file) / 2;
  if (!failing || at + static_cast<int64_t>(count) <= from) {
    return ReadStreamAt(file, at, data, count, failure);
  }
  const size_t read = ReadStreamAt(file, at, data, at < from ? from - at : 0, failure);
  failure = u"input/output error";
  return read;
}

TEST(CheckLoop, ReadFailuresAndUnusedCorrectionFilesAreProblemsOfTheirFile) {
  fixtures::TempDir dir;
  std::string error;
  fixtures::AudioSpec audio = fixtures::FindKind("int16")->audio;
  audio.frames = 44100;
  fixtures::EncodeSpec blocks = fixtures::FindKind("int16")->encode;
  blocks.blockSamples = 4410;
  fixtures::Expected e;
  ASSERT_TRUE(fixtures::WriteWavpack(dir.path() + "/failing.wv", audio, blocks, &e, &error))
      << error;
  ASSERT_TRUE(fixtures::WriteWavpack(dir.path() + "/hybrid.wv", audio,
                                     fixtures::FindKind("hybrid-no-wvc")->encode, &e, &error))
      << error;
  ASSERT_TRUE(fixtures::WriteFile(dir.path() + "/hybrid.wvc", "", &error)) << error;
  ASSERT_TRUE(fixtures::WriteKind(*fixtures::FindKind("int16"), dir.path(), &e, &error)) << error;

  Harness h(2);
  h.hooks.check.read = FailingRead;
  EXPECT_EQ(RunQuillbrook(h.console, {DecodeBytes(dir.path())}, h.hooks), kExitOk);
  const auto rows = h.Rows();
  const std::vector<std::string> failing = {"Couldn't read file  (input/output error).",
                                            "Couldn't read MD5 hash."};
  const auto under = RowsUnder(rows, "failing.wv");
  ASSERT_EQ(under.size(), 3u) << testing::PrintToString(rows);
  EXPECT_EQ(under[0], failing[0]);
  EXPECT_THAT(under[1], testing::MatchesRegex("File smaller than expected  \\([0-9,]+ < "
                                              "44,100 frames\\)\\."));
  EXPECT_EQ(under[2], failing[1]);
  EXPECT_THAT(RowsUnder(rows, "hybrid.wv"),
              testing::ElementsAre("Couldn't use correction file  (lossless audio not verified)."));
  EXPECT_THAT(RowsUnder(rows, "int16.wv"), testing::IsEmpty());
  EXPECT_THAT(rows, testing::Contains("* 2 files are bad."));
  EXPECT_EQ(h.beeps, 4);

  const std::string list = ReadAll(dir.path() + "/BadFiles.txt");
  EXPECT_THAT(list,
              testing::HasSubstr(dir.path() + "/failing.wv\n# Couldn't read file  (input/output "
                                              "error).\n# File smaller than expected  ("));
  EXPECT_THAT(
      list, testing::HasSubstr(dir.path() + "/hybrid.wv\n# Couldn't use correction file  (lossless "
                                            "audio not verified).\n"));
}

// Reads files as they are, and removes one named "vanishing.wv" when a read first meets its end.
size_t VanishingRead(CheckedStream which, std::FILE* file, int64_t at, void* data, size_t count,
                     std::u16string& failure) {
  const size_t n = ReadStreamAt(file, at, data, count, failure);
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(::fileno(file));
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
  const std::string path = length > 0 ? std::string(target, length) : "";
  if (which == CheckedStream::File && n < count && path.ends_with("/vanishing.wv"))
    ::unlink(path.c_str());
  return n;
}

TEST(CheckLoop, ADigestStoredOnlyAtTheEndIsComparedAfterASecondDecode) {
  // Files that store a digest without announcing it in their first block: the worker learns of
  // it only at the end, so the file is decoded once more, hashed, before it is judged.
  fixtures::TempDir dir;
  std::string error;
  fixtures::Expected e;
  fixtures::EncodeSpec unannounced;
  unannounced.announceMd5 = false;
  for (const char* name : {"/right.wv", "/vanishing.wv"}) {
    ASSERT_TRUE(fixtures::WriteWavpack(dir.path() + name, {}, unannounced, &e, &error)) << error;
  }
  unannounced.wrongMd5 = true;
  ASSERT_TRUE(fixtures::WriteWavpack(dir.path() + "/wrong.wv", {}, unannounced, &e, &error))
      << error;

  for (const uint32_t processors : {2u, 1u}) {
    SCOPED_TRACE(processors);
    Harness h(processors);
    h.hooks.check.read = VanishingRead;
    EXPECT_EQ(RunQuillbrook(h.console, {DecodeBytes(dir.path())}, h.hooks), kExitOk);
    const auto rows = h.Rows();
    EXPECT_THAT(rows, testing::Contains(testing::EndsWith(":  right.wv  OK")));
    EXPECT_THAT(RowsUnder(rows, "wrong.wv"),
                testing::ElementsAre(testing::StartsWith("md5: "), testing::StartsWith("data: "),
                                     "Data didn't match stored MD5 hash."));
    // Gone before its digest could be compared: no pass.
    EXPECT_THAT(RowsUnder(rows, "vanishing.wv"),
                testing::ElementsAre("Couldn't read file  (can't open file)."));
    EXPECT_THAT(rows, testing::Contains("* 2 files are bad."));
    unannounced.wrongMd5 = false;
    ASSERT_TRUE(fixtures::WriteWavpack(dir.path() + "/vanishing.wv", {}, unannounced, &e, &error))
        << error;
  }
}

TEST(CheckLoop, FolderHeadersTellFoldersApartByTheirExactName) {
  fixtures::TempDir dir;
  std::string error;
  fixtures::Expected e;
  // Two folders whose names differ only in case, and files whose sorting interleaves nothing.
  for (const char* folder : {"/Alb", "/alb", "/alb/x"}) {
    ASSERT_TRUE(fixtures::MakeDirs(dir.path() + folder, &error)) << error;
    ASSERT_TRUE(fixtures::WriteKind(*fixtures::FindKind("int16"), dir.path() + folder, &e, &error))
        << error;
  }
  Harness h(1);
  EXPECT_EQ(RunQuillbrook(h.console, {DecodeBytes(dir.path())}, h.hooks), kExitOk);
  std::vector<std::string> shown;
  for (const std::string& row : h.Rows()) {
    if (row.starts_with("> ") || row.find(":  int16.wv") != std::string::npos) shown.push_back(row);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"> " + dir.path() + "/Alb:", "1/3:  int16.wv  OK",
                                             "> " + dir.path() + "/alb/x:", "2/3:  int16.wv  OK",
                                             "> " + dir.path() + "/alb:", "3/3:  int16.wv  OK"}));
}

// Two folders, a/ with a good and a bad file and b/ with a short one.
struct TwoFolders {
  fixtures::TempDir dir;
  std::string a = dir.path() + "/a";
  std::string b = dir.path() + "/b";

  void Write() {
    std::string error;
    fixtures::Expected e;
    for (const auto& [folder, kind] : {std::pair{a, "int16"}, {a, "wrong-md5"}, {b, "truncated"}}) {
      ASSERT_TRUE(fixtures::MakeDirs(folder, &error)) << error;
      ASSERT_TRUE(fixtures::WriteKind(*fixtures::FindKind(kind), folder, &e, &error)) << error;
    }
  }
};

TEST(RunSequence, EveryPathGivenIsCheckedInOneRunWithOneListInTheTemporaryFolder) {
  TwoFolders lib;
  ASSERT_NO_FATAL_FAILURE(lib.Write());
  fixtures::TempDir tmp;
  const ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
  Harness h(2);
  const int result = RunQuillbrook(
      h.console,
      {DecodeBytes(lib.a + "/wrong-md5.wv"), DecodeBytes(lib.a + "/int16.wv"), DecodeBytes(lib.b)},
      h.hooks);
  EXPECT_EQ(result, kExitOk);
  std::vector<std::string> shown;
  for (const std::string& row : h.Rows()) {
    if (row.starts_with("Checking") || row.starts_with("Locating") || row.starts_with("..") ||
        row.starts_with("> ") || row.find("/3:  ") != std::string::npos || row.starts_with("*")) {
      shown.push_back(row);
    }
  }
  EXPECT_EQ(shown,
            (std::vector<std::string>{
                "Checking 2 files:", "Locating all .wv files below '" + lib.b + "':", ".. 1 found.",
                "> " + lib.a + ":", "1/3:  wrong-md5.wv", "2/3:  int16.wv  OK", "> " + lib.b + ":",
                "3/3:  truncated.wv", "* 2 files are bad."}))
      << testing::PrintToString(h.Rows());
  // No folder is the run's own: the list goes where a single file's goes.
  ASSERT_EQ(h.opened.size(), 1u);
  EXPECT_EQ(EncodeBytes(h.opened[0]), tmp.path() + "/TEMP_BadFiles.txt");
  const std::string list = ReadAll(tmp.path() + "/TEMP_BadFiles.txt");
  for (const std::string& path : {lib.a + "/wrong-md5.wv\n", lib.b + "/truncated.wv\n"}) {
    EXPECT_THAT(list, testing::HasSubstr(path));
  }
  EXPECT_FALSE(std::ifstream(lib.a + "/BadFiles.txt").good());
  EXPECT_EQ(h.console.Failures(), u"");
}

TEST(RunSequence, APathThatIsNoFileOrFolderFailsTheRunBeforeAnythingIsChecked) {
  TwoFolders lib;
  ASSERT_NO_FATAL_FAILURE(lib.Write());
  Harness h(2);
  const int result =
      RunQuillbrook(h.console,
                    {DecodeBytes(lib.a), DecodeBytes(lib.dir.path() + "/missing"),
                     DecodeBytes(lib.b + "/truncated.wv"), DecodeBytes(lib.b + "/gone.wv")},
                    h.hooks);
  EXPECT_EQ(result, FailedRunStatus());
  EXPECT_EQ(
      EncodeBytes(h.console.Failures()),
      "Invalid path '" + lib.dir.path() + "/missing'\nInvalid path '" + lib.b + "/gone.wv'\n");
  for (const std::string& row : h.Rows()) {
    EXPECT_EQ(row.find(":  "), std::string::npos) << "checked: " << row;
    EXPECT_FALSE(row.starts_with("Locating") || row.starts_with("Checking")) << row;
  }
  EXPECT_FALSE(std::ifstream(lib.a + "/BadFiles.txt").good());
  EXPECT_EQ(h.beeps, 0);
}

TEST(RunSequence, AListThatCannotBeCreatedGivesTheSystemsReason) {
  TwoFolders lib;
  ASSERT_NO_FATAL_FAILURE(lib.Write());
  const std::string missing = lib.dir.path() + "/no-such-folder";
  const ScopedEnv tmpdir("TMPDIR", missing.c_str());
  Harness h(1);
  EXPECT_EQ(RunQuillbrook(h.console, {DecodeBytes(lib.b + "/truncated.wv")}, h.hooks),
            FailedRunStatus());
  EXPECT_EQ(
      EncodeBytes(h.console.Failures()),
      "Couldn't open '" + missing + "/TEMP_BadFiles.txt' (no such file or directory) - aborting\n");
}

TEST(RunSequence, AnInterruptAlwaysSaysHowFarTheRunGot) {
  TwoFolders lib;
  ASSERT_NO_FATAL_FAILURE(lib.Write());
  Harness h(1);
  EXPECT_EQ(RunQuillbrook(h.console, {DecodeBytes(lib.a)}, h.hooks), kExitOk);
  const std::string list = "Bad files are listed in '" + lib.a + "/BadFiles.txt'.\n";
  std::vector<std::string> notes;
  for (const std::u16string& note : h.console.InterruptNotes()) notes.push_back(EncodeBytes(note));
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "Interrupted before any file was judged.\n",
                       "Interrupted: 0 of 2 files judged, 0 bad so far. " + list,
                       "Interrupted: 1 of 2 files judged, 0 bad so far. " + list,
                       "Interrupted: 2 of 2 files judged, 1 bad so far. " + list,
                       // The summary is out: an interrupt at the key prompt cuts nothing short.
                       ""}));

  // A run that could not start clears its note too.
  Harness refused(1);
  RunQuillbrook(refused.console, {DecodeBytes(lib.dir.path() + "/missing")}, refused.hooks);
  EXPECT_EQ(refused.console.InterruptNotes(),
            (std::vector<std::u16string>{u"Interrupted before any file was judged.\n", u""}));
}

}  // namespace

TEST(CheckLoop, ProblemLinesWrapOnNarrowConsolesWithoutOverwritingOtherLines) {
  fixtures::TempDir dir;
  std::string error;
  fixtures::Expected e;
  for (const char* kind : {"truncated", "wrong-md5", "int16"}) {
    ASSERT_TRUE(fixtures::WriteKind(*fixtures::FindKind(kind), dir.path(), &e, &error)) << error;
  }
  Harness h(2, 40);
  EXPECT_EQ(RunQuillbrook(h.console, {DecodeBytes(dir.path())}, h.hooks), kExitOk);
  const auto rows = h.Rows();
  // "\t\t" takes 16 columns, so each problem line wraps once, into rows of its own.
  EXPECT_THAT(RowsUnder(rows, "truncated.wv"),
              testing::ElementsAre("File smaller than expect", "ed  (16,384 < 30,000 frames).",
                                   "Couldn't read MD5 hash."));
  EXPECT_THAT(
      RowsUnder(rows, "wrong-md5.wv"),
      testing::ElementsAre("md5: 93485376b6d52c4b2", "ecf49ea08bc2f4c", "data: 93485376b6d52c5b2",
                           "ecf49ea08bc2f4c", "Data didn't match stored", "MD5 hash."));
  EXPECT_THAT(RowsUnder(rows, "int16.wv"), testing::IsEmpty());
}
