#pragma once
// The desktop on Linux: a session is a display server's, and files are opened with xdg-open.
#include <string_view>

/// True when `display` or `waylandDisplay` (the values of DISPLAY and WAYLAND_DISPLAY; null
/// when unset) names a display.
bool IsDesktopSession(const char* display, const char* waylandDisplay);

/// OpenInDesktop without the session check, for the path's bytes; true when xdg-open was
/// started.
bool StartDesktopOpen(std::string_view pathBytes);
