#include "platform/windows/HandleSink.h"

#include <algorithm>

void HandleSink::Write(std::string_view bytes) {
  while (!bytes.empty() && !failed_) {
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
    DWORD written = 0;
    if (!WriteFile(handle_, bytes.data(), piece, &written, nullptr) || written == 0) {
      failed_ = true;
      return;
    }
    bytes.remove_prefix(written);
  }
}
