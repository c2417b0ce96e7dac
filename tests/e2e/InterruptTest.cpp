// The real binary interrupted in the middle of a run: every record written so far survives
// whole, and a terminal gets its cursor and modes back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <set>

#include "e2e/BadList.h"
#include "e2e/Faults.h"
#include "e2e/PlainOutput.h"
#include "e2e/Runner.h"
#include "e2e/Shared.h"
#include "fixtures/Fixtures.h"

namespace e2e {
namespace {

using testing::HasSubstr;
using testing::Not;

// A library slow enough to interrupt: forty files of twenty seconds, most of them bad in one,
// two or three problem groups, as hard links of four distinct files.
struct SlowLibrary {
  fixtures::TempDir dir;
  std::string lib;
  int files = 0;

  void Make() {
    lib = dir.path() + "/lib";
    MakeDir(lib);
    const char* kinds[] = {"wrong-md5", "truncated", "flipped-byte", "int16"};
    for (int k = 0; k < 4; ++k) {
      WriteSample(dir.path() + "/" + std::to_string(k) + ".wv", kinds[k], 20 * 44100,
                  static_cast<uint32_t>(10 + k));
    }
    for (files = 0; files < 40; ++files) {
      char name[32];
      std::snprintf(name, sizeof name, "/t%02d.wv", files);
      Link(dir.path() + "/" + std::to_string(files % 4) + ".wv", lib + name);
    }
  }
  std::string ListPath() const { return lib + "/BadFiles.txt"; }
};

// Polls the list until it holds `count` complete records; returns what it read then.
std::string WaitForRecords(const std::string& path, size_t count, int seconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  std::string list, fault;
  while (Clock::now() < deadline) {
    list = ReadFile(path);
    const auto records = ParseList(list, &fault);
    size_t complete = 0;
    for (const Record& record : records) complete += GroupFault(record.problems).empty();
    if (complete >= count) return list;
    SleepMs(2);
  }
  return list;
}

// What an interrupted run must leave: the list read before the interrupt, still whole at its
// start; every line complete; every record complete up to its last problem group.
void ExpectListSurvives(const std::string& before, const std::string& after, int files) {
  EXPECT_TRUE(after.starts_with(before)) << "records written before the interrupt were lost";
  std::string fault;
  const auto records = ParseList(after, &fault);
  EXPECT_EQ(fault, "");
  EXPECT_GE(records.size(), 4u);
  EXPECT_LT(records.size(), static_cast<size_t>(files)) << "the run was not interrupted";
  std::set<std::string> paths;
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& record = records[i];
    EXPECT_TRUE(paths.insert(record.path).second) << "listed twice: " << record.path;
    // The record being written when the signal came may stop inside a group; the test below
    // holds that case to account.
    const Tail tail = i + 1 == records.size() ? Tail::MayBeCut : Tail::Whole;
    EXPECT_EQ(GroupFault(record.problems, tail), "")
        << record.path << ": " << testing::PrintToString(record.problems);
  }
}

TEST(Hardening, InterruptMidRunWithOutputToAPipeKeepsEveryRecordSoFar) {
  SlowLibrary library;
  library.Make();
  BackgroundRun run({.args = {library.lib}});
  ASSERT_GT(run.pid(), 0);
  const std::string before = WaitForRecords(library.ListPath(), 4, 60);
  ASSERT_TRUE(run.Signal(SIGINT));
  const RunResult r = run.Wait();
  ASSERT_FALSE(r.exited) << "exit code " << r.exitCode << "\n" << r.out;
  EXPECT_EQ(r.signal, SIGINT);
  EXPECT_THAT(r.out, Not(HasSubstr("bad.\n")));
  // One line on standard error says so and points to the list.
  EXPECT_TRUE(std::regex_match(
      r.err, std::regex("Interrupted: [0-9]+ of 40 files judged, [0-9]+ bad so far\\. Bad files "
                        "are listed in '" +
                        library.ListPath() + "'\\.\n")))
      << r.err;
  const std::string after = ReadFile(library.ListPath());
  ExpectListSurvives(before, after, library.files);

  // Every verdict the console had shown as settled is in the list as well.
  std::string fault;
  std::set<std::string> recorded;
  for (const Record& record : ParseList(after, &fault)) recorded.insert(record.path);
  for (const FileLine& f : FileLines(Lines(r.out))) {
    if (!f.ok) {
      EXPECT_EQ(recorded.count(f.path), 1u) << "shown bad but not listed: " << f.path;
    }
  }
}

// Each problem group reaches the disk whole, so an interrupt at any moment leaves the record
// being written complete up to its last group. Watches the list through a run of bad files of
// one kind and interrupts the run as soon as a group is seen half written.
TEST(Hardening, InterruptWhileAProblemGroupIsWrittenLeavesNoHalfGroup) {
  struct Row {
    const char* kind;  ///< a fixture kind, or empty for a file that cannot be opened
    std::vector<std::string> groupStarts;  ///< lines that begin a group but do not end it
  };
  const Row rows[] = {
      {"wrong-md5", {"#   md5: ", "#  data: "}},
      {"", {"# Couldn't open!"}},
  };
  constexpr int kFiles = 30;
  for (const Row& row : rows) {
    SCOPED_TRACE(*row.kind ? row.kind : "cannot be opened");
    fixtures::TempDir dir;
    const std::string lib = dir.path() + "/lib";
    MakeDir(lib);
    const std::string sample = dir.path() + "/sample.wv";
    if (*row.kind) {
      WriteSample(sample, row.kind, 4410, 3);
    } else {
      std::string error;
      ASSERT_TRUE(fixtures::WriteNotWavpack(sample, &error)) << error;
    }
    for (int i = 0; i < kFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/t%02d.wv", i);
      Link(sample, lib + name);
    }
    const std::string listPath = lib + "/BadFiles.txt";

    BackgroundRun run({.args = {lib}});
    ASSERT_GT(run.pid(), 0);
    std::string halfGroup;
    off_t size = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (halfGroup.empty() && Clock::now() < deadline && ProcessState(run.pid()) != 'Z') {
      struct stat st;
      if (::stat(listPath.c_str(), &st) != 0 || st.st_size == size) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        continue;
      }
      size = st.st_size;
      const std::string list = ReadFile(listPath);
      if (list.size() < 2 || !list.ends_with("\n")) continue;
      const size_t start = list.rfind('\n', list.size() - 2);
      std::string last = list.substr(start == std::string::npos ? 0 : start + 1);
      last.pop_back();
      for (const std::string& groupStart : row.groupStarts) {
        if (!last.starts_with(groupStart)) continue;
        run.Signal(SIGINT);
        halfGroup = last;
      }
    }
    const RunResult r = run.Wait();
    EXPECT_EQ(halfGroup, "") << "a problem group was on disk half written";
    std::string fault;
    const auto records = ParseList(ReadFile(listPath), &fault);
    EXPECT_EQ(fault, "");
    for (const Record& record : records) {
      EXPECT_EQ(GroupFault(record.problems), "")
          << record.path << ": " << testing::PrintToString(record.problems);
    }
    if (halfGroup.empty()) {
      EXPECT_TRUE(r.exited && r.exitCode == 0) << "signal " << r.signal;
      EXPECT_EQ(records.size(), static_cast<size_t>(kFiles));
    } else {
      EXPECT_EQ(r.signal, SIGINT);
    }
  }
}

