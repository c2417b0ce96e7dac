#pragma once
// Puts the terminal back the way the run found it however the run ends: normal return,
// exit(), SIGINT, SIGTERM, SIGHUP, SIGQUIT or a crash (restore, then the signal's default action,
// so the exit status, and a core where SIGQUIT makes one, are the signal's). An interrupted run
// (SIGINT, SIGTERM, SIGHUP) says so after the restore. Signals the process
// ignores (nohup) stay ignored. The handler writes only bytes prepared beforehand, and the main
// thread blocks these signals while it writes to the terminal (SignalBlock), so the restore
// never lands in the middle of an escape sequence; other threads never take them.
#include <termios.h>

#include <csignal>
#include <string_view>

namespace terminal_restore {

/// From now on, an abnormal end writes the bytes last given to SetDisplayReset to `fd`.
void ArmDisplay(int fd);
void DisarmDisplay();
/// The bytes that leave the display usable from its present state (at most 4 KiB are kept).
/// Called with the signals blocked.
void SetDisplayReset(std::string_view bytes);

/// From now on, an abnormal end puts `saved` back on terminal `fd` and drops unread input.
void ArmTermios(int fd, const termios& saved);
void DisarmTermios();
/// True while a mode is armed for `fd`.
bool TermiosArmed(int fd);

/// From now on, an end by SIGINT, SIGTERM or SIGHUP writes `bytes` to `fd` after the restore,
/// when the process may write there (at most 16 KiB are kept); empty bytes write nothing.
/// Called with the signals blocked.
void SetEndNote(int fd, std::string_view bytes);

/// Restores whatever is armed now and disarms it (used before the process dies of SIGPIPE).
void RestoreNow();

/// The signals that end the run after a restore.
inline constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
/// A crash ends it the same way: the terminal is put back before the process dies (with its
/// core, where the system keeps one).
inline constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

}  // namespace terminal_restore
