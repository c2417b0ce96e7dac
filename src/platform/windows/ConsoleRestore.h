#pragma once
// Puts the console's colour and cursor back when Ctrl+C, Ctrl+Break or closing the window ends
// the run, so the shell is not left with a hidden cursor or the last colour drawn.
#include "platform/windows/WinApi.h"

namespace console_restore {

/// From now on an interrupted run restores `attributes` and, when given, `cursor` on `out`.
void Arm(HANDLE out, WORD attributes, const CONSOLE_CURSOR_INFO* cursor);
void Disarm();

}  // namespace console_restore
