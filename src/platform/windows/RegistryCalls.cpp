/*
 * Turns the store's root and path into a real registry key and passes values through it. The key
 * travels as an integer, so callers need no Windows types; each handle opened here must be closed
 * with CloseRegistryKey.
 */
#include "platform/windows/RegistryCalls.h"

#include <string>

#include "platform/windows/WideText.h"
#include "platform/windows/WinApi.h"

namespace {

// The classes root merges the machine's classes with the user's own; writing the merged view
// needs administrator rights, so the program's keys go to the user's half, which the merged
// view shows to Explorer all the same.
constexpr wchar_t kUserClasses[] = L"Software\\Classes";

HKEY KeyOf(intptr_t handle) { return reinterpret_cast<HKEY>(handle); }

}  // namespace

// `handle` is set only on success. A missing key is created even when only read access is asked
// for.
bool OpenRegistryKey(bool classes, std::u16string_view standIn, std::u16string_view path,
                     bool forWrite, intptr_t& handle) {
  HKEY base;
  std::wstring subkey;
  if (!standIn.empty()) {
    base = HKEY_CURRENT_USER;
    // With `standIn` "Test", `classes` set and path "a\b", the key is "Test\HKEY_CLASSES_ROOT\a\b"
    // below the current user.
    subkey = WideOf(standIn) + (classes ? L"\\HKEY_CLASSES_ROOT" : L"\\HKEY_LOCAL_MACHINE");
  } else if (classes) {
    base = HKEY_CURRENT_USER;
    subkey = kUserClasses;
  } else {
    base = HKEY_LOCAL_MACHINE;
  }
  if (!path.empty()) {
    // A subkey must not start with a backslash, so none is added when the path stands directly
    // below the machine's root.
    if (!subkey.empty()) subkey.push_back(L'\\');
    subkey += WideOf(path);
  }
  HKEY key = nullptr;
  const REGSAM access = forWrite ? KEY_READ | KEY_WRITE : KEY_READ;
  if (RegCreateKeyExW(base, subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  handle = reinterpret_cast<intptr_t>(key);
  return true;
}

bool QueryRegistryValue(intptr_t handle, std::u16string_view name, uint32_t& type, void* data,
                        uint32_t& size) {
  DWORD valueType = 0;
  // The call overwrites its size argument even when the data does not fit; the copy leaves the
  // caller's `size` alone on failure.
  DWORD bytes = size;
  if (RegQueryValueExW(KeyOf(handle), WideOf(name).c_str(), nullptr, &valueType,
                       static_cast<BYTE*>(data), &bytes) != ERROR_SUCCESS) {
    return false;
  }
  type = valueType;
  size = bytes;
  return true;
}

// `size` counts bytes, and for string types it must include the terminating null.
bool SetRegistryValue(intptr_t handle, std::u16string_view name, uint32_t type, const void* data,
                      uint32_t size) {
  return RegSetValueExW(KeyOf(handle), WideOf(name).c_str(), 0, type,
                        static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

void CloseRegistryKey(intptr_t handle) { RegCloseKey(KeyOf(handle)); }
