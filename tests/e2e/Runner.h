#pragma once
// Runs the real binary the way a user or a cron job would: stdin from /dev/null, stdout and
// stderr to files, optionally as another user or with a file-size limit.
#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

struct RunOptions {
  std::vector<std::string> args;
  std::string cwd;
  std::vector<std::string> env;  ///< extra NAME=VALUE entries over a minimal environment
  long fileSizeLimit = -1;       ///< RLIMIT_FSIZE in bytes, with SIGXFSZ ignored
  uid_t uid = 0;                 ///< run as this user (only when root); 0 keeps the caller's
  bool errorsToOutput = false;   ///< standard error joined to standard output, as 2>&1 does
  int timeoutSeconds = 120;
};

struct RunResult {
  bool exited = false;  ///< ended by exit, not by a signal
  int exitCode = -1;    ///< the status the shell sees (0..255)
  int signal = 0;
  std::string out;  ///< standard output
  std::string err;  ///< standard error
};

RunResult RunQuillbrook(const RunOptions& options);

/// A run started in the background, for tests that act while it runs (signals, changes to its
/// files). Output is collected as it comes. A run not waited for is killed and reaped on
/// destruction.
class BackgroundRun {
 public:
  explicit BackgroundRun(const RunOptions& options);
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  /// The process id; -1 when the start failed.
  pid_t pid() const { return pid_; }
  /// Standard output so far.
  std::string Output();
  /// Waits until standard output holds `text`; false when the output ended or `seconds`
  /// passed first.
  bool WaitForOutput(const std::string& text, int seconds);
  /// Sends `signal` to the run; false once it has been reaped or when kill fails.
  bool Signal(int signal);
  /// Waits for the end of the run and returns its result (again on later calls).
  RunResult Wait();

 private:
  void Collect(int fd, std::string* text, bool* ended);

  pid_t pid_ = -1;
  bool reaped_ = false;
  RunResult result_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool outEnded_ = false;
  bool errEnded_ = false;
  std::thread outReader_;
  std::thread errReader_;
};

/// Lines of `text` split at "\n".
std::vector<std::string> Lines(const std::string& text);

/// The whole file, or empty when it does not exist; `exists` tells which.
std::string ReadFile(const std::string& path, bool* exists = nullptr);

}  // namespace e2e
