/*
 * Drives LogFile through its public calls and compares both the bytes that land in the file and
 * the pieces handed to a LogEcho. Most tests open a log through the fixture's capture, write at
 * some depth, and read the file back as text. `activeLog` is a global that the tests set by hand,
 * because closing behaves differently for the log it points to: that one gets a footer and the
 * pointer is cleared. The failure tests write to `/dev/full` instead, a Linux device that opens
 * normally and then refuses written data.
 */
#include "support/text/LogFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/LogCapture.h"

namespace {

// Stores each Write as its own element, so a test can check the joined text and also where it was
// split.
class RecordingEcho : public LogEcho {
 public:
  void Write(std::u16string_view text, uint32_t flags) override {
    // The view does not keep its characters alive after the call, so they are copied.
    texts.emplace_back(text);
    EXPECT_EQ(flags, 0u);
  }
  std::vector<std::u16string> texts;
};

// A log in a fresh temporary file, read back as UTF-16LE.
class LogFileTest : public ::testing::Test {
 protected:
  // The logs are locals of the tests, so the global must not carry a pointer to one of them into
  // the next test.
  void TearDown() override { activeLog = nullptr; }

  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
  // function returns one.
  std::unique_ptr<LogFile> OpenLog(IndentStyle style, LogEcho* echo = nullptr) {
    auto log = capture_.Open(style, echo);
    EXPECT_NE(log, nullptr);
    return log;
  }

  std::u16string FileText() const {
    EXPECT_EQ(capture_.Bytes().size() % 2, 0u);
    return capture_.Text();
  }

