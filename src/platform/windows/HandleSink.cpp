/*
 * Writes bytes to a handle by one of two routes, chosen once in the constructor: text calls for a
 * console, a loop of raw writes otherwise.
 */
#include "platform/windows/HandleSink.h"

#include <algorithm>
#include <string>

#include "platform/Utf.h"
#include "platform/windows/WideText.h"

HandleSink::HandleSink(HANDLE handle) : handle_(handle) {
  DWORD mode = 0;
  console_ = handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

void HandleSink::Write(std::string_view bytes) {
  if (console_) {
    const std::wstring text = WideOf(DecodeBytes(bytes));
    DWORD written = 0;
    if (!text.empty() &&
        !WriteConsoleW(handle_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
      failed_ = true;
    }
    return;
  }
  while (!bytes.empty() && !failed_) {
    // Capping a piece at 1 MiB keeps the length within a DWORD.
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
    DWORD written = 0;
    // A success that wrote nothing also ends the loop, which would otherwise never finish.
    if (!WriteFile(handle_, bytes.data(), piece, &written, nullptr) || written == 0) {
      failed_ = true;
      return;
    }
    bytes.remove_prefix(written);
  }
}
