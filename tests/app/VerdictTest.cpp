// The verdict rules as a table: what the worker found and the file says in, the problems and
// their lines (as the list holds them) out. No console, no file.
#include "app/Verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Utf.h"

namespace {

// Printed as lower-case hex after "md5:" in the expected lines below, so a changed byte here needs
// the same change in that text.
const Digest kDigest = {0x7a, 0xed, 0xc9, 0xd2, 0x7c, 0xac, 0xea, 0xd3,
                        0xfe, 0xbb, 0x52, 0x0f, 0x17, 0xf8, 0x53, 0x29};
// Differs from kDigest and serves mostly as the computed digest, whose hex then follows "data:" in
// the expected lines.
const Digest kOther = {0xf1, 0x9a, 0x26, 0x57, 0x4c, 0x39, 0x69, 0xb7,
                       0x44, 0x7e, 0x47, 0x0b, 0x73, 0xae, 0xf3, 0x72};

// A file whose every check passes: hashed, its digest readable and equal, its length right.
FileFacts Good() {
  // Fields not set here keep the defaults of FileFacts, which have to mean "no damage": the first
  // row of the table expects this file to have no problems. The other rows change only a few
  // facts, so whatever they report comes from those changes.
  FileFacts f;
  f.hashed = true;
  f.storedReadable = true;
  f.computed = kDigest;
  f.stored = kDigest;
  f.headerSamples = 264600;
  f.decodedSamples = 264600;
  return f;
}

// The verdict's lines as the bad-file list holds them, group after group.
std::vector<std::string> ListedLines(const Verdict& verdict) {
  // The "# " is added here and is not part of LineText, so an expected "#   md5:" is this prefix
  // followed by a line that itself starts with two spaces. The groups follow the order of
  // verdict.problems, so a wrong order shows up in the lines too.
  std::vector<std::string> lines;
  for (const Problem problem : verdict.problems) {
    for (const ProblemLine& line : ProblemLines(verdict, problem)) {
      lines.push_back("# " + EncodeBytes(LineText(line)));
    }
  }
  return lines;
}

// Each row's facts go through JudgeFile once. The problem list and the printed lines are then
// compared separately, so a right problem with wrong wording, or the reverse, still fails.
TEST(VerdictTest, ProblemsComeInOrderWithTheirCountsAndDigests) {
  struct Row {
    const char* what;
    FileFacts facts;
    bool lengthKnown;
    std::vector<Problem> problems;
    std::vector<std::string> listed;
  };
  // Works on a fresh copy of Good() for each row, so no change carries over to the next one. The
  // parameter is auto because every lambda has its own type.
  const auto with = [](auto change) {
    FileFacts f = Good();
    change(f);
    return f;
  };
  const Row rows[] = {
      {"every check passes", Good(), true, {}, {}},
      {"nothing to hash (no stored digest, or lossy)",
       with([](FileFacts& f) {
         // The stored digest is both unreadable and different, yet no problem is expected: with
         // hashed false, neither digest rule applies.
         f.hashed = false;
         f.storedReadable = false;
         f.stored = kOther;
       }),
       true,
       {},
       {}},
      {"unknown length is no problem",
       with([](FileFacts& f) { f.headerSamples = kUnknownSampleCount; }),
       false,
       {},
       {}},
      {"shorter than the header",
       with([](FileFacts& f) { f.decodedSamples = 131072; }),
       true,
       {Problem::WrongLength},
       {"# File smaller than expected  (131,072 < 264,600 frames)."}},
      {"longer than the header",
       with([](FileFacts& f) {
         // One frame too many is enough, as there is no tolerance: 1,001 against 1,000 is already
         // a wrong length.
         f.headerSamples = 1000;
         f.decodedSamples = 1001;
       }),
       true,
       {Problem::WrongLength},
       {"# File larger than expected  (1,001 > 1,000 frames)."}},
      {"header of zero samples",
       with([](FileFacts& f) { f.headerSamples = 0; }),
       true,
       {Problem::WrongLength},
       {"# File larger than expected  (264,600 > 0 frames)."}},
      {"one bad block",
       with([](FileFacts& f) { f.badBlocks = 1; }),
       true,
       {Problem::BadBlocks},
       {"# File has 1 bad block."}},
      {"bad blocks",
       with([](FileFacts& f) { f.badBlocks = 3; }),
       true,
       {Problem::BadBlocks},
       {"# File has 3 bad blocks."}},
      {"stored digest unreadable",
       with([](FileFacts& f) { f.storedReadable = false; }),
       true,
       {Problem::Md5Unreadable},
       {"# Couldn't read MD5 hash."}},
      {"unreadable wins over a differing digest",
       with([](FileFacts& f) {
         // Both digest rules would match here. Only the unreadable one may be reported, and the
         // md5 and data lines must not appear, since a digest that could not be read proves
         // nothing by differing.
         f.storedReadable = false;
         f.stored = kOther;
       }),
       true,
       {Problem::Md5Unreadable},
       {"# Couldn't read MD5 hash."}},
      {"digests differ",
       with([](FileFacts& f) { f.computed = kOther; }),
       true,
       {Problem::Md5Mismatch},
       {"#   md5: 7aedc9d27cacead3febb520f17f85329", "#  data: f19a26574c3969b7447e470b73aef372",
        "# Data didn't match stored MD5 hash."}},
      {"every problem, in report order",
       with([](FileFacts& f) {
         // All three kinds of damage are independent, so each gives its own entry. The digests
         // make three lines for one problem, which is why three problems list five lines.
         f.decodedSamples = 16384;
         f.headerSamples = 30000;
         f.badBlocks = 2;
         f.computed = kOther;
       }),
       true,
       {Problem::WrongLength, Problem::BadBlocks, Problem::Md5Mismatch},
       {"# File smaller than expected  (16,384 < 30,000 frames).", "# File has 2 bad blocks.",
        "#   md5: 7aedc9d27cacead3febb520f17f85329", "#  data: f19a26574c3969b7447e470b73aef372",
        "# Data didn't match stored MD5 hash."}},
      {"a read failed part-way: the reason, then what it cost",
       with([](FileFacts& f) {
         // Decoding stopped at 131,072 of 264,600 frames, so the length is wrong as well. The read
         // failure comes first because it is the cause of the two that follow.
         f.readFailure = u"input/output error";
         f.decodedSamples = 131072;
         f.storedReadable = false;
       }),
       true,
       {Problem::ReadFailed, Problem::WrongLength, Problem::Md5Unreadable},
       {"# Couldn't read file  (input/output error).",
        "# File smaller than expected  (131,072 < 264,600 frames).", "# Couldn't read MD5 hash."}},
      {"both files failed to read: one group, the file's line first",
       with([](FileFacts& f) {
         // Two failure reasons still give a single ReadFailed entry, and ProblemLines yields one
         // line for each reason. The correction file's reason is set first here to show that the
         // order of the lines does not depend on it.
         f.correctionReadFailure = u"stale file handle";
         f.readFailure = u"input/output error";
       }),
       true,
       {Problem::ReadFailed},
       {"# Couldn't read file  (input/output error).",
        "# Couldn't read correction file  (stale file handle)."}},
      {"a correction file not used, and nothing hashed",
       with([](FileFacts& f) {
         f.hashed = false;
         f.correctionUnused = true;
       }),
       true,
       {Problem::CorrectionUnused},
       {"# Couldn't use correction file  (lossless audio not verified)."}},
      {"access problems come before what the audio showed",
       with([](FileFacts& f) {
         // Only the correction file's reason is set, so the ReadFailed group holds just that
         // file's line. The bad block, found in the audio itself, comes last.
         f.hashed = false;
         f.correctionUnused = true;
         f.correctionReadFailure = u"input/output error";
         f.badBlocks = 1;
       }),
       true,
       {Problem::ReadFailed, Problem::CorrectionUnused, Problem::BadBlocks},
       {"# Couldn't read correction file  (input/output error).",
        "# Couldn't use correction file  (lossless audio not verified).",
        "# File has 1 bad block."}},
      {"bad blocks in the correction file, and the digest they cost",
       with([](FileFacts& f) {
         // The file's own blocks and length are fine, so the differing digest is listed after the
         // correction file's damage and nothing else is.
         f.correctionBadBlocks = 1;
         f.computed = kOther;
       }),
       true,
       {Problem::CorrectionBadBlocks, Problem::Md5Mismatch},
       {"# Correction file has 1 bad block.", "#   md5: 7aedc9d27cacead3febb520f17f85329",
        "#  data: f19a26574c3969b7447e470b73aef372", "# Data didn't match stored MD5 hash."}},
      {"bad blocks in both files: the file's first",
       with([](FileFacts& f) {
         // Unlike read failures, bad blocks are two separate problems, one per file, so the
         // verdict has two entries here.
         f.badBlocks = 2;
         f.correctionBadBlocks = 3;
       }),
       true,
       {Problem::BadBlocks, Problem::CorrectionBadBlocks},
       {"# File has 2 bad blocks.", "# Correction file has 3 bad blocks."}},
      {"unknown length with a bad block",
       with([](FileFacts& f) {
         // An unknown length clears lengthKnown but adds no entry, so the block alone makes this
         // verdict bad.
         f.headerSamples = kUnknownSampleCount;
         f.badBlocks = 1;
       }),
       false,
       {Problem::BadBlocks},
       {"# File has 1 bad block."}},
      {"a lost start alone: no digest, length and checksums agree",
       with([](FileFacts& f) {
         // Decoded and expected lengths still agree at 264,600, so missingAtStart above zero must
         // be enough by itself to report the file.
         f.hashed = false;
         f.missingAtStart = 11025;
       }),
       true,
       {Problem::LostStart},
       {"# Audio missing at the start  (11,025 frames)."}},
      {"a lost start explains what follows it",
       with([](FileFacts& f) {
         // The unknown length keeps WrongLength out of the list, while the other four facts each
         // add a problem. The lost start sits after the read failure and before the blocks and the
         // digest.
         f.readFailure = u"input/output error";
         f.missingAtStart = 4096;
         f.headerSamples = kUnknownSampleCount;
         f.badBlocks = 1;
         f.computed = kOther;
       }),
       false,
       {Problem::ReadFailed, Problem::LostStart, Problem::BadBlocks, Problem::Md5Mismatch},
       {"# Couldn't read file  (input/output error).",
        "# Audio missing at the start  (4,096 frames).", "# File has 1 bad block.",
        "#   md5: 7aedc9d27cacead3febb520f17f85329", "#  data: f19a26574c3969b7447e470b73aef372",
        "# Data didn't match stored MD5 hash."}},
      {"a damaged first index is no lost audio",
       with([](FileFacts& f) {
         // With startIndexDamaged set, the same count is printed as a wrong frame number and not
         // as missing audio, so LostStart must be absent. The digests are still equal in this row,
         // hence no mismatch despite the short length.
         f.missingAtStart = 1048576;
         f.startIndexDamaged = true;
         f.decodedSamples = 22050;
         f.badBlocks = 2;
       }),
       true,
       {Problem::BadStartIndex, Problem::WrongLength, Problem::BadBlocks},
       {"# First block's frame number damaged  (1,048,576 instead of 0).",
        "# File smaller than expected  (22,050 < 264,600 frames).", "# File has 2 bad blocks."}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Verdict verdict = JudgeFile(row.facts);
    EXPECT_EQ(verdict.lengthKnown, row.lengthKnown);
    EXPECT_EQ(verdict.problems, row.problems);
    // Bad() must be true exactly when there are problems; an unknown length alone leaves it false.
    EXPECT_EQ(verdict.Bad(), !row.problems.empty());
    EXPECT_EQ(ListedLines(verdict), row.listed);
  }
}

// ListedLines joins the parts of a line into plain text and loses their emphasis, so the parts are
// checked here directly.
TEST(VerdictTest, LinesCarryTheirEmphasis) {
  FileFacts f = Good();
  // 5 frames against 264,600 gives WrongLength, and the other digest gives Md5Mismatch, so one
  // verdict supplies both groups.
  f.decodedSamples = 5;
  f.computed = kOther;
  const Verdict verdict = JudgeFile(f);
  const std::vector<ProblemLine> length = ProblemLines(verdict, Problem::WrongLength);
  // The sizes are asserted, not just expected, because the indexing below would run past the end
  // of a shorter line.
  ASSERT_EQ(length.size(), 1u);
  ASSERT_EQ(length[0].size(), 2u);
  EXPECT_EQ(length[0][0].emphasis, Emphasis::Alarm);
  EXPECT_EQ(length[0][1].emphasis, Emphasis::Detail);
  const std::vector<ProblemLine> md5 = ProblemLines(verdict, Problem::Md5Mismatch);
  ASSERT_EQ(md5.size(), 3u);
  // The digest has to be the last part of its line; what comes before it is left open.
  EXPECT_EQ(md5[0].back().emphasis, Emphasis::Digest);
  EXPECT_EQ(md5[1].back().emphasis, Emphasis::Digest);
  EXPECT_EQ(md5[2].back().emphasis, Emphasis::Alarm);
  f = Good();
  f.readFailure = u"input/output error";
  f.correctionUnused = true;
  f.missingAtStart = 1;
  const Verdict access = JudgeFile(f);
  // Set only after the first verdict was made: the same missingAtStart gives LostStart without
  // this flag and BadStartIndex with it.
  f.startIndexDamaged = true;
  const Verdict damagedIndex = JudgeFile(f);
  // The pairs hold pointers so that the verdicts are not copied into the list. Inside the loop,
  // verdict hides the outer variable of that name.
  for (const auto& [verdict, problem] :
       {std::pair{&access, Problem::ReadFailed}, std::pair{&access, Problem::CorrectionUnused},
        std::pair{&access, Problem::LostStart}, std::pair{&damagedIndex, Problem::BadStartIndex}}) {
    const std::vector<ProblemLine> lines = ProblemLines(*verdict, problem);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 2u);
    EXPECT_EQ(lines[0][0].emphasis, Emphasis::Alarm);
    EXPECT_EQ(lines[0][1].emphasis, Emphasis::Detail);
  }
  // An unknown length is not a Problem, so its line comes from a function of its own and carries a
  // warning, not an alarm.
  const ProblemLine unknown = UnknownLengthLine();
  EXPECT_EQ(LineText(unknown), u"sample count unknown (-1)");
  EXPECT_EQ(unknown[0].emphasis, Emphasis::Warning);
}

// The digest is put down to the correction file only when that file has bad blocks and the file
// itself has none and is not short. In the other rows with a differing digest it stays with the
// file.
TEST(VerdictTest, EachProblemIsHeldByTheFileWithTheDamage) {
  struct Row {
    const char* what;
    int badBlocks, correctionBadBlocks;
    // The trailing underscore is needed because short is a keyword.
    bool digestDiffers, short_;
    std::vector<Holder> holders;  // in the verdict's problem order
  };
  const Row rows[] = {
      {"the correction file's blocks, and the digest they cost",
       0,
       2,
       true,
       false,
       {Holder::CorrectionFile, Holder::CorrectionFile}},
      {"the correction file's blocks alone", 0, 1, false, false, {Holder::CorrectionFile}},
      {"the file's blocks and the digest", 1, 0, true, false, {Holder::File, Holder::File}},
      {"both: the digest stays with the file",
       1,
       1,
       true,
       false,
       {Holder::File, Holder::CorrectionFile, Holder::File}},
      {"a short file is the file's, and so is the digest",
       0,
       1,
       true,
       true,
       {Holder::File, Holder::CorrectionFile, Holder::File}},
      {"a digest alone is the file's (it holds the stored one)", 0, 0, true, false, {Holder::File}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FileFacts f = Good();
    f.badBlocks = row.badBlocks;
    f.correctionBadBlocks = row.correctionBadBlocks;
    if (row.digestDiffers) f.computed = kOther;
    // 1,000 is below the 264,600 of Good(), which adds WrongLength at the front; that is why this
    // row expects three holders from two damaged things and a digest.
    if (row.short_) f.decodedSamples = 1000;
    const Verdict verdict = JudgeFile(f);
    std::vector<Holder> holders;
    for (const Problem problem : verdict.problems) holders.push_back(HolderOf(verdict, problem));
    EXPECT_EQ(holders, row.holders);
  }
}

TEST(VerdictTest, PluralSuffix) {
  EXPECT_EQ(std::u16string(PluralSuffix(1)), u"");
  // Only exactly 1 is singular. 11 guards against a rule that looks at the last digit, and -1
  // against one that ignores the sign.
  for (const int64_t n : {0, 2, 11, -1}) EXPECT_EQ(std::u16string(PluralSuffix(n)), u"s") << n;
}

}  // namespace
