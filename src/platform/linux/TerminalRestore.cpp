#include "platform/linux/TerminalRestore.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "platform/linux/SignalHandler.h"

namespace terminal_restore {
namespace {

// Everything here is read by a signal handler: plain lock-free atomics and a termios copy
// that is complete before its fd is published.
std::atomic<int> displayFd{-1};
std::atomic<int> termiosFd{-1};
termios savedTermios;
std::atomic<bool> handlersInstalled{false};

constexpr char kDisplayReset[] = "\x1b[m\x1b[?7h\x1b[?25h\r\n";

void RestoreArmed() {
  const int tfd = termiosFd.exchange(-1);
  if (tfd >= 0) tcsetattr(tfd, TCSANOW, &savedTermios);
  const int dfd = displayFd.exchange(-1);
  if (dfd >= 0) {
    ssize_t ignored = write(dfd, kDisplayReset, sizeof kDisplayReset - 1);
    (void)ignored;
  }
}

void OnEndSignal(int sig) {
  RestoreArmed();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered when this handler returns: the process ends by the signal
}

void InstallHandlers() {
  if (handlersInstalled.exchange(true)) return;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) InstallIfDefault(sig, OnEndSignal, 0);
  std::atexit(RestoreArmed);
}

}  // namespace

void ArmDisplay(int fd) {
  InstallHandlers();
  displayFd.store(fd);
}

void DisarmDisplay() { displayFd.store(-1); }

void ArmTermios(int fd, const termios& saved) {
  InstallHandlers();
  termiosFd.store(-1);
  savedTermios = saved;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  termiosFd.store(fd);
}

void DisarmTermios() { termiosFd.store(-1); }

void RestoreNow() { RestoreArmed(); }

}  // namespace terminal_restore
