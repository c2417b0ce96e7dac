#include "platform/linux/InputMode.h"

#include <unistd.h>

#include "platform/linux/JobControl.h"
#include "platform/linux/TerminalRestore.h"

bool InputMode::Take(int fd) {
  if (isatty(fd) != 1 || !job_control::InForeground(fd) || tcgetattr(fd, &saved_) != 0) {
    return false;
  }
  fd_ = fd;
  // Armed before the mode changes, so a signal at any moment finds the mode to restore.
  terminal_restore::ArmTermios(fd_, saved_);
  taken_ = Apply();
  if (!taken_) terminal_restore::DisarmTermios();
  return taken_;
}

bool InputMode::Apply() {
  termios quiet = saved_;
  // Signals (Ctrl-C, Ctrl-Z, Ctrl-\) keep working.
  quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  quiet.c_cc[VMIN] = 1;
  quiet.c_cc[VTIME] = 0;
  return tcsetattr(fd_, TCSANOW, &quiet) == 0;
}

void InputMode::Give() {
  if (!taken_) return;
  taken_ = false;
  terminal_restore::DisarmTermios();
  if (!job_control::InForeground(fd_)) return;
  tcflush(fd_, TCIFLUSH);
  tcsetattr(fd_, TCSANOW, &saved_);
}

void InputMode::Retake() {
  if (fd_ < 0 || !job_control::InForeground(fd_)) return;
  if (taken_) {
    Apply();
  } else {
    Take(fd_);
  }
}
