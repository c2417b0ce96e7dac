// A long check run drawn on a terminal through a terminal emulator library, across the rows a
// 16-bit row number cannot hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LongRun.h"
#include "console/TerminalConsole.h"
#include "console/VtermHarness.h"

namespace {

using apptest::DrawRun;

// The same on a terminal, drawn across row 32767: everything ends up in the scrollback, in
// order, once. The run starts below 32,000 blank rows so that the test stays quick.
TEST(ConsoleLongRunTest, RunAcrossRow32767OnATerminal) {
  constexpr int32_t kStartRow = 32000;
  constexpr uint32_t kFiles = 1500;
  VTermHarness vt(8, 100);  // every line feed moves the emulator's screen: keep it small
  std::vector<std::string> expected(kStartRow);
  {
    // Hands the bytes over as they are written, as a terminal reads them.
    class Feeding : public ByteSink {
     public:
      explicit Feeding(VTermHarness& vt) : vt_(vt) {}
      void Write(std::string_view bytes) override { vt_.Feed(bytes); }

     private:
      VTermHarness& vt_;
    } feeding(vt);
    TerminalConsole console(feeding, 100, 8);
    console.SetCursorVisible(false);
    console.SetCursorPosition({0, kStartRow});
    const std::vector<std::string> lines = DrawRun(console, kFiles);
    expected.insert(expected.end(), lines.begin(), lines.end());
    EXPECT_GT(console.CursorPosition().row, 32767 + 500);  // crossed while drawing
    console.Finish();
  }
  EXPECT_TRUE(vt.CursorVisible());
  const std::vector<SeenLine> seen = vt.Transcript();
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    std::string text;
    for (const SeenCell& cell : seen[i]) text.push_back(static_cast<char>(cell.ch));
    ASSERT_EQ(text, expected[i]) << "line " << i;
  }
}

}  // namespace
