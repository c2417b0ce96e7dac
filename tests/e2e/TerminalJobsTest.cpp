// The real binary in a real terminal (tmux) while people do what they do at terminals: stop it
// and bring it back, type, resize the window, quit with Ctrl-\, use a dumb or a short terminal,
// ask for no colour. Every file line must end up in the scrollback once and whole, and the
// terminal must be usable whenever the program is not running.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>

#include "e2e/Runner.h"
#include "e2e/Shared.h"
#include "fixtures/Fixtures.h"

namespace {

using e2e::Tmux;
using testing::HasSubstr;
using testing::Not;

bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// A library of `count` files of one 10-second recording (hard links): long enough to act on a
// run while it goes, short enough to keep the test quick. Names are `prefix` and a number.
struct Library {
  fixtures::TempDir dir;
  std::string lib;
  int count = 0;

  void Make(int files, const std::string& prefix) {
    lib = dir.path() + "/lib";
    std::string error;
    ASSERT_TRUE(fixtures::MakeDirs(lib, &error)) << error;
    const fixtures::Kind* kind = fixtures::FindKind("int16");
    ASSERT_NE(kind, nullptr);
    fixtures::AudioSpec audio = kind->audio;
    audio.frames = 10 * 44100;
    const std::string source = dir.path() + "/source.wv";
    ASSERT_TRUE(fixtures::WriteWavpack(source, audio, kind->encode, nullptr, &error)) << error;
    for (count = 0; count < files; ++count) {
      char name[160];
      std::snprintf(name, sizeof name, "/%s %02d.wv", prefix.c_str(), count + 1);
      ASSERT_EQ(::link(source.c_str(), (lib + name).c_str()), 0) << name;
    }
  }
};

// Each file line "  k/N:  <name> ..." appears exactly once, for every k, in order, and (joined
// with the line below when the name was wrapped at the width it was laid out at) holds the
// whole name.
void ExpectEveryFileLineOnceAndWhole(const std::string& history, const Library& library,
                                     const std::string& prefix) {
  const auto lines = e2e::Lines(history);
  int next = 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    char label[32];
    std::snprintf(label, sizeof label, "/%d:  ", library.count);
    if (lines[i].find(label) == std::string::npos) continue;
    char expected[200];
    std::snprintf(expected, sizeof expected, "%4d/%d:  %s %02d.wv", next, library.count,
                  prefix.c_str(), next);
    std::string joined = lines[i];
    for (size_t j = i + 1; joined.find(".wv") == std::string::npos && j < lines.size(); ++j) {
      joined += lines[j];
    }
    // A name wrapped at the width it was laid out at may be cut anywhere, even at a blank.
    joined = std::regex_replace(joined, std::regex(" +"), "");
    const std::string want = std::regex_replace(std::string(expected), std::regex(" +"), "");
    EXPECT_THAT(joined, HasSubstr(want)) << "line " << i;
    ++next;
  }
  EXPECT_EQ(next, library.count + 1) << history;
}

size_t CountOf(const std::string& text, const std::string& needle) {
  size_t count = 0;
  for (size_t at = 0; (at = text.find(needle, at)) != std::string::npos; at += needle.size()) {
    ++count;
  }
  return count;
}

std::string Flags(Tmux& tmux) {
  return Trimmed(tmux.Run("display -p -t qb '#{cursor_flag} #{wrap_flag}'"));
}

// An interactive shell with job control, its prompt "$ ".
void StartShell(Tmux& tmux, int width, int height, const std::string& env = "") {
  tmux.Run("new-session -d -s qb -x " + std::to_string(width) + " -y " + std::to_string(height) +
           " \"env PS1='$ ' " + env + " bash --norc --noprofile -i\"");
  tmux.Run("set -t qb history-limit 10000");
  ASSERT_TRUE(tmux.WaitFor("$", 10));
}

