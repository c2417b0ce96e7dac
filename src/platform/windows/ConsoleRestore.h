#pragma once
// Puts the console's colour and cursor back when Ctrl+C, Ctrl+Break or closing the window ends
// the run, so the shell is not left with a hidden cursor or the last colour drawn; then the
// interrupted run says so.
#include <string>

#include "platform/windows/WinApi.h"

namespace console_restore {

/// From now on an interrupted run restores `attributes` and, when given, `cursor` on `out`.
void Arm(HANDLE out, WORD attributes, const CONSOLE_CURSOR_INFO* cursor);
void Disarm();

/// From now on an interrupted run writes `text` on the armed console after the restore, on a
/// row of its own below the lowest row written (NoteBelow); empty text writes nothing.
void SetConsoleNote(std::wstring text);
/// The lowest buffer row written so far.
void NoteBelow(SHORT row);
/// From now on an interrupted run writes `bytes` to `file` (standard error, where the output
/// is no console); empty bytes write nothing.
void SetFileNote(HANDLE file, std::string bytes);

}  // namespace console_restore
