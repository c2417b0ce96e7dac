#pragma once
// Handing a file to the desktop's default application.
#include <string_view>

/// True in a desktop session, where the user's applications can show a file.
bool InDesktopSession();

/// Opens the file in the desktop's default application, in a desktop session only. Returns at
/// once; the opener is neither waited for nor left behind.
void OpenInDesktop(std::u16string_view path);