TEST(TerminalJobs, StopAndContinueLeaveTheShellUsableAndEveryRowOnce) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Library library;
  library.Make(24, "track");
  Tmux tmux;
  StartShell(tmux, 80, 24);
  tmux.Run(std::string("send-keys -t qb \"'") + QB_BINARY + "' '" + library.lib + "'\" Enter");
  ASSERT_TRUE(tmux.WaitFor("1/24:", 30)) << tmux.History();
  tmux.Run("send-keys -t qb C-z");
  ASSERT_TRUE(tmux.WaitFor("Stopped", 10)) << tmux.History();
  // The shell gets its terminal back as it was: cursor shown, lines wrap.
  EXPECT_EQ(Flags(tmux), "1 1");
  const std::string xs(100, 'x');
  tmux.Run("send-keys -t qb 'echo " + xs + "' Enter");
  std::string echoed = "\n";
  echoed += xs;
  ASSERT_TRUE(tmux.WaitFor(echoed, 10)) << tmux.History();

  tmux.Run("send-keys -t qb fg Enter");
  // Typed during the run: never shown, never run by the shell afterwards.
  tmux.Run("send-keys -t qb 'typed words' Enter");
  ASSERT_THAT(tmux.History(), Not(HasSubstr("Press any key"))) << "typed too late";
  SleepMs(200);
  EXPECT_EQ(Flags(tmux), "0 0") << "drawing again after fg";
  ASSERT_TRUE(tmux.WaitFor("Press any key to exit.", 60)) << tmux.History();
  const std::string history = tmux.History();
  EXPECT_THAT(history, Not(HasSubstr("typed words")));
  ExpectEveryFileLineOnceAndWhole(history, library, "track");
  // Settled rows stayed above what the shell printed meanwhile; the live ones left the screen
  // at the stop and came back below it.
  const size_t stopped = history.find("Stopped");
  EXPECT_LT(history.find("Locating all .wv files"), stopped);
  EXPECT_GT(history.find("24/24:"), history.find("$ fg"));

  // The key prompt answers a key after a stop and fg at the prompt itself.
  tmux.Run("send-keys -t qb C-z");
  for (int i = 0; i < 200 && CountOf(tmux.History(), "Stopped") < 2; ++i) SleepMs(50);
  ASSERT_EQ(CountOf(tmux.History(), "Stopped"), 2u) << tmux.History();
  EXPECT_EQ(Flags(tmux), "1 1");
  tmux.Run("send-keys -t qb fg Enter");
  SleepMs(300);
  tmux.Run("send-keys -t qb k");
  // Keys typed before the program is gone are dropped with the rest of its input.
  SleepMs(300);
  tmux.Run("send-keys -t qb 'echo EXIT $?' Enter");
  ASSERT_TRUE(tmux.WaitFor("EXIT 0", 10)) << tmux.History();
  EXPECT_THAT(tmux.History(), Not(HasSubstr("command not found")));
  EXPECT_EQ(Flags(tmux), "1 1");
}

// Runs the program on a library of 12 files in a window of its own, whose script prints
// "END <status>", the terminal's modes and "MODES" once the run has ended; returns when files are
// being checked.
void StartRunThatEnds(Library& library, Tmux& tmux) {
  library.Make(12, "track");
  const std::string script = library.dir.path() + "/run.sh";
  std::string text = "ulimit -c 0\n'";
  text += QB_BINARY;
  text += "' '" + library.lib + "'; echo \"END $?\"\n";
  text += "stty -a | tr '\\n' ' '; echo; echo MODES\nsleep 600\n";
  ASSERT_TRUE(fixtures::WriteFile(script, text, nullptr));
  tmux.Run("new-session -d -s qb -x 80 -y 24 \"exec bash '" + script + "'\"");
  ASSERT_TRUE(tmux.WaitFor("1/12:", 30)) << tmux.History();
}

// The run ended with `status`, and left echo, line editing, the cursor and line wrap on.
void ExpectEndedWithTheTerminalRestored(Tmux& tmux, int status) {
  ASSERT_TRUE(tmux.WaitFor("MODES", 30)) << tmux.History();
  const std::string history = tmux.History();
  EXPECT_THAT(history, HasSubstr("END " + std::to_string(status)));
  const std::string modes = history.substr(history.find("END "));
  EXPECT_THAT(modes, HasSubstr(" icanon "));
  EXPECT_THAT(modes, HasSubstr(" echo "));
  EXPECT_EQ(Flags(tmux), "1 1");
}

