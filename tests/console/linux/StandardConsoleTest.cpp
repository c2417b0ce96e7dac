// The one decision between terminal and plain output, made on the real standard output.
#include "console/StandardConsole.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// Runs a short display in a child whose stdout is `fd`; returns what reached `readFd`.
std::string DisplayThrough(int fd, int readFd, const char* term) {
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fd, STDOUT_FILENO);
    if (term)
      setenv("TERM", term, 1);
    else
      unsetenv("TERM");
    {
      // The inner scope destroys the console before _exit, which runs no destructors, so anything
      // written on destruction still reaches the descriptor.
      auto console = OpenStandardConsole();
      console->SetTitle(u"Quillbrook");
      console->SetCursorVisible(false);
      console->Write(u"hello\n");
      console->Present();
    }
    _exit(0);
  }
  int status = 0;
  // Reading starts once the child has ended, so the display must stay short enough for the pipe or
  // pty to hold it unread.
  waitpid(pid, &status, 0);
  std::string out;
  char buf[4096];
  for (;;) {
    pollfd p{readFd, POLLIN, 0};
    // The caller keeps the writing end open, so a read with nothing left would block instead of
    // reporting end of file. The zero timeout ends the loop.
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
    const ssize_t n = read(readFd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

TEST(ConsoleOpenTest, TerminalGetsTheRendererAndRestoresTheCursor) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pty";
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  const std::string out = DisplayThrough(slave, master, "xterm");
  EXPECT_NE(out.find("\x1b]0;Quillbrook\x07"), std::string::npos);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
  EXPECT_NE(out.find("hello"), std::string::npos);
  // Searches from the end, since the cursor must be shown again after the text, not just at some
  // point.
  EXPECT_GT(out.rfind("\x1b[?25h"), out.find("hello"));
  const std::string dumb = DisplayThrough(slave, master, "dumb");
  EXPECT_EQ(dumb.find('\x1b'), std::string::npos) << "TERM=dumb gets plain text";
  close(slave);
  close(master);
}

TEST(ConsoleOpenTest, PipeGetsPlainText) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string out = DisplayThrough(fds[1], fds[0], "xterm");
  // An exact match: the title and cursor calls leave no bytes in a pipe, even with TERM=xterm.
  EXPECT_EQ(out, "hello\n");
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