bool HasMode(const std::string& modes, const std::string& mode) {
  return std::regex_search(modes, std::regex("(^|[ ;\n])" + mode + "([ ;\n]|$)"));
}

TEST(Hardening, InterruptInATerminalRestoresTheCursorAndTheTerminalModes) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tmux";
  SlowLibrary library;
  library.Make();
  const std::string small = library.dir.path() + "/small";
  MakeDir(small);
  WriteSample(small + "/one.wv", "int16", 4410, 21);
  // The shell survives the interrupts and reports each run's status and the modes after it;
  // it starts the second run only when told to.
  const std::string script = library.dir.path() + "/run.sh";
  const std::string binary = std::string("'") + QB_BINARY + "' ";
  std::string text = "trap 'true' INT\n";
  text += binary + "'" + library.lib + "'; echo \"FIRST $?\"\n";
  text += "stty -a | tr '\\n' ' '; echo; echo FIRST-MODES\n";
  text += "read -r go\n";
  text += binary + "'" + small + "'; echo \"SECOND $?\"\n";
  text += "stty -a | tr '\\n' ' '; echo; echo SECOND-MODES\n";
  text += "sleep 600\n";
  ASSERT_TRUE(fixtures::WriteFile(script, text, nullptr));

  Tmux tmux;
  tmux.Run("new-session -d -s qb -x 100 -y 30 \"exec bash '" + script + "'\"");
  // Mid-run: the cursor is hidden while files are being checked.
  const std::string before = WaitForRecords(library.ListPath(), 4, 60);
  EXPECT_EQ(tmux.Run("display -p -t qb '#{cursor_flag}'"), "0\n");
  tmux.Run("send-keys -t qb C-c");
  ASSERT_TRUE(tmux.WaitFor("FIRST-MODES", 30)) << tmux.History();
  EXPECT_THAT(tmux.History(), HasSubstr("FIRST 130")) << "ended by SIGINT";
  // Below the display, once the terminal is put back, one line says how far the run got.
  EXPECT_TRUE(std::regex_search(
      tmux.History(),
      std::regex("\n {0,3}[0-9]+/40:[^\n]*\n(.*\n)*Interrupted: [0-9]+ of 40 files judged, "
                 "[0-9]+ bad so far\\. Bad files are listed in '" +
                 library.ListPath() + "'\\.\nFIRST 130\n")))
      << tmux.History();
  EXPECT_THAT(tmux.History(), Not(HasSubstr("bad.")));
  ExpectListSurvives(before, ReadFile(library.ListPath()), library.files);
  EXPECT_EQ(tmux.Run("display -p -t qb '#{cursor_flag}'"), "1\n") << "cursor shown again";
  std::string modes = tmux.History();
  modes = modes.substr(0, modes.find("FIRST-MODES"));
  modes = modes.substr(modes.rfind("FIRST 130"));
  EXPECT_TRUE(HasMode(modes, "icanon") && HasMode(modes, "echo")) << modes;
  tmux.Run("send-keys -t qb go Enter");

  // At the key prompt the terminal is in its no-echo, key-at-a-time mode; an interrupt there
  // must put the line mode back.
  ASSERT_TRUE(tmux.WaitFor("Press any key to exit.", 60)) << tmux.History();
  bool raw = false;
  for (int i = 0; i < 100 && !raw; ++i, SleepMs(50)) raw = HasMode(tmux.TerminalModes(), "-icanon");
  ASSERT_TRUE(raw) << tmux.TerminalModes();
  tmux.Run("send-keys -t qb C-c");
  ASSERT_TRUE(tmux.WaitFor("SECOND-MODES", 30)) << tmux.History();
  EXPECT_THAT(tmux.History(), HasSubstr("SECOND 130"));
  // The run was over: the prompt is all there was to interrupt.
  std::string second = tmux.History();
  second = second.substr(second.rfind("Press any key to exit."));
  EXPECT_THAT(second, Not(HasSubstr("Interrupted"))) << second;
  EXPECT_EQ(tmux.Run("display -p -t qb '#{cursor_flag}'"), "1\n");
  const std::string after = tmux.TerminalModes();
  EXPECT_TRUE(HasMode(after, "icanon") && HasMode(after, "echo")) << after;
}

}  // namespace
}  // namespace e2e
