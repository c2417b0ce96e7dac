#include "app/FolderMenu.h"

#include "platform/DesktopOpen.h"
#include "platform/FolderMenuActions.h"
#include "platform/MessageBox.h"
#include "platform/ProgramPath.h"
#include "platform/RegistryStore.h"
#include "support/system/RegistryKey.h"
#include "support/text/SharedString.h"

namespace {

constexpr char16_t kCreatedText[] =
    u"I've created an Explorer shell extension for you.\n\n"
    u"You can now scan Wavpack folders with right-click ->\n"
    u"'Quillbrook' (as long as you keep the program\non your system).\n\n"
    u"If you move the program to another drive or folder later,\n"
    u" just run it again to update the extension.\n";

constexpr char16_t kUpdatedText[] =
    u"I've updated the Explorer shell extension.\n\n"
    u"You can now scan Wavpack folders with right-click ->\n"
    u"'Quillbrook' (as long as you keep the program\non your system).\n\n"
    u"If you move the program to another drive or folder later,\n"
    u" just run it again to update the extension.\n";

}  // namespace

void RegisterFolderMenu() {
  FolderMenuSetup setup;
  setup.desktopSession = InDesktopSession();
  if (!setup.desktopSession || !OwnProgramPath(setup.programPath)) return;
  setup.dataHome = UserDataFolder();
  RegisterFolderMenu(setup);
}

void RegisterFolderMenu(const FolderMenuSetup& setup) {
  if (!setup.desktopSession || setup.programPath.empty() || setup.dataHome.empty()) return;
  RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"Folder\\shell\\Quillbrook\\command",
                  RegistryFolderIn(setup.dataHome));
  if (!key.Open(KEY_READ | KEY_WRITE)) return;

  SharedString command;
  command.Format(u"\"%s\" \"%%1\"", setup.programPath);
  SharedString current;  // stays empty when missing, of another type or unreadable
  key.ReadString(nullptr, current);
  if (current.View() != command.View()) {
    // The actions first: a command stored without them would never be retried. The box
    // claims success, so it shows only when the entry was really written.
    if (WriteFolderMenuActions(setup.dataHome, setup.programPath) && key.WriteString(command)) {
      MessageBox& box = setup.box ? *setup.box : CurrentMessageBox();
      box.Show(u"Quillbrook:", current.Length() == 0 ? kCreatedText : kUpdatedText,
               BoxIcon::Exclamation);
    }
  }
  key.Close();
}
