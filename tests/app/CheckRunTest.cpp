// The run sequence and the check loop in-process: real worker threads decoding real files,
// a console that keeps its screen, and the world beyond it replaced.
#include "app/CheckRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/CheckRunHarness.h"
#include "app/RunSequence.h"
#include "app/StreamPath.h"
#include "fixtures/Fixtures.h"
#include "fixtures/FsPath.h"
#include "platform/FileStream.h"
#include "platform/Paths.h"
#include "platform/SystemConventions.h"
#include "platform/Utf.h"

namespace {

using apptest::Harness;
using apptest::ReadAll;
using apptest::RowsUnder;
using apptest::TwoFolders;

// Each row gives processors, files and the slots expected: the smallest of the two counts and
// four, and at least one. So 8 processors with 10 files give 4, 8 with 3 give 3, and a processor
// count of 0 still gives one slot.
TEST(SlotCount, IsTheSmallestOfProcessorsFourAndFiles) {
  struct Row {
    uint32_t processors, files, slots;
  } rows[] = {{1, 1, 1}, {8, 1, 1}, {2, 10, 2}, {8, 10, 4}, {8, 3, 3}, {4, 4, 4}, {0, 5, 1}};
  for (const Row& r : rows) {
    EXPECT_EQ(SlotCountFor(r.processors, r.files), r.slots) << r.processors << " " << r.files;
  }
}

TEST(CheckLoop, FourSlotsJudgeEveryFileAndKeepProblemsUnderTheirFile) {
  fixtures::TempDir dir;
  std::string error;
  // A long bad file first: it is judged after the short files below it are already shown,
  // so its problem rows must be inserted above theirs.
  fixtures::AudioSpec longAudio = fixtures::FindKind("wrong-md5")->audio;
  // That makes 2,646,000 frames, against 30,000 in a file such as truncated.wv. The file's name
  // also sorts before the others, so it has the top line on the screen while its verdict comes
  // late.
  longAudio.frames = 44100 * 60;
  fixtures::EncodeSpec wrong = fixtures::FindKind("wrong-md5")->encode;
  fixtures::Expected e;
  ASSERT_TRUE(fixtures::WriteWavpack(dir.path() + "/a-long.wv", longAudio, wrong, &e, &error))
      << error;
  for (const char* kind : {"int16", "truncated", "int24", "flipped-byte", "float32", "int8",
                           "mono16", "ch6-24", "aiff24-be", "dff-stereo"}) {
    ASSERT_TRUE(fixtures::WriteKind(*fixtures::FindKind(kind), dir.path(), &e, &error)) << error;
  }

  // Four processors and eleven files give four slots, so files finish in an order that changes
  // from run to run. The checks below therefore look under each file's own line and do not depend
  // on the order of verdicts.
  Harness h(4);
  const int result = RunQuillbrook(h.console, {DecodeBytes(dir.path())}, h.hooks);
  EXPECT_EQ(result, kExitOk);
  const auto rows = h.Rows();

  // A mismatch takes three rows: the two digests and then the verdict. ElementsAre also fixes
  // their order and rules out a stray row that belongs to another file.
  EXPECT_THAT(RowsUnder(rows, "a-long.wv"),
              testing::ElementsAre(testing::StartsWith("md5: "), testing::StartsWith("data: "),
                                   "Data didn't match stored MD5 hash."));
  // Only 16,384 of the 30,000 frames can be decoded, and the stored digest can't be read either,
  // so the cut gives two separate problems.
  EXPECT_THAT(RowsUnder(rows, "truncated.wv"),
              testing::ElementsAre("File smaller than expected  (16,384 < 30,000 frames).",
                                   "Couldn't read MD5 hash."));
  // The damaged block is reported first, then the mismatch it causes in the digest of the whole
  // file.
  EXPECT_THAT(
      RowsUnder(rows, "flipped-byte.wv"),
      testing::ElementsAre("File has 1 bad block.", testing::StartsWith("md5: "),
                           testing::StartsWith("data: "), "Data didn't match stored MD5 hash."));
  for (const char* good : {"int16.wv", "int24.wv", "float32.wv", "int8.wv", "mono16.wv",
                           "ch6-24.wv", "aiff24-be.wv", "dff-stereo.wv"}) {
    EXPECT_THAT(RowsUnder(rows, good), testing::IsEmpty()) << good;
  }
  int okRows = 0;
  // ends_with yields a bool, which adds 1 for each passing line. Eight passes and the three bad
  // files account for all eleven files, so none was skipped or judged twice.
  for (const auto& row : rows) okRows += row.ends_with(".wv  OK");
  EXPECT_EQ(okRows, 8);
  EXPECT_THAT(rows, testing::Contains("* 3 files are bad."));
  // One sound per problem group: 1 + 2 + 2.
  EXPECT_EQ(h.beeps, 5);
  // The size is asserted before h.opened[0] is read, so a run that opens nothing fails here
  // instead of indexing an empty vector.
  ASSERT_EQ(h.opened.size(), 1u);
  const std::u16string folder = DecodeBytes(dir.path());
  EXPECT_EQ(h.opened[0], JoinPath(folder, u"BadFiles.txt"));
  const std::string list = ReadAll(dir.path() + "/BadFiles.txt");
  for (const char16_t* name : {u"a-long.wv", u"truncated.wv", u"flipped-byte.wv"}) {
    // The line end is part of the match, so the full path must finish its line in the list. The
    // order of the three files is left open, since it depends on which worker is done first.
    EXPECT_THAT(list, testing::HasSubstr(PathBytes(JoinPath(folder, name)) + TextLineEnd()));
  }
  // The run has to give the console back in order: output finished and the cursor visible again.
  EXPECT_TRUE(h.console.Finished());
  EXPECT_TRUE(h.console.CursorVisible());
}

TEST(CheckLoop, OneFileUsesOneSlotAndAllPassingRunsDeleteTheList) {
  fixtures::TempDir dir;
  std::string error;
  fixtures::Expected e;
  ASSERT_TRUE(fixtures::WriteKind(*fixtures::FindKind("int16"), dir.path(), &e, &error)) << error;
  // Eight processors are offered, but SlotCountFor caps the slots at the number of files, here
  // one.
  Harness h(8);
  EXPECT_EQ(RunQuillbrook(h.console, {DecodeBytes(dir.path())}, h.hooks), kExitOk);
  EXPECT_THAT(h.Rows(), testing::Contains("File checks out."));
  EXPECT_EQ(h.beeps, 0);
  EXPECT_TRUE(h.opened.empty());
  std::ifstream list(fixtures::FsPath(dir.path() + "/BadFiles.txt"));
  // An input stream never creates its file, so a failed open shows that no list was left behind
  // after a run with nothing bad.
  EXPECT_FALSE(list.good());
}

// Fails every read of a file named "failing.wv" from its middle on, as a bad sector would.
size_t FailingRead(CheckedStream, std::FILE* file, int64_t at, void* data, size_t count,
                   std::u16string& failure) {
  // The decision rests on the name behind the open stream, so one hook can serve a whole folder
  // and leave the other files alone.
  const bool failing = ItemName(apptest::StreamPath(file)) == u"failing.wv";
  const int64_t from = StreamFileSize(file) / 2;
  // A read that ends at or before the middle goes through unchanged. In a file of 1,000 bytes, 300
  // bytes at 200 end at 500 and succeed, while 200 bytes at 400 would end at 600 and fail.
  if (!failing || at + static_cast<int64_t>(count) <= from) {
    return ReadStreamAt(file, at, data, count, failure);
  }
  // A read that crosses the middle still delivers the bytes before it: the 200 bytes asked for at
  // 400 become 100. One that starts at or past the middle asks for 0, which also keeps from - at
  // from turning negative and wrapping to a huge count.
  const size_t read = ReadStreamAt(file, at, data, at < from ? from - at : 0, failure);
  // Set after the partial read, so this text is what the caller sees whatever that read left in
  // failure.
  failure = u"input/output error";
  return read;
}

TEST(CheckLoop, ReadFailuresAndUnusedCorrectionFilesAreProblemsOfTheirFile) {
  fixtures::TempDir dir;
  std::string error;
  fixtures::AudioSpec audio = fixtures::FindKind("int16")->audio;
  audio.frames = 44100;
  fixtures::EncodeSpec blocks = fixtures::FindKind("int16")->encode;
  // 44,100 frames in blocks of 4,410 make ten blocks, so a failure halfway through leaves whole
  // blocks before it that can still be decoded.
  blocks.blockSamples = 4410;
  fixtures::Expected e;
  ASSERT_TRUE(fixtures::WriteWavpack(dir.path() + "/failing.wv", audio, blocks, &e, &error))
      << error;
  ASSERT_TRUE(fixtures::WriteWavpack(dir.path() + "/hybrid.wv", audio,
                                     fixtures::FindKind("hybrid-no-wvc")->encode, &e, &error))
      << error;
  // The correction file only has to exist beside hybrid.wv. Being empty it holds nothing to
  // decode, so the run must report it as unusable instead of passing the file.
  ASSERT_TRUE(fixtures::WriteFile(dir.path() + "/hybrid.wvc", "", &error)) << error;
  ASSERT_TRUE(fixtures::WriteKind(*fixtures::FindKind("int16"), dir.path(), &e, &error)) << error;

  Harness h(2);
  // The hook has to be in place before RunQuillbrook starts. It then sees the reads of all three
  // files and fails those of one.
  h.hooks.check.read = FailingRead;
  EXPECT_EQ(RunQuillbrook(h.console, {DecodeBytes(dir.path())}, h.hooks), kExitOk);
  const auto rows = h.Rows();
  const std::vector<std::string> failing = {"Couldn't read file  (input/output error).",
                                            "Couldn't read MD5 hash."};
  const auto under = RowsUnder(rows, "failing.wv");
  // The rows are indexed below, so a wrong count must end the test here. The first and last rows
  // are compared whole; the middle one holds a number that depends on where decoding stopped.
  ASSERT_EQ(under.size(), 3u) << testing::PrintToString(rows);
  EXPECT_EQ(under[0], failing[0]);
  // The number of frames read before the failure, as a grouped number.
  const std::string head = "File smaller than expected  (", tail = " < 44,100 frames).";
  ASSERT_TRUE(under[1].starts_with(head) && under[1].ends_with(tail)) << under[1];
  // Cuts out what stands between head and tail. From "File smaller than expected  (17,640 < 44,100
  // frames)." it would keep "17,640".
  const std::string frames =
      under[1].substr(head.size(), under[1].size() - head.size() - tail.size());
  EXPECT_FALSE(frames.empty());
  EXPECT_EQ(frames.find_first_not_of("0123456789,"), std::string::npos) << frames;
  EXPECT_EQ(under[2], failing[1]);
  EXPECT_THAT(RowsUnder(rows, "hybrid.wv"),
              testing::ElementsAre("Couldn't use correction file  (lossless audio not verified)."));
  EXPECT_THAT(RowsUnder(rows, "int16.wv"), testing::IsEmpty());
  EXPECT_THAT(rows, testing::Contains("* 2 files are bad."));
  // The three rows of failing.wv are three separate problems with a sound each, and hybrid.wv adds
  // the fourth.
  EXPECT_EQ(h.beeps, 4);

  const std::u16string folder = DecodeBytes(dir.path());
  const std::string list = ReadAll(PathBytes(JoinPath(folder, u"BadFiles.txt")));
  const std::string end = TextLineEnd();
  // In the list, the problems follow their file's path as lines that begin with "# ", in the order
  // shown on the screen. The match stops before the frame count, which is not fixed.
  EXPECT_THAT(list, testing::HasSubstr(PathBytes(JoinPath(folder, u"failing.wv")) + end +
                                       "# Couldn't read file  (input/output error)." + end +
                                       "# File smaller than expected  ("));
  EXPECT_THAT(list, testing::HasSubstr(PathBytes(JoinPath(folder, u"hybrid.wv")) + end +
                                       "# Couldn't use correction file  (lossless audio not "
                                       "verified)." +
                                       end));
}

// Reads files as they are, and removes one named "vanishing.wv" when a read first meets its end.
size_t VanishingRead(CheckedStream which, std::FILE* file, int64_t at, void* data, size_t count,
                     std::u16string& failure) {
  const size_t n = ReadStreamAt(file, at, data, count, failure);
  const std::u16string path = apptest::StreamPath(file);
  // A read shorter than asked for means the end was reached. Removing the file only then lets the
  // first decode finish through the stream it already has, while anything that opens the path
  // again fails. The stream test keeps reads of a correction file from triggering this.
  if (which == CheckedStream::File && n < count && ItemName(path) == u"vanishing.wv") {
    std::filesystem::remove(fixtures::FsPath(EncodeBytes(path)));
  }
  return n;
}

TEST(CheckLoop, ADigestStoredOnlyAtTheEndIsComparedAfterASecondDecode) {
  // Files that store a digest without announcing it in their first block: the worker learns of
  // it only at the end, so the file is decoded once more, hashed, before it is judged.
  fixtures::TempDir dir;
  std::string error;
  fixtures::Expected e;
  fixtures::EncodeSpec unannounced;
  // The same spec writes all the files, and only wrongMd5 changes between them, so the digest is
  // the one difference between right.wv and wrong.wv.
  unannounced.announceMd5 = false;
  for (const char* name : {"/right.wv", "/vanishing.wv"}) {
    ASSERT_TRUE(fixtures::WriteWavpack(dir.path() + name, {}, unannounced, &e, &error)) << error;
  }
  unannounced.wrongMd5 = true;
  ASSERT_TRUE(fixtures::WriteWavpack(dir.path() + "/wrong.wv", {}, unannounced, &e, &error))
      << error;

  // With three files this gives two slots, then one. The second decode must lead to the same
  // verdicts whether or not another worker is running beside it.
  for (const uint32_t processors : {2u, 1u}) {
    SCOPED_TRACE(processors);
    Harness h(processors);
    h.hooks.check.read = VanishingRead;
    EXPECT_EQ(RunQuillbrook(h.console, {DecodeBytes(dir.path())}, h.hooks), kExitOk);
    const auto rows = h.Rows();
    // The number before the colon is left out of the match, so the place of right.wv in the folder
    // doesn't matter.
    EXPECT_THAT(rows, testing::Contains(testing::EndsWith(":  right.wv  OK")));
    EXPECT_THAT(RowsUnder(rows, "wrong.wv"),
                testing::ElementsAre(testing::StartsWith("md5: "), testing::StartsWith("data: "),
                                     "Data didn't match stored MD5 hash."));
    // Gone before its digest could be compared: no pass.
    EXPECT_THAT(RowsUnder(rows, "vanishing.wv"),
                testing::ElementsAre("Couldn't read file  (can't open file)."));
    EXPECT_THAT(rows, testing::Contains("* 2 files are bad."));
    // The run has just deleted vanishing.wv, so the next round needs it again. wrongMd5 has been
    // true since wrong.wv was written and must go back first, or the new file would carry a bad
    // digest.
    unannounced.wrongMd5 = false;
    ASSERT_TRUE(fixtures::WriteWavpack(dir.path() + "/vanishing.wv", {}, unannounced, &e, &error))
        << error;
  }
}

TEST(RunSequence, APathThatIsNoFileOrFolderFailsTheRunBeforeAnythingIsChecked) {
  TwoFolders lib;
  // A fatal assertion inside a helper only leaves that helper. This wrapper ends the test as well,
  // so the run never starts on half-written folders.
  ASSERT_NO_FATAL_FAILURE(lib.Write());
  Harness h(2);
  const int result =
      RunQuillbrook(h.console,
                    {DecodeBytes(lib.a), DecodeBytes(lib.dir.path() + "/missing"),
                     DecodeBytes(lib.b + "/truncated.wv"), DecodeBytes(lib.b + "/gone.wv")},
                    h.hooks);
  EXPECT_EQ(result, FailedRunStatus());
  // Both bad paths are reported in the order given, although valid ones stand before and between
  // them: checking the arguments doesn't stop at the first failure.
  EXPECT_EQ(
      EncodeBytes(h.console.Failures()),
      "Invalid path '" + lib.dir.path() + "/missing'\nInvalid path '" + lib.b + "/gone.wv'\n");
  for (const std::string& row : h.Rows()) {
    // A file's line has ":  " between its number and its name, so no row may contain it.
    EXPECT_EQ(row.find(":  "), std::string::npos) << "checked: " << row;
    EXPECT_FALSE(row.starts_with("Locating") || row.starts_with("Checking")) << row;
  }
  EXPECT_FALSE(std::ifstream(fixtures::FsPath(lib.a + "/BadFiles.txt")).good());
  EXPECT_EQ(h.beeps, 0);
}

TEST(RunSequence, AnInterruptAlwaysSaysHowFarTheRunGot) {
  TwoFolders lib;
  ASSERT_NO_FATAL_FAILURE(lib.Write());
  // One processor means one slot, so the files are judged one after another and the sequence of
  // notes is the same on every run.
  Harness h(1);
  EXPECT_EQ(RunQuillbrook(h.console, {DecodeBytes(lib.a)}, h.hooks), kExitOk);
  const std::string list = "Bad files are listed in '" +
                           EncodeBytes(JoinPath(DecodeBytes(lib.a), u"BadFiles.txt")) + "'.\n";
  std::vector<std::string> notes;
  for (const std::u16string& note : h.console.InterruptNotes()) notes.push_back(EncodeBytes(note));
  // The note is replaced ahead of time as the run goes on, so an interrupt at any moment finds a
  // current one. With two files there are three counts, 0, 1 and 2, between the opening note and
  // the final empty one.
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

TEST(CheckLoop, ProblemLinesWrapOnNarrowConsolesWithoutOverwritingOtherLines) {
  fixtures::TempDir dir;
  std::string error;
  fixtures::Expected e;
  for (const char* kind : {"truncated", "wrong-md5", "int16"}) {
    ASSERT_TRUE(fixtures::WriteKind(*fixtures::FindKind(kind), dir.path(), &e, &error)) << error;
  }
  // The second argument makes the console 40 columns wide. After the 16 columns of tabs, 24 are
  // left for text on a problem's first row.
  Harness h(2, 40);
  EXPECT_EQ(RunQuillbrook(h.console, {DecodeBytes(dir.path())}, h.hooks), kExitOk);
  const auto rows = h.Rows();
  // "\t\t" takes 16 columns, so each problem line wraps once, into rows of its own.
  EXPECT_THAT(RowsUnder(rows, "truncated.wv"),
              testing::ElementsAre("File smaller than expect", "ed  (16,384 < 30,000 frames).",
                                   "Couldn't read MD5 hash."));
  // The 32 digits of each digest break into 17 and 15, and "Data didn't match stored" fills the 24
  // columns exactly. Three problem lines become six rows, and all of them have to be inserted, not
  // just three.
  EXPECT_THAT(
      RowsUnder(rows, "wrong-md5.wv"),
      testing::ElementsAre("md5: 93485376b6d52c4b2", "ecf49ea08bc2f4c", "data: 93485376b6d52c5b2",
                           "ecf49ea08bc2f4c", "Data didn't match stored", "MD5 hash."));
  // A wrapped row that was not counted would land on a neighbouring file's line, so the passing
  // file must have nothing under it.
  EXPECT_THAT(RowsUnder(rows, "int16.wv"), testing::IsEmpty());
}

}  // namespace
