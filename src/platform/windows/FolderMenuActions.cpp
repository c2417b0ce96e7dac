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

std::u16string_view FolderMenuMessage(bool created) {
  static const std::u16string body =
      u"You can now scan Wavpack folders with right-click ->\n"
      u"'Quillbrook' (as long as you keep the program\non your system).\n\n"
      u"If you move the program to another drive or folder later,\n"
      u" just run it again to update the extension.\n";
  static const std::u16string updated = u"I've updated the Explorer shell extension.\n\n" + body;
  static const std::u16string made =
      u"I've created an Explorer shell extension for you.\n\n" + body;
  return created ? made : updated;
}
