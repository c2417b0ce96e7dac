#pragma once
// The peers' opinion of a file (`wvunpack -q -v -m`), and the other command-line tools some
// fixtures are made with; each run without a shell. The peers are Linux programs: under Wine they
// are not there, and the Windows build's digests are compared with the Linux decoder's by the
// host (tests/windows).
#include <string>
#include <vector>

namespace verifytest {

struct CommandResult {
  bool ran = false;
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

struct WvunpackResult {
  bool ran = false;
  int exitCode = -1;
  std::string original;  // "original md5:" digest, empty when not printed
  std::string unpacked;  // "unpacked md5:" digest, empty when not printed
  int failedBlocks = 0;  // from "... crc errors detected in N block(s)!", 0 when not printed
  std::string output;
};

}  // namespace verifytest

#ifdef _WIN32

namespace verifytest {

inline bool HaveCommand(const std::string&) { return false; }
inline CommandResult RunCommand(std::vector<std::string>) { return {}; }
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

/// True when `name` is an executable on the PATH.
inline bool HaveCommand(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

/// Runs `args` (args[0] found on the PATH) with standard input from /dev/null.
inline CommandResult RunCommand(std::vector<std::string> args) {
  CommandResult r;
  int fds[2];
  if (args.empty() || ::pipe(fds) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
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
  return r;
}

/// True when wvunpack is on the PATH.
inline bool HaveWvunpack() { return HaveCommand("wvunpack"); }

inline std::string DigestAfter(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return "";
  size_t p = at + label.size();
  while (p < text.size() && text[p] == ' ') ++p;
  return text.substr(p, 32);
}

inline WvunpackResult RunWvunpack(const std::string& path) {
  // Callers pass absolute paths, so no name can be taken for an option.
  const CommandResult run = RunCommand({"wvunpack", "-q", "-v", "-m", path});
  WvunpackResult r;
  r.ran = run.ran;
  r.exitCode = run.exitCode;
  r.output = run.output;
  r.original = DigestAfter(r.output, "original md5:");
  r.unpacked = DigestAfter(r.output, "unpacked md5:");
  const std::string label = "errors detected in ";
  const size_t at = r.output.find(label);
  if (at != std::string::npos) r.failedBlocks = std::atoi(r.output.c_str() + at + label.size());
  return r;
}

}  // namespace verifytest

#endif
