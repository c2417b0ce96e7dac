#pragma once
// The registry calls the store is made of. Apart from RegistryStore.cpp, because the store's
// own names (HKEY_CLASSES_ROOT, REG_SZ, ...) are macros in the Windows headers.
#include <cstdint>
#include <string_view>

/// Creates or opens a key below the user's half of the classes root (`classes`) or below the
/// machine's root; with a `standIn`, below the user's key `standIn` instead, where each root is
/// a key of its own name. Read access, and write access with `forWrite`.
bool OpenRegistryKey(bool classes, std::u16string_view standIn, std::u16string_view path,
                     bool forWrite, intptr_t& handle);

/// RegQueryValueExW into `data`, at most `size` bytes; sets `type` and `size`.
bool QueryRegistryValue(intptr_t handle, std::u16string_view name, uint32_t& type, void* data,
                        uint32_t& size);

/// RegSetValueExW.
bool SetRegistryValue(intptr_t handle, std::u16string_view name, uint32_t type, const void* data,
                      uint32_t size);

void CloseRegistryKey(intptr_t handle);
