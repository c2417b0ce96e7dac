#pragma once
// The texts of the box that tells the user the folder-menu entry was created or changed, as the
// folder-menu tests of both systems expect them.

namespace foldermenutest {

constexpr char16_t kCreated[] =
    u"I've created an Explorer shell extension for you.\n\nYou can now scan Wavpack folders with "
    u"right-click ->\n'Quillbrook' (as long as you keep the program\non your system).\n\nIf you "
    u"move the program to another drive or folder later,\n just run it again to update the "
    u"extension.\n";
constexpr char16_t kUpdated[] =
    u"I've updated the Explorer shell extension.\n\nYou can now scan Wavpack folders with "
    u"right-click ->\n'Quillbrook' (as long as you keep the program\non your system).\n\nIf you "
    u"move the program to another drive or folder later,\n just run it again to update the "
    u"extension.\n";

}  // namespace foldermenutest
