#include "platform/linux/DesktopOpen.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/DesktopOpen.h"
#include "platform/Paths.h"
#include "platform/Utf.h"

bool IsDesktopSession(const char* display, const char* waylandDisplay) {
  return (display && *display) || (waylandDisplay && *waylandDisplay);
}

bool InDesktopSession() {
  return IsDesktopSession(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
}

void OpenInDesktop(std::u16string_view path) {
  if (InDesktopSession()) StartDesktopOpen(EncodeBytes(path));
}

bool StartDesktopOpen(std::string_view pathBytes) {
  if (pathBytes.empty() || pathBytes.find('\0') != std::string_view::npos) return false;
  // xdg-open takes "-x" for an option and "name:rest" for a URL; an absolute path is
  // always a file, whatever the folder names in it.
  std::string path(pathBytes);
  if (path[0] != '/') {
    std::u16string cwd;
    if (!CurrentFolder(cwd)) return false;
    path = EncodeBytes(cwd) + "/" + path;
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  // Its own session: closing the terminal must not take the viewer with it. Signal handling
  // starts afresh, not with what this program ignores or blocks.
  bool ready = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
               posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
               posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0 &&
               posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
               posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
               posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                         POSIX_SPAWN_SETSIGDEF) == 0;
  bool started = false;
  if (ready) {
    char program[] = "xdg-open";
    char* argv[] = {program, path.data(), nullptr};
    // The opener may run as long as the viewer does; a short-lived middle process starts it
    // and exits, so the opener is adopted by init and never becomes our zombie.
    const pid_t middle = ::fork();
    if (middle == 0) {
      pid_t opener;
      const int rc = posix_spawnp(&opener, program, &actions, &attributes, argv, environ);
      ::_exit(rc == 0 ? 0 : 1);
    }
    if (middle > 0) {
      int status = 0;
      pid_t waited;
      do {
        waited = ::waitpid(middle, &status, 0);
      } while (waited < 0 && errno == EINTR);
      started = waited == middle && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return started;
}