TEST(TerminalJobs, QuitRestoresTheTerminalAndEndsBySigquit) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Library library;
  Tmux tmux;
  ASSERT_NO_FATAL_FAILURE(StartRunThatEnds(library, tmux));
  tmux.Run("send-keys -t qb 'C-\\'");
  ExpectEndedWithTheTerminalRestored(tmux, 131);
}

// The pid of the one quillbrook process whose command line holds `path`, or "" once none does.
std::string PidOf(const std::string& path) {
  // "[/]tmp/..." matches the path but not the shell that runs pgrep with it.
  std::string pattern = "[";
  pattern += path.front();
  pattern += ']';
  pattern.append(path, 1);
  return Trimmed(e2e::Capture("pgrep -f -- '" + pattern + "' 2>/dev/null"));
}

bool GoneWithin(const std::string& path, int seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (PidOf(path).empty()) return true;
    SleepMs(50);
  }
  return false;
}

// A crash (here a signal that the kernel would send for one) puts the terminal back first; the
// process still dies of the signal.
TEST(TerminalJobs, ACrashRestoresTheTerminalAndEndsByItsSignal) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  for (const int sig : {SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(sig);
    Library library;
    Tmux tmux;
    ASSERT_NO_FATAL_FAILURE(StartRunThatEnds(library, tmux));
    const std::string pid = PidOf(library.lib);
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(::kill(std::stoi(pid), sig), 0);
    ExpectEndedWithTheTerminalRestored(tmux, 128 + sig);
  }
}

// Started with `&`: the run stops when it needs the terminal (here at the key prompt) instead
// of spinning in the background, and after fg the prompt takes a key.
TEST(TerminalJobs, ARunInTheBackgroundStopsAtTheTerminalAndGoesOnAfterFg) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Library library;
  library.Make(2, "track");
  Tmux tmux;
  StartShell(tmux, 80, 24);
  tmux.Run(std::string("send-keys -t qb \"'") + QB_BINARY + "' '" + library.lib + "' &\" Enter");
  ASSERT_TRUE(tmux.WaitFor("All files check out.", 30)) << tmux.History();
  std::string state;
  for (int i = 0; i < 100 && state != "T"; ++i) {
    SleepMs(50);
    const std::string pid = PidOf(library.lib);
    if (!pid.empty()) state = Trimmed(e2e::Capture("ps -o stat= -p " + pid)).substr(0, 1);
  }
  EXPECT_EQ(state, "T") << "stopped, not running in the background";
  tmux.Run("send-keys -t qb fg Enter");
  SleepMs(500);
  tmux.Run("send-keys -t qb k");
  ASSERT_TRUE(GoneWithin(library.lib, 10)) << tmux.History();
  tmux.Run("send-keys -t qb 'echo EXIT $?' Enter");
  ASSERT_TRUE(tmux.WaitFor("EXIT 0", 10)) << tmux.History();
  EXPECT_EQ(Flags(tmux), "1 1");
}

// A stop that the system would not carry out (the run's shell is gone, so nobody could
// continue it) leaves the run going to its end.
TEST(TerminalJobs, AStopOfAnOrphanedRunLetsItFinish) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Library library;
  library.Make(12, "track");
  Tmux tmux;
  StartShell(tmux, 80, 24);
  tmux.Run(std::string("send-keys -t qb \"bash -c \\\"'") + QB_BINARY + "' '" + library.lib +
           "' & sleep 0.2\\\"\" Enter");
  ASSERT_TRUE(tmux.WaitFor("1/12:", 30)) << tmux.History();
  const std::string pid = PidOf(library.lib);
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(::kill(std::stoi(pid), SIGTSTP), 0);
  EXPECT_TRUE(GoneWithin(library.lib, 60)) << tmux.History();
  EXPECT_TRUE(tmux.WaitFor("12/12:", 10)) << tmux.History();
}

