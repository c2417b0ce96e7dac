/*
 * Asks Windows for the final path behind an open stream's handle, giving an empty string on
 * failure.
 */
#include "app/StreamPath.h"

#include <io.h>

#include <vector>

#include "platform/windows/WinApi.h"

namespace apptest {

std::u16string StreamPath(std::FILE* stream) {
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  std::vector<wchar_t> buffer(32768);
  const DWORD n = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                                            FILE_NAME_NORMALIZED);
  // When the buffer is too small the call returns the size it needs, so n is then no length to
  // copy.
  if (n == 0 || n >= buffer.size()) return u"";
  return std::u16string(buffer.begin(), buffer.begin() + n);
}

}  // namespace apptest
