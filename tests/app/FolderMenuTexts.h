#pragma once
// The texts of the box that tells the user the folder-menu entry was created or changed, as each
// system's folder-menu tests expect them: Windows speaks of Explorer, Linux of its file managers.

namespace foldermenutest {

constexpr char16_t kExplorerCreated[] =
    u"I've created an Explorer shell extension for you.\n\nYou can now scan Wavpack folders with "
    u"right-click ->\n'Quillbrook' (as long as you keep the program\non your system).\n\nIf you "
    u"move the program to another drive or folder later,\n just run it again to update the "
    u"extension.\n";
constexpr char16_t kExplorerUpdated[] =
    u"I've updated the Explorer shell extension.\n\nYou can now scan Wavpack folders with "
    u"right-click ->\n'Quillbrook' (as long as you keep the program\non your system).\n\nIf you "
    u"move the program to another drive or folder later,\n just run it again to update the "
    u"extension.\n";

constexpr char16_t kFileManagerCreated[] =
    u"I've created a file-manager menu entry for you.\n\nYou can now scan Wavpack folders with "
    u"right-click ->\n'Quillbrook' in GNOME Files (under Scripts) and in\nDolphin (as long as you "
    u"keep the program on your system).\n\nIf you move the program to another folder later,\n "
    u"just run it again to update the entry.\n";
constexpr char16_t kFileManagerUpdated[] =
    u"I've updated the file-manager menu entry.\n\nYou can now scan Wavpack folders with "
    u"right-click ->\n'Quillbrook' in GNOME Files (under Scripts) and in\nDolphin (as long as you "
    u"keep the program on your system).\n\nIf you move the program to another folder later,\n "
    u"just run it again to update the entry.\n";

}  // namespace foldermenutest
