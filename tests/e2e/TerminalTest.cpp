// The real binary in a real terminal (tmux): the whole display ends up in the scrollback, in
// order, and the terminal is left as it was found.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "e2e/Runner.h"
#include "e2e/Shared.h"
#include "fixtures/Fixtures.h"

namespace {

using e2e::Tmux;

TEST(Terminal, LongRunLeavesTheWholeDisplayInTheScrollbackInOrder) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  fixtures::TempDir dir;
  const fixtures::Kind* good = fixtures::FindKind("int16");
  const fixtures::Kind* bad = fixtures::FindKind("wrong-md5");
  ASSERT_TRUE(good && bad);
  // More files than the terminal has rows; every seventh is bad.
  constexpr int kFiles = 45;
  std::string error;
  for (int i = 1; i <= kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "track%02d.wv", i);
    fixtures::Expected e;
    ASSERT_TRUE(fixtures::WriteWavpack(dir.path() + "/" + name, (i % 7 ? good : bad)->audio,
                                       (i % 7 ? good : bad)->encode, &e, &error))
        << error;
  }

  Tmux tmux;
  const std::string command =
      std::string("'") + QB_BINARY + "' '" + dir.path() + "'; echo EXITED $?; sleep 60";
  tmux.Run("new-session -d -s qb -x 100 -y 30 \"" + command + "\"");
  ASSERT_TRUE(tmux.WaitFor("Press any key to exit.", 120)) << tmux.History();
  EXPECT_EQ(tmux.Run("display -p -t qb '#{cursor_flag}'"), "0\n") << "cursor hidden while waiting";
  tmux.Run("send-keys -t qb x");
  ASSERT_TRUE(tmux.WaitFor("EXITED 0", 20)) << tmux.History();
  EXPECT_EQ(tmux.Run("display -p -t qb '#{cursor_flag}'"), "1\n") << "cursor shown again";

  // A terminal does not tell blanks that were written from cells never touched.
  auto lines = e2e::Lines(tmux.History());
  for (auto& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  int next = 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%4d/%d:  ", next, kFiles);
    if (lines[i].find("/45:  ") == std::string::npos) continue;
    ASSERT_TRUE(lines[i].starts_with(prefix)) << "line " << i << ": " << lines[i];
    if (next % 7) {
      EXPECT_TRUE(lines[i].ends_with(".wv  OK")) << lines[i];
    } else {
      ASSERT_LT(i + 3, lines.size());
      EXPECT_THAT(lines[i + 1], testing::HasSubstr("md5: "));
      EXPECT_THAT(lines[i + 2], testing::HasSubstr("data: "));
      EXPECT_THAT(lines[i + 3], testing::HasSubstr("Data didn't match stored MD5 hash."));
    }
    ++next;
  }
  EXPECT_EQ(next, kFiles + 1) << tmux.History();
  EXPECT_THAT(tmux.History(), testing::HasSubstr("* 6 files are bad."));
}

}  // namespace
