#pragma once
// Puts the terminal back the way the run found it however the run ends: normal return,
// exit(), SIGINT, SIGTERM or SIGHUP (restore, then the signal's default action, so the exit
// status is the signal's). Signals the process ignores (nohup) stay ignored.
#include <termios.h>

namespace terminal_restore {

/// From now on, an abnormal end writes the display reset (colours, autowrap, visible cursor,
/// a fresh line) to `fd`.
void ArmDisplay(int fd);
void DisarmDisplay();

/// From now on, an abnormal end puts `saved` back on terminal `fd`.
void ArmTermios(int fd, const termios& saved);
void DisarmTermios();

/// Restores whatever is armed now and disarms it (used before the process dies of SIGPIPE).
void RestoreNow();

}  // namespace terminal_restore
