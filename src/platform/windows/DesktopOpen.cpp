// Opening the bad-file list in the user's default viewer.
// clang-format off
#include "platform/windows/WinApi.h"  // first: the shell's headers build on its types
#include <objbase.h>
#include <shellapi.h>
// clang-format on

#include "platform/DesktopOpen.h"

#include "platform/windows/MessageBox.h"
#include "platform/windows/SystemPath.h"
#include "platform/windows/WideText.h"

bool InDesktopSession() { return VisibleDesktop(); }

void OpenInDesktop(std::u16string_view path) {
  std::u16string full;
  if (!FullPathText(path, full)) return;
  // The shell may hand the file to a handler that uses COM.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ShellExecuteW(nullptr, L"open", WideOf(full).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (SUCCEEDED(com)) CoUninitialize();
}