  fixtures::LogCapture capture_;
};

TEST_F(LogFileTest, WritesUtf16LittleEndianWithLineFeeds) {
  auto log = OpenLog(IndentStyle::Dots);
  log->WriteText(u"A\u20AC");
  // Null text adds no bytes: the 12 expected below are six UTF-16 units, `A`, the euro sign, `n`,
  // `=`, `5` and the line feed.
  log->WriteText(static_cast<const char16_t*>(nullptr));
  log->WriteLine(u"%s=%i", u"n", 5);
  log.reset();
  // The length is passed because the bytes contain NULs. The literal is split before `5` because
  // `\05` would be read as a single octal escape.
  EXPECT_EQ(capture_.Bytes(), std::string("A\0\xAC\x20n\0=\0"
                                          "5\0\n\0",
                                          12));
}

TEST_F(LogFileTest, PrefixesOfTheThreeStyles) {
  struct Row {
    IndentStyle style;
    uint8_t depth;
    std::u16string prefix;
  };
  // From depth 1 on, Dots gives 2 * depth + 1 dots and a space, so depth 20 has 41. Spaces gives 2
  // * depth + 2 blanks, so 42. Tree gives 2 * depth - 1 dashes, but stops growing at depth 19 with
  // 37.
  const Row rows[] = {
      {IndentStyle::Dots, 0, u""},
      {IndentStyle::Dots, 1, u"... "},
      {IndentStyle::Dots, 2, u"..... "},
      {IndentStyle::Dots, 3, u"....... "},
      {IndentStyle::Dots, 20, std::u16string(41, u'.') + u" "},
      {IndentStyle::Spaces, 0, u""},
      {IndentStyle::Spaces, 1, u"    "},
      {IndentStyle::Spaces, 2, u"      "},
      {IndentStyle::Spaces, 20, std::u16string(42, u' ')},
      {IndentStyle::Tree, 0, u""},
      {IndentStyle::Tree, 1, u" |- "},
      {IndentStyle::Tree, 2, u" |--- "},
      {IndentStyle::Tree, 3, u" |----- "},
      {IndentStyle::Tree, 19, u" |" + std::u16string(37, u'-') + u" "},
      {IndentStyle::Tree, 20, u" |" + std::u16string(37, u'-') + u" "},  // depth 19's
  };
  for (const Row& row : rows) {
    EXPECT_EQ(LogFile::Prefix(row.style, row.depth), row.prefix)
        << static_cast<int>(row.style) << " at " << static_cast<int>(row.depth);
  }
}

TEST_F(LogFileTest, LinesTagsAndLeadingFeeds) {
  RecordingEcho echo;
  auto log = OpenLog(IndentStyle::Dots, &echo);
  log->WriteLine(u"*WARNING*: %s", u"X");
  log->EnterLevel();
  log->EnterLevel();
  log->WriteLine(u"*WARNING*: %s", u"X");
  log->WriteLine(u"");      // one line feed, no prefix
  log->WriteLine(u"\n\n");  // exactly two line feeds
  // A tagged line that is nothing but a feed gets neither tag nor prefix.
  log->WriteTaggedLine(u"THD", u"\n");
  // A leading feed in the pattern goes out ahead of the prefix, so the dots stand directly before
  // the text.
  log->WriteLine(u"\n- THE END -");
  // A null pattern writes nothing at all, unlike the empty pattern above, which still writes its
  // feed.
  log->WriteLine(static_cast<const char16_t*>(nullptr));
  log->WriteLine(u"%s", u"\n not leading");  // a feed from an argument is text, not a blank line
  log->LeaveLevel();
  log->LeaveLevel();
  log->WriteTaggedLine(u"THD", u"%s", u"depth 0");
  const fixtures::LogCapture treeCapture("tree.log");
  auto tree = treeCapture.Open(IndentStyle::Tree);
  ASSERT_NE(tree, nullptr);
  tree->EnterLevel();
  tree->WriteTaggedLine(u"THD", u"Y");
  tree.reset();

  const std::u16string expected =
      u"*WARNING*: X\n"
      u"..... *WARNING*: X\n"
      u"\n"
      u"\n\n"
      u"\n"
      u"\n..... - THE END -\n"
      u"..... \n not leading\n"
      u"THD : depth 0\n";
  // The log is still open here, so the lines must be readable from the file without a close.
  EXPECT_EQ(FileText(), expected);
  std::u16string echoed;
  for (const auto& t : echo.texts) echoed += t;
  EXPECT_EQ(echoed, expected);
  // Entries 0 and 1 are the two warning lines, each echoed in one piece; entry 2 is the empty
  // line.
  EXPECT_EQ(echo.texts[2], u"\n");
  EXPECT_EQ(echo.texts[3], u"\n");  // each leading feed on its own
  EXPECT_EQ(echo.texts[4], u"\n");

  EXPECT_EQ(treeCapture.Narrow(), "THD :  |- Y\n");
}

TEST_F(LogFileTest, DepthStaysWithin0And20) {
  auto log = OpenLog(IndentStyle::Spaces);
  log->LeaveLevel();
  EXPECT_EQ(log->Depth(), 0);
  // The five calls past 20 are not remembered, so a single LeaveLevel afterwards gives 19.
  for (int i = 0; i < 25; ++i) log->EnterLevel();
  EXPECT_EQ(log->Depth(), 20);
  log->LeaveLevel();
  EXPECT_EQ(log->Depth(), 19);
}

TEST_F(LogFileTest, LongLinesAreCutButEndWithALineFeed) {
  auto log = OpenLog(IndentStyle::Dots);
  log->EnterLevel();
  log->WriteTaggedLine(u"THD", u"%s", std::u16string(10000, u'x'));
  log.reset();
  const std::u16string text = FileText();
  // ASSERT, because the indexing below needs a text of at least two units. `kLineChars` counts the
  // terminating NUL, and tag and prefix take 10 units of the same room, so the argument is what
  // gets cut.
  ASSERT_EQ(text.size(), LogFile::kLineChars - 1);  // the whole line and its terminator fit
  EXPECT_EQ(text.substr(0, 10), u"THD : ... ");
  EXPECT_EQ(text.back(), u'\n');
  EXPECT_EQ(text[text.size() - 2], u'x');
}

TEST_F(LogFileTest, CloseWritesTheFooterOfTheActiveLogAndEndsLogging) {
  auto log = OpenLog(IndentStyle::Dots);
  activeLog = log.get();
  log->EnterLevel();
  log->WriteLine(u"a");
  // The footer is written at the current depth, here 1, which is why it carries `... ` after its
  // blank line.
  log->Close();
  EXPECT_EQ(activeLog, nullptr);
  EXPECT_FALSE(log->IsOpen());
  log->WriteLine(u"after");
  log->Close();  // a second close does nothing
  EXPECT_EQ(FileText(), u"... a\n\n... - THE END -\n");

  // A log that is not the active one closes without a footer.
  auto quiet = OpenLog(IndentStyle::Dots);
  quiet->WriteLine(u"b");
  quiet->Close();
  // The capture's file now holds no trace of the first log, so opening it again started it afresh.
  EXPECT_EQ(FileText(), u"b\n");
}

TEST_F(LogFileTest, OpenFailsForAnUncreatableFile) {
  EXPECT_EQ(LogFile::Open(u"/nonexistent-folder/x.log", IndentStyle::Dots), nullptr);
}

// No fixture clears `activeLog` here; the failing write has to do that itself.
TEST(LogFileFailure, AFailedWriteIsReportedOnceAndEndsLogging) {
  RecordingEcho echo;
  auto log = LogFile::Open(u"/dev/full", IndentStyle::Dots, &echo);
  if (!log) GTEST_SKIP() << "/dev/full cannot be opened";
  activeLog = log.get();
  log->WriteLine(u"first %i", 1);
  ASSERT_EQ(echo.texts.size(), 1u);
  // The echo receives the error message in place of the line that could not be written.
  EXPECT_EQ(echo.texts[0], u"Error writing to '/dev/full' logfile");
  EXPECT_EQ(activeLog, nullptr);
  EXPECT_FALSE(log->IsOpen());
  log->WriteLine(u"second");
  log->WriteText(u"third");
  log->WriteUnchecked(u"fourth");
  log->Close();
  EXPECT_EQ(echo.texts.size(), 1u);

  // The footer write on Close fails the same way, and is reported once.
  RecordingEcho closing;
  auto other = LogFile::Open(u"/dev/full", IndentStyle::Dots, &closing);
  ASSERT_NE(other, nullptr);
  activeLog = other.get();
  // Nothing was written before, so the footer is the first write to fail.
  other->Close();
  ASSERT_EQ(closing.texts.size(), 1u);
  EXPECT_EQ(closing.texts[0], u"Error writing to '/dev/full' logfile");
  EXPECT_EQ(activeLog, nullptr);

  // Without an echo the failure is silent and logging still ends.
  auto silent = LogFile::Open(u"/dev/full", IndentStyle::Dots);
  ASSERT_NE(silent, nullptr);
  activeLog = silent.get();
  silent->WriteText(u"x");
  EXPECT_EQ(activeLog, nullptr);
  EXPECT_FALSE(silent->IsOpen());
}

}  // namespace
