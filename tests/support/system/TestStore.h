#pragma once
// A registry store of a test's own, gone with the object: on Linux a folder in a fresh temporary
// folder, on Windows a key below the user's that no other test uses. Values are put in through
// the platform's store key, as another writer of the registry might have stored them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/RegistryStore.h"
#include "platform/Utf.h"

#ifdef _WIN32
#include "windows/RegistryRaw.h"
#else
#include "fixtures/Fixtures.h"
#endif

namespace registrytest {

class TestStore {
 public:
#ifdef _WIN32
  std::u16string Location() const { return key_.Path(); }
#else
  /// The temporary folder that holds the store, and the store's own folder in it.
  const std::string& Parent() const { return temp_.path(); }
  std::string Folder() const { return temp_.path() + "/store"; }
  std::u16string Location() const { return DecodeBytes(Folder()); }
#endif

 private:
#ifdef _WIN32
  wintest::ScratchUserKey key_;
#else
  fixtures::TempDir temp_;
#endif
};

inline std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

/// The bytes of UTF-16LE text, with its terminator when asked.
inline std::string Utf16Le(std::u16string_view text, bool terminator) {
  std::string bytes;
  for (char16_t u : text) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  if (terminator) bytes.append(2, '\0');
  return bytes;
}

/// Stores a raw value of any type in key `keyPath` below the classes root of `store`.
inline void PutValue(const TestStore& store, const char16_t* keyPath, const std::string& name,
                     uint32_t type, const std::string& data) {
  StoreKey key;
  ASSERT_TRUE(key.Open(store.Location(), RegistryRoot::HKEY_CLASSES_ROOT, keyPath, true));
  ASSERT_TRUE(
      key.WriteValue(DecodeBytes(name), type, data.data(), static_cast<uint32_t>(data.size())));
}

}  // namespace registrytest
