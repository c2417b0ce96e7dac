// What a check run draws on a real Windows console, read back from the console's own buffer:
// the banner, the file lines, the problem rows inserted under their file and the colours, and a
// run that goes on past the 32,767 rows a console buffer holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Colours.h"
#include "app/LongRun.h"
#include "app/RunSequence.h"
#include "fixtures/Fixtures.h"
#include "platform/Utf.h"
#include "platform/windows/WindowsConsole.h"
#include "windows/ConsoleBuffer.h"

namespace {

using wintest::ConsoleBuffer;

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// The buffer row that shows the first row of `text` below `from`, or -1.
SHORT FindRow(const ConsoleBuffer& buffer, const std::wstring& text, SHORT from = 0) {
  const SHORT rows = buffer.Info().dwSize.Y;
  for (SHORT row = from; row < rows; ++row) {
    if (buffer.Row(row).find(text) != std::wstring::npos) return row;
  }
  return -1;
}

TEST(WindowsDisplayTest, ACheckRunOnTheRealConsole) {
  fixtures::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::string error;
  for (const char* kind : {"int16", "wrong-md5", "truncated"}) {
    ASSERT_TRUE(fixtures::WriteKind(*fixtures::FindKind(kind), dir.path(), nullptr, &error))
        << error;
  }
  ConsoleBuffer buffer{100, 150};
  int beeps = 0;
  std::vector<std::u16string> opened;
  RunHooks hooks;
  hooks.processorCount = 2;
  hooks.check.alertBeep = [&beeps] { ++beeps; };
  hooks.sleepMs = [](uint32_t) {};
  hooks.registerFolderMenu = [] {};
  hooks.openList = [&opened](const std::u16string& path) { opened.push_back(path); };
  {
    WindowsConsole console(buffer.Out(), buffer.In(), false);
    EXPECT_EQ(RunQuillbrook(console, {DecodeBytes(dir.path())}, hooks), kExitOk);
  }

  // The banner: its title in bright cyan, the animated dot ending bright magenta.
  EXPECT_EQ(buffer.Row(0), L"");
  EXPECT_EQ(buffer.Row(1).substr(0, 25), L"- Quillbrook v2.0 BETA2 -");
  EXPECT_EQ(buffer.AttributeAt(1, 0), colour::kBrightCyan);
  const size_t dot = buffer.Row(1).find(L'.', 26);
  ASSERT_NE(dot, std::wstring::npos);
  EXPECT_EQ(buffer.AttributeAt(1, static_cast<SHORT>(dot)), colour::kBrightMagenta);
  EXPECT_EQ(buffer.Row(2).substr(0, 26), L"    built with Wavpack 5.6");
  EXPECT_EQ(buffer.AttributeAt(2, 4), colour::kCyan);

  // One header for the folder, then the files in name order; problems under their file.
  const SHORT header = FindRow(buffer, L"> ");
  ASSERT_GT(header, 0);
  EXPECT_EQ(buffer.AttributeAt(header, 0), colour::kBrightWhite);
  const SHORT good = FindRow(buffer, L"1/3:  int16.wv  OK", header);
  ASSERT_GT(good, header);
  EXPECT_EQ(buffer.AttributeAt(good, 3), colour::kBrightWhite);   // the file's number
  EXPECT_EQ(buffer.AttributeAt(good, 19), colour::kBrightGreen);  // "OK"
  const SHORT truncated = FindRow(buffer, L"2/3:  truncated.wv", header);
  ASSERT_EQ(truncated, good + 1);
  EXPECT_EQ(buffer.Row(truncated + 1),
            L"                File smaller than expected  (16,384 < 30,000 frames).");
  EXPECT_EQ(buffer.AttributeAt(truncated + 1, 16), colour::kBrightRed);
  EXPECT_EQ(buffer.AttributeAt(truncated + 1, 44), colour::kRed);
  EXPECT_EQ(buffer.Row(truncated + 2), L"                Couldn't read MD5 hash.");
  const SHORT wrong = truncated + 3;
  EXPECT_EQ(buffer.Row(wrong), L"   3/3:  wrong-md5.wv");
  EXPECT_EQ(buffer.Row(wrong + 1).substr(0, 22), L"                  md5:");
  EXPECT_EQ(buffer.AttributeAt(wrong + 1, 17), colour::kCyan);
  EXPECT_EQ(buffer.Row(wrong + 2).substr(0, 22), L"                 data:");
  EXPECT_EQ(buffer.Row(wrong + 3), L"                Data didn't match stored MD5 hash.");
  EXPECT_EQ(buffer.AttributeAt(wrong + 3, 16), colour::kBrightRed);

  const SHORT summary = FindRow(buffer, L"* 2 files are bad.", wrong);
  ASSERT_GT(summary, wrong);
  EXPECT_EQ(buffer.Row(summary - 2), std::wstring(44, L'_'));
  EXPECT_EQ(buffer.AttributeAt(summary, 0), colour::kBrightRed);
  EXPECT_EQ(beeps, 3);
  ASSERT_EQ(opened.size(), 1u);
  // The cursor the run hid is back.
  CONSOLE_CURSOR_INFO cursor{};
  GetConsoleCursorInfo(buffer.Out(), &cursor);
  EXPECT_TRUE(cursor.bVisible);
}

// A run that starts near the end of a full-height buffer and goes on past it: the oldest rows
// (settled ones only) scroll out, the rows the run remembers move with them, and every line of
// the run is still right, problem rows under their files, to the last line.
TEST(WindowsDisplayTest, ARunGoesOnPastTheLastRowOfTheBuffer) {
  constexpr int32_t kStart = 32300;
  constexpr uint32_t kFiles = 800;
  ConsoleBuffer buffer{80, 150};
  WindowsConsole console(buffer.Out(), buffer.In(), false);
  console.ReserveRows(WindowsConsole::kMaxBufferRows);
  console.SetCursorPosition({0, kStart});
  console.Settle(kStart);  // what is above was the shell's
  const std::vector<std::string> lines = apptest::DrawRun(console, kFiles);
  console.Finish();
  ASSERT_GT(kStart + static_cast<int32_t>(lines.size()), WindowsConsole::kMaxBufferRows + 400);
  EXPECT_EQ(buffer.Info().dwSize.Y, WindowsConsole::kMaxBufferRows);
  const int32_t first = console.FirstBufferRow();
  ASSERT_GT(first, 0) << "nothing scrolled out";
  for (size_t i = 0; i < lines.size(); ++i) {
    const int32_t row = kStart + static_cast<int32_t>(i) - first;
    ASSERT_GE(row, 0) << "line " << i << " of the run scrolled out";
    ASSERT_EQ(buffer.Row(static_cast<SHORT>(row)), Wide(lines[i])) << "line " << i;
  }
  EXPECT_EQ(console.CursorPosition().row, kStart + static_cast<int32_t>(lines.size()));
}

}  // namespace
