#include "platform/windows/ConsoleRestore.h"

#include <atomic>
#include <mutex>

#include "platform/windows/HandleSink.h"

namespace console_restore {
namespace {

// Read by the handler, which the system runs on a thread of its own.
std::atomic<HANDLE> armedOutput{nullptr};
WORD savedAttributes = 7;
CONSOLE_CURSOR_INFO savedCursor{25, TRUE};
bool haveCursor = false;
std::atomic<bool> installed{false};
std::atomic<SHORT> lowestRow{0};
// The notes change as the run goes on while the handler may read them.
std::mutex noteLock;
std::wstring consoleNote;
HANDLE noteFile = nullptr;
std::string fileNote;

void WriteNotes(HANDLE console) {
  const std::lock_guard<std::mutex> hold(noteLock);
  if (console != nullptr && !consoleNote.empty()) {
    // A line feed first: the lowest row may hold text, and at the buffer's end it scrolls.
    const std::wstring text = L"\n" + consoleNote;
    SetConsoleCursorPosition(console, COORD{0, lowestRow.load()});
    DWORD written = 0;
    WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  if (noteFile != nullptr && !fileNote.empty()) HandleSink(noteFile).Write(fileNote);
}

BOOL WINAPI OnControl(DWORD event) {
  HANDLE out = armedOutput.exchange(nullptr);
  if (event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) return FALSE;
  if (out != nullptr) {
    SetConsoleTextAttribute(out, savedAttributes);
    if (haveCursor) SetConsoleCursorInfo(out, &savedCursor);
  }
  WriteNotes(out);
  return FALSE;  // the system's own handling ends the process as before
}

void Install() {
  if (!installed.exchange(true)) SetConsoleCtrlHandler(OnControl, TRUE);
}

}  // namespace

void Arm(HANDLE out, WORD attributes, const CONSOLE_CURSOR_INFO* cursor) {
  armedOutput.store(nullptr);
  savedAttributes = attributes;
  haveCursor = cursor != nullptr;
  if (cursor) savedCursor = *cursor;
  Install();
  armedOutput.store(out);
}

void Disarm() { armedOutput.store(nullptr); }

void SetConsoleNote(std::wstring text) {
  Install();
  const std::lock_guard<std::mutex> hold(noteLock);
  consoleNote = std::move(text);
}

void NoteBelow(SHORT row) { lowestRow.store(row); }

void SetFileNote(HANDLE file, std::string bytes) {
  Install();
  const std::lock_guard<std::mutex> hold(noteLock);
  noteFile = file;
  fileNote = std::move(bytes);
}

}  // namespace console_restore
