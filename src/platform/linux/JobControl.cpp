#include "platform/linux/JobControl.h"

#include <pthread.h>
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

void OnStop(int sig) { stopRequest.store(sig); }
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
    if (current.sa_handler == OnStop || current.sa_handler == OnContinue) signal(sig, SIG_DFL);
  }
}

int TakeStopRequest() { return stopRequest.exchange(0); }

bool TakeContinued() { return continued.exchange(false); }

void StopBy(int sig) {
  struct sigaction ours {};
  sigaction(sig, nullptr, &ours);
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);  // the process stops here until SIGCONT
  sigaction(sig, &ours, nullptr);
}

bool InForeground(int fd) {
  const pid_t group = tcgetpgrp(fd);
  return group < 0 || group == getpgrp();
}

}  // namespace job_control
