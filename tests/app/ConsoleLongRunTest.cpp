// A long check run drawn with the check loop's own drawing, far past 16-bit row numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LongRun.h"
#include "console/PlainConsole.h"
#include "console/StringSink.h"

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

}  // namespace
