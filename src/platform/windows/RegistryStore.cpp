/*
 * Keeps at most one registry key open per StoreKey: Open replaces the key held before, and reads
 * and writes fail while none is open.
 */
#include "platform/RegistryStore.h"

#include "platform/windows/RegistryCalls.h"

namespace {

// An empty path is accepted and means the root itself; "\a", "a\" and "a\\b" each contain an empty
// key name.
bool HasEmptyName(std::u16string_view path) {
  if (path.empty()) return false;
  return path.front() == u'\\' || path.back() == u'\\' ||
         path.find(u"\\\\") != std::u16string_view::npos;
}

}  // namespace

std::u16string RegistryFolderIn(std::u16string_view) {
  // The registry itself is the store: no folder stands in for it.
  return {};
}

bool StoreKey::Open(std::u16string_view storeFolder, RegistryRoot root, std::u16string_view path,
                    bool forWrite) {
  // The old key goes first, so after a failed Open the object is closed, not still on its former
  // key.
  Close();
  // A null character would end the path early in the system call and open a different key.
  if (HasEmptyName(path) || path.find(u'\0') != std::u16string_view::npos) return false;
  intptr_t handle = -1;
  if (!OpenRegistryKey(root == RegistryRoot::HKEY_CLASSES_ROOT, storeFolder, path, forWrite,
                       handle)) {
    return false;
  }
  handle_ = handle;
  return true;
}

bool StoreKey::ReadValue(std::u16string_view name, uint32_t& type, void* data,
                         uint32_t& size) const {
  return IsOpen() && QueryRegistryValue(handle_, name, type, data, size);
}

bool StoreKey::WriteValue(std::u16string_view name, uint32_t type, const void* data,
                          uint32_t size) {
  return IsOpen() && SetRegistryValue(handle_, name, type, data, size);
}

void StoreKey::Close() {
  if (IsOpen()) CloseRegistryKey(handle_);
  // Marks the object closed, so that a second Close does not release the same handle twice.
  handle_ = -1;
}
