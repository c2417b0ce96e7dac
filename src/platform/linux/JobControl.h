#pragma once
// Job control for a program that draws on the terminal: the stop signals (SIGTSTP from Ctrl-Z,
// SIGTTIN and SIGTTOU) and SIGCONT are only noted by their handlers; the main thread acts on
// them at its next frame or key poll (at least every 50 ms), so the terminal is never written
// to by two hands at once. Acting means: put the terminal back, stop as the signal would, and
// take the terminal again when continued.
namespace job_control {

/// Starts noting the signals (those the process was not started ignoring).
void Watch();
/// Back to the default actions.
void Unwatch();

/// The stop signal that came since the last call, or 0.
int TakeStopRequest();
/// True once after the process was continued (SIGCONT).
bool TakeContinued();

/// Stops the process by `sig` as its default action does; returns once it is continued (true),
/// or at once when the system would not stop it (false: the process group is orphaned). Leaves
/// the continue for TakeContinued.
bool StopBy(int sig);

/// True when the process may use terminal `fd`: it is in the terminal's foreground process
/// group, or `fd` is no controlling terminal.
bool InForeground(int fd);

}  // namespace job_control
