/*
 * Gives tests direct Win32 access to the registry below HKEY_CURRENT_USER, turning UTF-16 text
 * into wide strings for the calls. The free functions open and close their own key handle, so no
 * handle outlives a call. Tests stay apart in two ways: a scratch key gets a name of its own,
 * while a key that several processes must share is guarded by a named mutex.
 */
#include "windows/RegistryRaw.h"

#include <atomic>

#include "platform/windows/WideText.h"
#include "platform/windows/WinApi.h"

namespace wintest {

// Asks for the size first, then for the bytes. String data comes back raw, terminator included if
// one is stored. Use `type` and `data` only when the result is true.
bool ReadUserValue(const std::u16string& path, const std::u16string& name, uint32_t& type,
                   std::string& data) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, WideOf(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  DWORD valueType = 0;
  DWORD size = 0;
  const std::wstring value = WideOf(name);
  bool ok =
      RegQueryValueExW(key, value.c_str(), nullptr, &valueType, nullptr, &size) == ERROR_SUCCESS;
  if (ok) {
    data.assign(size, '\0');
    ok = RegQueryValueExW(key, value.c_str(), nullptr, &valueType,
                          reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS;
    data.resize(size);
    type = valueType;
  }
  RegCloseKey(key);
  return ok;
}

bool WriteUserValue(const std::u16string& path, const std::u16string& name, uint32_t type,
                    const std::string& data) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, WideOf(path).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // The size is passed as given and no terminator is added; for string types, StringData supplies
  // it.
  const bool ok =
      RegSetValueExW(key, WideOf(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                     static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

bool UserKeyExists(const std::u16string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, WideOf(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

void DeleteUserKey(const std::u16string& path) {
  RegDeleteTreeW(HKEY_CURRENT_USER, WideOf(path).c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, WideOf(path).c_str());
}

// Process id and counter make the name, such as 4120-0 and then 4120-1. Process ids get reused, so
// a key left by an earlier run is deleted first. The key itself is not created here.
ScratchUserKey::ScratchUserKey() {
  static std::atomic<int> counter{0};
  const std::wstring name = L"Software\\QuillbrookTests\\" +
                            std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(counter++);
  path_ = TextOf(name);
  DeleteUserKey(path_);
}

UserKeyLock::UserKeyLock(const std::u16string& path) {
  // A mutex name holds no backslash past its namespace.
  std::wstring name = L"Local\\QuillbrookTestKey-" + WideOf(path);
  // The search starts behind the backslash of "Local\", which must stay; a path A\B becomes A/B.
  for (size_t i = name.find(L'\\') + 1; i < name.size(); ++i) {
    if (name[i] == L'\\') name[i] = L'/';
  }
  mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
  // An owner that died leaves the mutex abandoned: it is still ours then.
  if (mutex_ != nullptr) WaitForSingleObject(static_cast<HANDLE>(mutex_), INFINITE);
}

// A mutex can be released only by the thread that owns it, so the lock must be destroyed on the
// thread that made it.
UserKeyLock::~UserKeyLock() {
  if (mutex_ == nullptr) return;
  ReleaseMutex(static_cast<HANDLE>(mutex_));
  CloseHandle(static_cast<HANDLE>(mutex_));
}

// Low byte first: "A" becomes 41 00 00 00, and empty text just the two zero bytes.
std::string StringData(const std::u16string& text) {
  std::string data;
  for (char16_t unit : text) {
    data.push_back(static_cast<char>(unit & 0xFF));
    data.push_back(static_cast<char>(unit >> 8));
  }
  data.append(2, '\0');
  return data;
}

}  // namespace wintest
