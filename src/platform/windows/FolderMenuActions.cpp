// Explorer reads the folder-menu command from the registry itself: nothing else is needed.
// clang-format off
#include "platform/windows/WinApi.h"  // first: the shell's headers build on its types
#include <objbase.h>
#include <shlobj.h>
// clang-format on

#include "platform/FolderMenuActions.h"

#include "platform/windows/WideText.h"

std::u16string UserDataFolder() {
  PWSTR folder = nullptr;
  std::u16string text;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder))) {
    text = TextOf(folder);
  }
  CoTaskMemFree(folder);
  return text;
}

bool WriteFolderMenuActions(std::u16string_view, std::u16string_view) { return true; }
