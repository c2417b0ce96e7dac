#pragma once
// The run's hold on the keyboard: echo and line editing off on the terminal for as long as the
// run draws on it, so keys typed meanwhile never reach the display. The terminal's own mode is
// put back on every exit path (TerminalRestore), and typed-ahead keys are dropped then.
#include <termios.h>

class InputMode {
 public:
  /// Takes terminal `fd` when it is one and this process is in its foreground; else nothing.
  bool Take(int fd);
  /// Puts the saved mode back and drops what was typed (before a stop, at the end).
  void Give();
  /// After the process was continued: takes the terminal again, saving its mode anew when it
  /// was given back (whoever had it meanwhile may have changed it).
  void Retake();
  bool Taken() const { return taken_; }

 private:
  bool Apply();

  int fd_ = -1;
  bool taken_ = false;
  termios saved_{};
};
