#include "platform/linux/Keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/TerminalRestore.h"

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

void WaitForKeyPress() { WaitForKeyPressOn(STDIN_FILENO); }

bool WaitForKeyPressOn(int fd) {
  termios saved{};
  if (isatty(fd) != 1 || tcgetattr(fd, &saved) != 0) return false;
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
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      const int ready = poll(&p, 1, 10);
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) continue;
      if (p.revents & POLLIN) {
        char keys[64];
        const ssize_t n = read(fd, keys, sizeof keys);
        if (n > 0) {
          pressed = true;
          break;
        }
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) break;
        continue;
      }
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) break;
    }
    tcsetattr(fd, TCSANOW, &saved);
  }
  terminal_restore::DisarmTermios();
  return pressed;
}
