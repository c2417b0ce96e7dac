#pragma once
// A file-backed stand-in for the registry. Each root is a folder, each key a folder below it,
// each value a file holding its type and data. Names are compared with A-Z folded, as the
// registry does, and are escaped so that no name can reach outside the store.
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
std::string RegistryFolderIn(std::string_view dataHome);

/// An open key: owns a descriptor of the key's folder.
class StoreKey {
 public:
  StoreKey() = default;
  ~StoreKey() { Close(); }
  StoreKey(const StoreKey&) = delete;
  StoreKey& operator=(const StoreKey&) = delete;

  /// Opens the key `path` ('\\'-separated UTF-8 names, "" for the root itself) below `root`
  /// of the store in `storeFolder`, creating the store and every missing key on the way.
  /// With `forWrite` the key must also be writable. Fails for an empty name in the path.
  bool Open(const std::string& storeFolder, RegistryRoot root, std::string_view path,
            bool forWrite);

  /// Reads the value `name` ("" is the key's default value): fails when it is missing or
  /// unreadable, or when its data is longer than `size` bytes (then nothing is copied).
  /// Otherwise sets `type`, copies the data and sets `size` to its length.
  bool ReadValue(std::string_view name, uint32_t& type, void* data, uint32_t& size) const;

  /// Stores the value `name` ("" is the default value) atomically: readers see the old value
  /// or the new one. Keeps the letter case of an existing value's name.
  bool WriteValue(std::string_view name, uint32_t type, const void* data, uint32_t size);

  /// Releases the key; harmless when not open.
  void Close();
  bool IsOpen() const { return folder_ >= 0; }

 private:
  int folder_ = -1;
};
