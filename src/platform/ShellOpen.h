#pragma once
// Handing a file to the desktop's default application.
#include <string_view>

/// True when `display` or `waylandDisplay` (the values of DISPLAY and WAYLAND_DISPLAY; null
/// when unset) names a display.
bool IsDesktopSession(const char* display, const char* waylandDisplay);

/// IsDesktopSession of this process's environment.
bool InDesktopSession();

/// Opens the file in the desktop's default application with xdg-open, in a desktop session
/// only. Returns at once; the opener is neither waited for nor left behind as a zombie.
void OpenInDesktop(std::string_view pathBytes);

/// OpenInDesktop without the session check; true when xdg-open was started.
bool StartDesktopOpen(std::string_view pathBytes);
