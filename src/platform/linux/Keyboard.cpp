#include "platform/linux/Keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/TerminalRestore.h"

namespace {

// Polls until a key is read from `fd`; false when the terminal went away first.
bool PollForKey(int fd, const std::function<void()>& eachPoll) {
  for (;;) {
    if (eachPoll) eachPoll();
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, 10);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0) continue;
    if (p.revents & POLLIN) {
      char keys[64];
      const ssize_t n = read(fd, keys, sizeof keys);
      if (n > 0) return true;
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) return false;
      continue;
    }
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return false;
  }
}

}  // namespace

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

void WaitForKeyPress(const std::function<void()>& eachPoll) {
  WaitForKeyPressOn(STDIN_FILENO, eachPoll);
}

bool WaitForKeyPressOn(int fd, const std::function<void()>& eachPoll) {
  termios saved{};
  if (isatty(fd) != 1 || tcgetattr(fd, &saved) != 0) return false;
  if (terminal_restore::TermiosArmed(fd)) {
    // The run's mode is on already (no echo, no line editing); only the keys typed before the
    // prompt are dropped.
    tcflush(fd, TCIFLUSH);
    return PollForKey(fd, eachPoll);
  }
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  // Armed before the mode changes, so a signal at any moment finds the mode to restore.
  terminal_restore::ArmTermios(fd, saved);
  bool pressed = false;
  // TCSAFLUSH drops what was typed earlier together with the mode change, so a key pressed
  // after the change is never lost.
  if (tcsetattr(fd, TCSAFLUSH, &raw) == 0) {
    pressed = PollForKey(fd, eachPoll);
    tcsetattr(fd, TCSANOW, &saved);
  }
  terminal_restore::DisarmTermios();
  return pressed;
}
