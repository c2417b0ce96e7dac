#pragma once
// Runs the real binary the way a user or a cron job would: stdin from /dev/null, stdout and
// stderr to files, optionally as another user or with a file-size limit.
#include <sys/types.h>

#include <string>
#include <vector>

namespace e2e {

struct RunOptions {
  std::vector<std::string> args;
  std::string cwd;
  std::vector<std::string> env;  ///< extra NAME=VALUE entries over a minimal environment
  long fileSizeLimit = -1;       ///< RLIMIT_FSIZE in bytes, with SIGXFSZ ignored
  uid_t uid = 0;                 ///< run as this user (only when root); 0 keeps the caller's
  int timeoutSeconds = 120;
};

struct RunResult {
  bool exited = false;   ///< ended by exit, not by a signal
  int exitCode = -1;     ///< the status the shell sees (0..255)
  int signal = 0;
  std::string out;       ///< standard output
  std::string err;       ///< standard error
};

RunResult RunQuillbrook(const RunOptions& options);

/// Lines of `text` split at "\n".
std::vector<std::string> Lines(const std::string& text);

/// The whole file, or empty when it does not exist; `exists` tells which.
std::string ReadFile(const std::string& path, bool* exists = nullptr);

}  // namespace e2e
