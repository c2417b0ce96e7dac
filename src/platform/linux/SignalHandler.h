#pragma once
// Signal handlers that respect what the process was started with.

/// Installs `handler` for `sig` with `flags`, unless the signal is already handled or ignored
/// (a run under nohup keeps ignoring SIGHUP).
void InstallIfDefault(int sig, void (*handler)(int), int flags);
