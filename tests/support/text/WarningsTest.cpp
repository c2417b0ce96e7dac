/*
 * Checks what ReportWarning and LogMessage send to the message box, the log file and the log's
 * echo. A warning is always shown in one box and, when `activeLog` is set, is also framed between
 * rule lines in the log. A message goes to the log alone, and just when its level does not exceed
 * `logVerbosity`. Both globals steer the results, so the tests set them before reporting.
 */
#include "support/text/Warnings.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/LogCapture.h"
#include "fixtures/RecordingBox.h"
#include "platform/MessageBox.h"
#include "support/text/LogFile.h"

namespace {

// Joins all the pieces, since these tests compare the whole echoed text and not its division.
class EchoText : public LogEcho {
 public:
  void Write(std::u16string_view text, uint32_t) override { all.append(text); }
  std::u16string all;
};

class WarningsTest : public ::testing::Test {
 protected:
  // The verbosity is global, so a raised value would let messages through in later tests.
  void TearDown() override { logVerbosity = 0; }
  std::u16string FileText() const { return capture_.Text(); }

  fixtures::CurrentRecordingBox box_;
  fixtures::LogCapture capture_;
};

const std::u16string kRule = std::u16string(80, u'_') + u"\n";

TEST_F(WarningsTest, WithoutALogOnlyOneBoxIsShown) {
  // Both streams are captured to show that a replaced box leaves nothing on the console.
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  ReportWarning(u"Thread '%s' can't be assigned to non-existant processor '%i'", u"QBrook1", 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0].title, u"Quillbrook WARNING:");
  EXPECT_EQ(box_.shown[0].text,
            u"Thread 'QBrook1' can't be assigned to non-existant processor '3'");
  EXPECT_EQ(box_.shown[0].icon, BoxIcon::Warning);
}

TEST_F(WarningsTest, WarningIsFramedInTheLogAndCutAt1023) {
  EchoText echo;
  auto log = capture_.Open(IndentStyle::Dots, &echo);
  ASSERT_NE(log, nullptr);
  activeLog = log.get();
  log->EnterLevel();
  ReportWarning(u"%s", std::u16string(2000, u'w'));
  // Ending the log while it is active writes the footer, which is the last part of the expected
  // text.
  log.reset();
  const std::u16string cut(1023, u'w');
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0].text, cut);
  // The rules start at the margin even at depth 1; the warning line between them has the prefix.
  // The cut at 1023 applies to the message, not counting prefix and `*WARNING*: `.
  const std::u16string expected =
      kRule + u"\n" + u"... *WARNING*: " + cut + u"\n" + kRule + u"\n... - THE END -\n";
  EXPECT_EQ(FileText(), expected);
  EXPECT_EQ(echo.all, expected);
}

TEST_F(WarningsTest, FailingLogStillShowsTheBoxAndReportsOnce) {
  EchoText echo;
  auto log = LogFile::Open(u"/dev/full", IndentStyle::Dots, &echo);
  if (!log) GTEST_SKIP() << "/dev/full cannot be opened";
  activeLog = log.get();
  ReportWarning(u"disk trouble");
  EXPECT_EQ(activeLog, nullptr);
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0].text, u"disk trouble");
  // The rule line goes to the echo whatever the file does; the failed line is reported once.
  EXPECT_EQ(echo.all, kRule + u"Error writing to '/dev/full' logfile");
}

TEST_F(WarningsTest, LogMessageHonoursVerbosityAndWritesTextLiterally) {
  LogMessage(0, u"no log %i", 1);  // nothing to write to, nothing happens
  auto log = capture_.Open(IndentStyle::Tree);
  ASSERT_NE(log, nullptr);
  activeLog = log.get();
  LogMessage(1, u"Creating %s '%s'", u"Thread", u"QBrook0");  // above verbosity 0
  // The argument holds `%s` and `%i` itself and must appear as it is, so the finished message may
  // not be used as a pattern again.
  LogMessage(0, u"Creating %s '%s'", u"Thread", u"50%s%i");
  LogMessage(0, u"%s", std::u16string(1500, u'm'));
  logVerbosity = 1;
  log->EnterLevel();
  LogMessage(1, u"thread exited with code %i", 911);
  // Level 2 is above the verbosity of 1, so this line is missing from the file.
  LogMessage(2, u"too detailed");
  log.reset();
  EXPECT_TRUE(box_.shown.empty());
  EXPECT_EQ(FileText(),
            u"THD : Creating Thread '50%s%i'\n"
            u"THD : " +
                std::u16string(1023, u'm') +
                u"\n"
                u"THD :  |- thread exited with code 911\n"
                u"\n |- - THE END -\n");
}

TEST_F(WarningsTest, DefaultBoxWritesToStderrWithoutControlCharacters) {
  // Null selects the default box, which prints title and text to stderr.
  SetMessageBox(nullptr);
  testing::internal::CaptureStderr();
  // Escape and bell each become `?` while the line feed stays. The accented letter is written as
  // UTF-8, and the lone surrogate, which UTF-8 cannot express, becomes U+FFFD, the bytes EF BF BD.
  ReportWarning(u"name %s\nnext", u"a\x1b[31m\a\u00E9\xDCFF");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Quillbrook WARNING: name a?[31m?\xC3\xA9\xEF\xBF\xBD\nnext\n");
}

}  // namespace
