#include "platform/linux/TerminalRestore.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/linux/SignalHandler.h"

namespace terminal_restore {
namespace {

// Everything here is read by a signal handler: plain lock-free atomics, and data that is
// complete before the atomic that publishes it is stored.
std::atomic<int> displayFd{-1};
std::atomic<int> termiosFd{-1};
termios savedTermios;
char resetBytes[4096];
std::atomic<size_t> resetSize{0};
std::atomic<bool> handlersInstalled{false};
std::atomic<int> noteFd{-1};
char noteBytes[16384];
std::atomic<size_t> noteSize{0};

constexpr char kPlainReset[] = "\x1b[m\x1b[?7h\x1b[?25h\r\n";

// A process in the background may not change the terminal: it would be stopped (or, with a
// handler, never get through).
bool Foreground(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group < 0 || group == getpgrp();
}

void RestoreArmed() {
  const int tfd = termiosFd.exchange(-1);
  if (tfd >= 0 && Foreground(tfd)) {
    // Keys typed during the run were meant for it, not for the shell.
    tcflush(tfd, TCIFLUSH);
    tcsetattr(tfd, TCSANOW, &savedTermios);
  }
  const int dfd = displayFd.exchange(-1);
  if (dfd >= 0 && Foreground(dfd)) {
    const size_t size = resetSize.load();
    const char* bytes = size > 0 ? resetBytes : kPlainReset;
    ssize_t ignored = write(dfd, bytes, size > 0 ? size : sizeof kPlainReset - 1);
    (void)ignored;
  }
}

void WriteAll(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

void OnEndSignal(int sig) {
  const int savedErrno = errno;
  RestoreArmed();
  const int fd = noteFd.load();
  if ((sig == SIGINT || sig == SIGTERM || sig == SIGHUP) && fd >= 0 && Foreground(fd)) {
    WriteAll(fd, noteBytes, noteSize.load());
  }
  signal(sig, SIG_DFL);
  raise(sig);  // delivered when this handler returns: the process ends by the signal
  errno = savedErrno;
}

void InstallHandlers() {
  if (handlersInstalled.exchange(true)) return;
  for (int sig : kEndSignals) InstallIfDefault(sig, OnEndSignal, 0);
  // Taken again inside the handler (a fault while restoring) goes straight to the default.
  for (int sig : kCrashSignals) InstallIfDefault(sig, OnEndSignal, SA_RESETHAND | SA_NODEFER);
  std::atexit(RestoreArmed);
}

}  // namespace

void ArmDisplay(int fd) {
  InstallHandlers();
  displayFd.store(fd);
}

void DisarmDisplay() { displayFd.store(-1); }

void SetDisplayReset(std::string_view bytes) {
  const size_t size = std::min(bytes.size(), sizeof resetBytes);
  resetSize.store(0);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(resetBytes, bytes.data(), size);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  resetSize.store(size);
}

void SetEndNote(int fd, std::string_view bytes) {
  InstallHandlers();
  const size_t size = std::min(bytes.size(), sizeof noteBytes);
  noteSize.store(0);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(noteBytes, bytes.data(), size);
  noteFd.store(fd);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  noteSize.store(size);
}

void ArmTermios(int fd, const termios& saved) {
  InstallHandlers();
  termiosFd.store(-1);
  savedTermios = saved;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  termiosFd.store(fd);
}

void DisarmTermios() { termiosFd.store(-1); }

bool TermiosArmed(int fd) { return fd >= 0 && termiosFd.load() == fd; }

void RestoreNow() { RestoreArmed(); }

}  // namespace terminal_restore
