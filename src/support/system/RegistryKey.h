#pragma once
// One key of the registry store: a root and a '\\'-separated path, opened (and created when
// missing) on demand, read and written as string and 32-bit values. It reports nothing itself;
// every operation returns whether it worked.
#include <cstdint>
#include <string>

#include "platform/RegistryStore.h"
#include "support/text/SharedString.h"

/// Access masks as the registry defines them; a mask with KEY_SET_VALUE (0x2) allows writes.
constexpr uint32_t KEY_READ = 0x20019;
constexpr uint32_t KEY_WRITE = 0x20006;

class RegistryKey {
 public:
  /// A closed key; nothing is touched until Open. An empty `storeFolder` means this user's own
  /// store, looked up at Open.
  RegistryKey(RegistryRoot root, const char16_t* path, std::u16string storeFolder = {});
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  /// Opens the key, creating it and missing keys above it. True at once when already open.
  bool Open(uint32_t access);
  /// Reads the REG_SZ value `name` (null: the default value) into `text`. Fails, leaving
  /// `text` unchanged, when the key is closed, the value is missing, of another type, or
  /// longer than 258 characters plus terminator.
  bool ReadString(const char16_t* name, SharedString& text);
  /// Reads the REG_DWORD value `name` (null: the default value); `value` is unchanged on failure.
  bool ReadDword(const char16_t* name, uint32_t& value);
  /// Stores `text` as the default value (REG_SZ); refuses more than 1023 characters.
  bool WriteString(const SharedString& text);
  /// Closes the key if it is open.
  void Close();

  bool IsOpen() const { return open_; }

 private:
  bool open_ = false;
  RegistryRoot root_;
  SharedString path_;
  StoreKey handle_;
  uint32_t access_ = 0;
  std::u16string storeFolder_;
};
