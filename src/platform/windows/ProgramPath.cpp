/*
 * Finds the running executable's path by retrying with a larger buffer until the name fits.
 */
#include "platform/ProgramPath.h"

#include <vector>

#include "platform/windows/SystemPath.h"
#include "platform/windows/WideText.h"
#include "platform/windows/WinApi.h"

bool OwnProgramPath(std::u16string& path) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return false;
    // A full buffer means the name may have been cut.
    if (n < buffer.size()) {
      path = WithoutVerbatimPrefix(TextOf(std::wstring_view(buffer.data(), n)));
      return true;
    }
    // Doubling from 260 ends at 33280, which is still tried before giving up.
    if (buffer.size() >= 32768) return false;
    buffer.resize(buffer.size() * 2);
  }
}
