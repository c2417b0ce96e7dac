#include "platform/linux/JobControl.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

#include "platform/linux/SignalHandler.h"

namespace job_control {
namespace {

constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

std::atomic<int> stopRequest{0};
std::atomic<bool> continued{false};
std::atomic<bool> watching{false};

void OnStop(int sig, siginfo_t* info, void*) {
  // The kernel's own SIGTTIN or SIGTTOU: this process touched the terminal from the background.
  // There is nothing to put back then, and the call that touched it would only be restarted to
  // be refused again, so the process stops here as the default action would; once continued,
  // the call is made again.
  if (info != nullptr && info->si_code == SI_KERNEL && sig != SIGTSTP) {
    kill(getpid(), SIGSTOP);
    return;
  }
  stopRequest.store(sig);
}
void OnContinue(int) { continued.store(true); }

}  // namespace

void Watch() {
  if (watching.exchange(true)) return;
  for (int sig : kStopSignals) InstallIfDefault(sig, OnStop, SA_RESTART);
  InstallIfDefault(SIGCONT, OnContinue, SA_RESTART);
}

void Unwatch() {
  if (!watching.exchange(false)) return;
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0) continue;
    const bool ours = (current.sa_flags & SA_SIGINFO) ? current.sa_sigaction == OnStop
                                                      : current.sa_handler == OnContinue;
    if (ours) signal(sig, SIG_DFL);
  }
}

int TakeStopRequest() { return stopRequest.exchange(0); }

bool TakeContinued() { return continued.exchange(false); }

bool StopBy(int sig) {
  continued.store(false);
  struct sigaction ours {};
  sigaction(sig, nullptr, &ours);
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);  // the process stops here until SIGCONT
  sigaction(sig, &ours, nullptr);
  // The kernel drops stop signals to an orphaned process group: nobody could continue it.
  return continued.load();
}

bool InForeground(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group < 0 || group == getpgrp();
}

}  // namespace job_control
