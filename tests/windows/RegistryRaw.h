#pragma once
// The registry as a test sees it, below the user's key, without the program's own classes: their
// names (HKEY_CLASSES_ROOT, REG_SZ, ...) are macros in the Windows headers, so a test file that
// uses the program's registry keeps the Windows headers out and asks through these.
#include <cstdint>
#include <string>

namespace wintest {

/// The type and data of value `name` ("" for the default) of key `path` below
/// HKEY_CURRENT_USER; false when the key or the value is missing.
bool ReadUserValue(const std::u16string& path, const std::u16string& name, uint32_t& type,
                   std::string& data);

/// Stores a value of any type (the data as given) in key `path` below HKEY_CURRENT_USER, creating
/// the key.
bool WriteUserValue(const std::u16string& path, const std::u16string& name, uint32_t type,
                    const std::string& data);

/// True when key `path` below HKEY_CURRENT_USER exists.
bool UserKeyExists(const std::u16string& path);

/// Removes key `path` below HKEY_CURRENT_USER with everything in it.
void DeleteUserKey(const std::u16string& path);

/// A key name below HKEY_CURRENT_USER that no other test process uses, removed at the end.
class ScratchUserKey {
 public:
  ScratchUserKey();
  ~ScratchUserKey() { DeleteUserKey(path_); }
  ScratchUserKey(const ScratchUserKey&) = delete;
  ScratchUserKey& operator=(const ScratchUserKey&) = delete;
  const std::u16string& Path() const { return path_; }

 private:
  std::u16string path_;
};

/// Keeps every other test process that takes the same lock away from key `path` below
/// HKEY_CURRENT_USER while the object lives: tests of one real key run one at a time.
class UserKeyLock {
 public:
  explicit UserKeyLock(const std::u16string& path);
  ~UserKeyLock();
  UserKeyLock(const UserKeyLock&) = delete;
  UserKeyLock& operator=(const UserKeyLock&) = delete;

 private:
  void* mutex_;  // a named mutex, held
};

/// The bytes of UTF-16 text with its terminator, as REG_SZ data.
std::string StringData(const std::u16string& text);

}  // namespace wintest