// Narrower, wider, lower, taller while files are checked: the whole history holds each file
// line once and uncut.
TEST(TerminalJobs, ResizesLoseNoRowAndRepeatNone) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  const std::string prefix = "a long file name with enough words to wrap at forty";
  Library library;
  library.Make(16, prefix);
  Tmux tmux;
  StartShell(tmux, 80, 24);
  tmux.Run(std::string("send-keys -t qb \"'") + QB_BINARY + "' '" + library.lib + "'\" Enter");
  ASSERT_TRUE(tmux.WaitFor("1/16:", 30)) << tmux.History();
  for (const char* size : {"-x 40 -y 24", "-x 100 -y 24", "-x 100 -y 6", "-x 60 -y 30"}) {
    tmux.Run(std::string("resize-window -t qb ") + size);
    SleepMs(250);
  }
  ASSERT_TRUE(tmux.WaitFor("Press any key to exit.", 60)) << tmux.History();
  const std::string history = tmux.History();
  ExpectEveryFileLineOnceAndWhole(history, library, prefix);
  EXPECT_EQ(CountOf(history, "All files check out."), 1u) << history;
  tmux.Run("send-keys -t qb k");
}

// TERM=dumb (plain text on a terminal) and a window five rows high: the summary and the prompt
// are on the screen before the program waits for the key.
TEST(TerminalJobs, EveryRowIsShownBeforeTheKeyPromptWaits) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Library library;
  library.Make(3, "track");
  for (const char* term : {"dumb", "xterm-256color"}) {
    SCOPED_TRACE(term);
    Tmux tmux;
    StartShell(tmux, 60, 5, std::string("TERM=") + term);
    tmux.Run(std::string("send-keys -t qb \"'") + QB_BINARY + "' '" + library.lib + "'\" Enter");
    ASSERT_TRUE(tmux.WaitFor("Press any key to exit.", 30)) << tmux.History();
    SleepMs(100);
    const std::string history = tmux.History();
    EXPECT_THAT(history, HasSubstr("All files check out."));
    EXPECT_THAT(history, HasSubstr("3/3:  track 03.wv  OK"));
    if (std::string(term) == "dumb") {
      EXPECT_EQ(Flags(tmux), "1 1") << "no sequence at all";
    }
    tmux.Run("send-keys -t qb k");
    SleepMs(300);
    tmux.Run("send-keys -t qb 'echo EXIT $?' Enter");
    ASSERT_TRUE(tmux.WaitFor("EXIT 0", 10)) << tmux.History();
    ExpectEveryFileLineOnceAndWhole(tmux.History(), library, "track");
  }
}

// Colours as tmux records them (capture-pane -e): grey and white are the default foreground
// (white in bold); NO_COLOR removes every colour; the window title is put back at the end.
TEST(TerminalJobs, ColoursReadOnAnyBackgroundNoColourAndTitleRestored) {
  if (!HaveTmux()) GTEST_SKIP() << "no tmux";
  Library library;
  library.Make(2, "track");
  for (const std::string noColour : {"", "1"}) {
    SCOPED_TRACE(noColour);
    Tmux tmux;
    StartShell(tmux, 80, 24, "NO_COLOR=" + noColour);
    tmux.Run("select-pane -t qb -T 'my title'");
    tmux.Run(std::string("send-keys -t qb \"'") + QB_BINARY + "' '" + library.lib + "'\" Enter");
    ASSERT_TRUE(tmux.WaitFor("Press any key to exit.", 30)) << tmux.History();
    EXPECT_EQ(Trimmed(tmux.Run("display -p -t qb '#{pane_title}'")), "Quillbrook");
    const std::string shown = tmux.Run("capture-pane -p -e -t qb -S - -E -");
    EXPECT_THAT(shown, HasSubstr("\x1b[1m")) << "white is bold";
    EXPECT_FALSE(std::regex_search(shown, std::regex("\x1b\\[[0-9;]*(37|97)m")));
    EXPECT_EQ(std::regex_search(shown, std::regex("\x1b\\[[0-9;]*(3[0-6]|9[0-6])m")),
              noColour.empty())
        << shown;
    tmux.Run("send-keys -t qb k");
    SleepMs(300);
    tmux.Run("send-keys -t qb 'echo EXIT $?' Enter");
    ASSERT_TRUE(tmux.WaitFor("EXIT 0", 10)) << tmux.History();
    EXPECT_EQ(Trimmed(tmux.Run("display -p -t qb '#{pane_title}'")), "my title");
  }
}

}  // namespace
