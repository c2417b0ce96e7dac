#pragma once
// The registry as the program uses it: keys below a predefined root, opened (and created) by
// path, with typed values. On Linux a file-backed stand-in: each root is a folder, each key a
// folder below it, each value a file holding its type and data. Names are compared with A-Z
// folded, as the registry does, and are escaped so that no name can reach outside the store.
#include <cstdint>
#include <string>
#include <string_view>

/// The predefined roots this program uses.
enum class RegistryRoot { HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE };

/// Value types, numbered as the registry numbers them.
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_DWORD = 4;

/// The store's folder inside a data home: `dataHome`/quillbrook/registry (empty when
/// `dataHome` is).
std::u16string RegistryFolderIn(std::u16string_view dataHome);

/// An open key; owns the platform's handle of it.
class StoreKey {
 public:
  StoreKey() = default;
  ~StoreKey() { Close(); }
  StoreKey(const StoreKey&) = delete;
  StoreKey& operator=(const StoreKey&) = delete;

  /// Opens the key `path` ('\\'-separated names, "" for the root itself) below `root` of the
  /// store in `storeFolder` (empty: this user's own store), creating the store and every
  /// missing key on the way. With `forWrite` the key must also be writable. Fails for an
  /// empty name in the path, and when there is no store.
  bool Open(std::u16string_view storeFolder, RegistryRoot root, std::u16string_view path,
            bool forWrite);

  /// Reads the value `name` ("" is the key's default value): fails when it is missing or
  /// unreadable, or when its data is longer than `size` bytes (then nothing is copied).
  /// Otherwise sets `type`, copies the data and sets `size` to its length.
  bool ReadValue(std::u16string_view name, uint32_t& type, void* data, uint32_t& size) const;

  /// Stores the value `name` ("" is the default value) atomically: readers see the old value
  /// or the new one. Keeps the letter case of an existing value's name.
  bool WriteValue(std::u16string_view name, uint32_t type, const void* data, uint32_t size);

  /// Releases the key; harmless when not open.
  void Close();
  bool IsOpen() const { return handle_ >= 0; }

 private:
  intptr_t handle_ = -1;  // the system's handle of the open key; -1 when none
};
