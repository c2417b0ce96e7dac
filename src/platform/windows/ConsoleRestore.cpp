#include "platform/windows/ConsoleRestore.h"

#include <atomic>

namespace console_restore {
namespace {

// Read by the handler, which the system runs on a thread of its own.
std::atomic<HANDLE> armedOutput{nullptr};
WORD savedAttributes = 7;
CONSOLE_CURSOR_INFO savedCursor{25, TRUE};
bool haveCursor = false;
std::atomic<bool> installed{false};

BOOL WINAPI OnControl(DWORD event) {
  HANDLE out = armedOutput.exchange(nullptr);
  if (out != nullptr && event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) {
    SetConsoleTextAttribute(out, savedAttributes);
    if (haveCursor) SetConsoleCursorInfo(out, &savedCursor);
  }
  return FALSE;  // the system's own handling ends the process as before
}

}  // namespace

void Arm(HANDLE out, WORD attributes, const CONSOLE_CURSOR_INFO* cursor) {
  armedOutput.store(nullptr);
  savedAttributes = attributes;
  haveCursor = cursor != nullptr;
  if (cursor) savedCursor = *cursor;
  if (!installed.exchange(true)) SetConsoleCtrlHandler(OnControl, TRUE);
  armedOutput.store(out);
}

void Disarm() { armedOutput.store(nullptr); }

}  // namespace console_restore
