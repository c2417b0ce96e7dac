/*
 * Changes signal dispositions for the process and signal masks for single threads. Both install
 * overloads share one template that looks up the current disposition first and replaces only the
 * default one. The blocking guard saves the thread's mask on construction and puts it back on
 * destruction.
 */
#include "platform/linux/SignalHandler.h"

#include <pthread.h>

#include <initializer_list>
#include <type_traits>

namespace {

template <class Handler>
void InstallWithAction(int sig, Handler handler, int flags) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
  struct sigaction act {};
  if constexpr (std::is_same_v<Handler, void (*)(int)>) {
    act.sa_handler = handler;
    act.sa_flags = flags;
  } else {
    act.sa_sigaction = handler;
    act.sa_flags = flags | SA_SIGINFO;
  }
  sigemptyset(&act.sa_mask);
  sigaction(sig, &act, nullptr);
}

}  // namespace

void InstallIfDefault(int sig, void (*handler)(int), int flags) {
  InstallWithAction(sig, handler, flags);
}

void InstallIfDefault(int sig, void (*handler)(int, siginfo_t*, void*), int flags) {
  InstallWithAction(sig, handler, flags);
}

sigset_t ConsoleSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH}) {
    sigaddset(&set, sig);
  }
  return set;
}

SignalBlock::SignalBlock() {
  const sigset_t set = ConsoleSignals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

// Restores the saved mask instead of unblocking the set, so the end of a nested block leaves the
// outer one in force.
SignalBlock::~SignalBlock() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
