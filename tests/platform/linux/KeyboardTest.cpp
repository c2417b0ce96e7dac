// The key prompt and the terminal restore, on a pseudo-terminal so no real one is needed.
#include "platform/linux/Keyboard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "console/TerminalConsole.h"
#include "platform/linux/FdSink.h"
#include "platform/linux/InputMode.h"
#include "platform/linux/TerminalRestore.h"

namespace {

class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool Ok() const { return master_ >= 0 && slave_ >= 0; }
  int Master() const { return master_; }
  int Slave() const { return slave_; }

  termios Mode() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  bool Canonical() const { return (Mode().c_lflag & ICANON) != 0; }

  /// Waits (bounded) until the slave has left canonical mode: the waiter is armed and raw.
  bool WaitUntilRaw() const {
    for (int i = 0; i < 5000; ++i) {
      if (!Canonical()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  /// Everything the slave side wrote so far.
  std::string Drain() const {
    std::string out;
    char buf[4096];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

bool Pending(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

TEST(KeyboardTest, ReturnsAtOnceWithoutATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_FALSE(WaitForKeyPressOn(fds[0]));
  EXPECT_TRUE(Pending(fds[0]));  // a pipe's data is not taken
  close(fds[0]);
  close(fds[1]);
}

TEST(KeyboardTest, WaitsForAKeyTakesItAndRestoresTheMode) {
  Pty pty;
  if (!pty.Ok()) GTEST_SKIP() << "no pseudo-terminal";
  const termios before = pty.Mode();
  ASSERT_TRUE(before.c_lflag & ICANON);
  ASSERT_EQ(write(pty.Master(), "early\n", 6), 6);  // typed before the prompt: does not count
  bool pressed = false;
  std::thread waiter([&] { pressed = WaitForKeyPressOn(pty.Slave()); });
  ASSERT_TRUE(pty.WaitUntilRaw());
  EXPECT_FALSE(pty.Mode().c_lflag & ECHO);
  ASSERT_EQ(write(pty.Master(), "\x1b[A", 3), 3);  // an arrow key: several bytes, one key
  waiter.join();
  EXPECT_TRUE(pressed);
  const termios after = pty.Mode();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_FALSE(Pending(pty.Slave()));  // nothing left for the shell
}

// Forks a child whose end signals do what they do by default, as for a program started from an
// interactive shell: a test run from a background job would otherwise inherit SIGINT and SIGQUIT
// ignored, and the program rightly leaves ignored signals alone.
pid_t ForkWithDefaultSignals() {
  const pid_t pid = fork();
  if (pid == 0) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, SIG_DFL);
  }
  return pid;
}

// The child's wait status; a child still there after 30 s is killed, so a fault fails the test
// instead of stalling the suite.
int WaitBounded(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 3000; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  ADD_FAILURE() << "the child did not end";
  return status;
}

// Runs `body` in a child process on the pty and returns its wait status.
template <class Body>
int InChild(Body body) {
  const pid_t pid = ForkWithDefaultSignals();
  if (pid == 0) {
    body();
    _exit(0);
  }
  return WaitBounded(pid);
}

TEST(TerminalRestoreTest, SignalsRestoreTheDisplayAndEndTheProcessBySignal) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    Pty pty;
    if (!pty.Ok()) GTEST_SKIP() << "no pseudo-terminal";
    termios raw = pty.Mode();
    cfmakeraw(&raw);  // bytes as written, no CR added
    tcsetattr(pty.Slave(), TCSANOW, &raw);
    const int status = InChild([&] {
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      FdSink sink(pty.Slave());
      TerminalConsole console(sink, 40, 10);
      terminal_restore::ArmDisplay(pty.Slave());
      console.SetCursorVisible(false);
      console.Write(u"live line");
      console.Present();
      terminal_restore::SetDisplayReset(console.AbandonBytes());
      raise(sig);
      _exit(3);  // not reached when the signal ends the process
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    const std::string out = pty.Drain();
    const size_t hidden = out.find("\x1b[?25l");
    const size_t shown = out.rfind("\x1b[?25h");
    ASSERT_NE(hidden, std::string::npos);
    ASSERT_NE(shown, std::string::npos);
    EXPECT_LT(hidden, shown);
    EXPECT_LT(out.rfind("\x1b[?7l"), out.rfind("\x1b[?7h"));
    // The shell's prompt starts on the line below the live one.
    EXPECT_NE(out.find("\r\n", out.rfind("live line")), std::string::npos);
  }
}

TEST(TerminalRestoreTest, SignalDuringTheKeyPromptRestoresTheMode) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    Pty pty;
    if (!pty.Ok()) GTEST_SKIP() << "no pseudo-terminal";
    ASSERT_TRUE(pty.Canonical());
    const pid_t pid = ForkWithDefaultSignals();
    if (pid == 0) {
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      WaitForKeyPressOn(pty.Slave());
      _exit(3);
    }
    const bool raw = pty.WaitUntilRaw();
    kill(pid, sig);
    const int status = WaitBounded(pid);
    ASSERT_TRUE(raw);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_TRUE(pty.Canonical());
    EXPECT_TRUE(pty.Mode().c_lflag & ECHO);
  }
}

// For the whole run keys typed are neither echoed nor collected into lines; the prompt drops
// those typed before it and keeps the run's mode; giving the terminal back drops the rest.
TEST(InputModeTest, QuietForTheWholeRunAndRestoredAfter) {
  Pty pty;
  if (!pty.Ok()) GTEST_SKIP() << "no pseudo-terminal";
  const termios before = pty.Mode();
  InputMode input;
  ASSERT_TRUE(input.Take(pty.Slave()));
  EXPECT_FALSE(pty.Mode().c_lflag & (ICANON | ECHO));
  EXPECT_TRUE(pty.Mode().c_lflag & ISIG) << "Ctrl-C and Ctrl-Z still work";
  ASSERT_EQ(write(pty.Master(), "typed\n", 6), 6);
  for (int i = 0; i < 200 && !Pending(pty.Slave()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(pty.Drain(), "") << "nothing echoed";
  std::atomic<int> polls{0};
  bool pressed = false;
  std::thread waiter([&] { pressed = WaitForKeyPressOn(pty.Slave(), [&] { ++polls; }); });
  while (polls < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(Pending(pty.Slave())) << "typed before the prompt: dropped";
  ASSERT_EQ(write(pty.Master(), "k", 1), 1);
  waiter.join();
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(pty.Mode().c_lflag & (ICANON | ECHO)) << "the run keeps its mode";
  ASSERT_EQ(write(pty.Master(), "late", 4), 4);
  input.Give();
  EXPECT_EQ(pty.Mode().c_lflag, before.c_lflag);
  EXPECT_FALSE(Pending(pty.Slave())) << "nothing left for the shell";
}

TEST(TerminalRestoreTest, IgnoredSignalsStayIgnored) {
  const int status = InChild([] {
    signal(SIGHUP, SIG_IGN);
    terminal_restore::ArmDisplay(-1);
    raise(SIGHUP);
    _exit(7);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(TerminalRestoreTest, ExitWithoutFinishingStillRestores) {
  Pty pty;
  if (!pty.Ok()) GTEST_SKIP() << "no pseudo-terminal";
  const int status = InChild([&] {
    auto* sink = new FdSink(pty.Slave());
    auto* console = new TerminalConsole(*sink, 40, 10);  // never destroyed: exit() skips it
    terminal_restore::ArmDisplay(pty.Slave());
    console->SetCursorVisible(false);
    console->Present();
    std::exit(0);
  });
  ASSERT_TRUE(WIFEXITED(status));
  const std::string out = pty.Drain();
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
}

TEST(FdSinkTest, ClosedPipeEndsTheProcessQuietlyBySigpipe) {
  const int status = InChild([] {
    signal(SIGPIPE, SIG_IGN);  // even when the parent left it ignored
    int fds[2];
    if (pipe(fds) != 0) _exit(2);
    close(fds[0]);
    FdSink sink(fds[1]);
    sink.Write("nobody reads this");
    _exit(5);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGPIPE);
}

}  // namespace
