// A long check run drawn with the check loop's own drawing, far past 16-bit row numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LongRun.h"
#include "console/PlainConsole.h"
#include "console/StringSink.h"
#include "console/TerminalConsole.h"
#include "console/VtermHarness.h"

namespace {

using apptest::DrawRun;

TEST(ConsoleLongRunTest, FiftyThousandLinesThroughThePlainWriter) {
  constexpr uint32_t kFiles = 43000;  // with folder headers and problem lines: 50,000 lines
  StringSink sink;
  PlainConsole console(sink);
  const std::vector<std::string> expected = DrawRun(console, kFiles);
  EXPECT_GT(console.CursorPosition().row, 50000);  // far past 16-bit rows
  EXPECT_GT(expected.size(), 50000u);
  // Settled rows were handed out and forgotten: only the live region is held.
  EXPECT_LE(console.Buffer().EndRow() - console.Buffer().FirstRow(), 8);
  console.Finish();

  const std::string& out = sink.Bytes();
  size_t pos = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    const size_t end = out.find('\n', pos);
    ASSERT_NE(end, std::string::npos) << "output ends before line " << i;
    ASSERT_EQ(out.substr(pos, end - pos), expected[i]) << "line " << i;
    pos = end + 1;
  }
  EXPECT_EQ(pos, out.size());
}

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
