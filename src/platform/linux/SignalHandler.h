#pragma once
// Signal handlers that respect what the process was started with, and the signals that only
// the main thread takes.
#include <csignal>

/// Installs `handler` for `sig` with `flags`, unless the signal is already handled or ignored
/// (a run under nohup keeps ignoring SIGHUP).
void InstallIfDefault(int sig, void (*handler)(int), int flags);
/// The same for a handler that is told where the signal came from (SA_SIGINFO is added).
void InstallIfDefault(int sig, void (*handler)(int, siginfo_t*, void*), int flags);

/// The signals the console acts on: the ends (SIGINT, SIGTERM, SIGHUP, SIGQUIT), job control
/// (SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT) and resizes (SIGWINCH).
sigset_t ConsoleSignals();

/// Blocks the console signals in this thread for its lifetime, so that no handler runs while
/// the terminal is written to (a signal that comes meanwhile is taken at the end).
class SignalBlock {
 public:
  SignalBlock();
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t previous_;
};
