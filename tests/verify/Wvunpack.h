#pragma once
// The peer's opinion of a file: `wvunpack -q -v -m`, run without a shell. The peer is a Linux
// program: under Wine it is not there, and the Windows build's digests are compared with the
// Linux decoder's by the host (tests/windows).
#include <string>

namespace verifytest {

struct WvunpackResult {
  bool ran = false;
  int exitCode = -1;
  std::string original;  // "original md5:" digest, empty when not printed
  std::string unpacked;  // "unpacked md5:" digest, empty when not printed
  std::string output;
};

}  // namespace verifytest

#ifdef _WIN32

namespace verifytest {

inline bool HaveWvunpack() { return false; }
inline WvunpackResult RunWvunpack(const std::string&) { return {}; }

}  // namespace verifytest

#else

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace verifytest {

/// True when wvunpack is on the PATH.
inline bool HaveWvunpack() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/wvunpack";
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

inline std::string DigestAfter(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return "";
  size_t p = at + label.size();
  while (p < text.size() && text[p] == ' ') ++p;
  return text.substr(p, 32);
}

inline WvunpackResult RunWvunpack(const std::string& path) {
  WvunpackResult r;
  int fds[2];
  if (::pipe(fds) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
  // Callers pass absolute paths, so no name can be taken for an option.
  std::string a0 = "wvunpack", a1 = "-q", a2 = "-v", a3 = "-m", a4 = path;
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
  pid_t pid;
  const int spawned = posix_spawnp(&pid, "wvunpack", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return r;
  }
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
    r.output.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.ran = true;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.original = DigestAfter(r.output, "original md5:");
  r.unpacked = DigestAfter(r.output, "unpacked md5:");
  return r;
}

}  // namespace verifytest

#endif
