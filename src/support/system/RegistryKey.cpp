/*
 * Holds one registry key between Open and Close and converts its values to and from SharedString
 * and 32-bit numbers. Reads and writes are refused while open_ is false, and handle_ does the
 * actual store access. Values travel as bytes, low byte first, joined and split by shifts so that
 * the result does not depend on the machine's byte order.
 */
#include "support/system/RegistryKey.h"

#include <string>
#include <utility>

namespace {

constexpr uint32_t KEY_SET_VALUE = 0x2;
// 260 characters of buffer, of which the read may fill 519 bytes: a string of up to 258
// characters with its terminator fits, and the last character always stays zero.
constexpr uint32_t kReadBufferChars = 260;
constexpr uint32_t kReadLimitBytes = 519;
constexpr uint32_t kWriteLimitBytes = 2048;

// A null name becomes an empty view, the same name WriteString uses for the default value.
std::u16string_view NameOf(const char16_t* name) {
  return name ? std::u16string_view(name) : std::u16string_view();
}

}  // namespace

RegistryKey::RegistryKey(RegistryRoot root, const char16_t* path, std::u16string storeFolder)
    : root_(root), path_(path), storeFolder_(std::move(storeFolder)) {}

RegistryKey::~RegistryKey() { Close(); }

bool RegistryKey::Open(uint32_t access) {
  // An open key keeps the access it was opened with; to go from reading to writing, Close it
  // first.
  if (open_) return true;
  open_ = handle_.Open(storeFolder_, root_, path_.View(), (access & KEY_SET_VALUE) != 0);
  if (open_) access_ = access;
  return open_;
}

bool RegistryKey::ReadString(const char16_t* name, SharedString& text) {
  if (!open_) return false;
  unsigned char bytes[kReadBufferChars * 2] = {};
  uint32_t type = 0;
  uint32_t size = kReadLimitBytes;
  if (!handle_.ReadValue(NameOf(name), type, bytes, size) || type != REG_SZ) return false;
  std::u16string buffer;
  // Stops at the first zero, so anything after an embedded zero is dropped.
  for (uint32_t i = 0; i + 1 < kReadBufferChars; ++i) {
    const auto unit = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    if (unit == 0) break;
    buffer += unit;
  }
  text.Assign(std::u16string_view(buffer));
  return true;
}

bool RegistryKey::ReadDword(const char16_t* name, uint32_t& value) {
  if (!open_) return false;
  unsigned char bytes[4] = {};
  uint32_t type = 0;
  uint32_t size = sizeof bytes;
  if (!handle_.ReadValue(NameOf(name), type, bytes, size) || type != REG_DWORD ||
      size != sizeof bytes) {
    return false;
  }
  // The bytes 78 56 34 12 give 0x12345678.
  value = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
          (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return true;
}

bool RegistryKey::WriteString(const SharedString& text) {
  if (!open_ || (access_ & KEY_SET_VALUE) == 0) return false;
  // The terminator counts: 1023 characters make 2048 bytes and pass, 1024 make 2050 and are
  // refused.
  const uint64_t size = (static_cast<uint64_t>(text.Length()) + 1) * 2;
  if (size > kWriteLimitBytes) return false;
  std::string bytes;
  bytes.reserve(size);
  for (char16_t unit : text.View()) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  bytes.append(2, '\0');
  return handle_.WriteValue(u"", REG_SZ, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void RegistryKey::Close() {
  if (!open_) return;
  handle_.Close();
  open_ = false;
}
