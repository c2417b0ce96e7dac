#include "app/FolderMenu.h"

#include "platform/DesktopOpen.h"
#include "platform/FolderMenuActions.h"
#include "platform/MessageBox.h"
#include "platform/ProgramPath.h"
#include "platform/RegistryStore.h"
#include "support/system/RegistryKey.h"
#include "support/text/SharedString.h"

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
      box.Show(u"Quillbrook:", FolderMenuMessage(current.Length() == 0), BoxIcon::Exclamation);
    }
  }
  key.Close();
}
