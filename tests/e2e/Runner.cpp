/*
 * Starts the binary under test in a child process with a chosen environment, identity and limits,
 * and gathers what it prints and how it ended. One thread per pipe appends to the shared result
 * under a mutex and wakes a caller waiting for some text. Waiting reaps the child first and then
 * joins both threads, so the result it returns holds the output up to end of file. The blocking
 * run is a background run waited for at once.
 */
#include "e2e/Runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

// Starts the binary with its output going to two pipes; -1 when it cannot be started.
pid_t Spawn(const RunOptions& options, int* outFd, int* errFd) {
  // Pipes, not files: a file-size limit given to the binary must not cut its own output.
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return -1;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return -1;
  }

  // Both string lists are complete before pointers into them are taken, as growth could move the
  // strings. All this happens before the fork because a child of a threaded process must not
  // allocate until it executes.
  std::vector<std::string> argStrings{QB_BINARY};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& a : argStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStrings{"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  if (const char* tmp = std::getenv("TMPDIR")) envStrings.push_back(std::string("TMPDIR=") + tmp);
  if (const char* home = std::getenv("HOME")) envStrings.push_back(std::string("HOME=") + home);
  // A variable the run is given replaces the one passed on (getenv takes the first).
  for (const std::string& entry : options.env) {
    // The "=" stays in the name, so "HOME=/x" replaces "HOME=..." but not "HOMEDIR=...".
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(envStrings, [&](const std::string& e) { return e.starts_with(name); });
    envStrings.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    // A test started in the background inherits ignored interrupts; the binary must see the
    // dispositions a user's shell gives it.
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(sig, SIG_DFL);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(options.errorsToOutput ? outPipe[1] : errPipe[1], 2);
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    // An ignored signal stays ignored across execve, so a write past the limit fails with an error
    // instead of killing the binary.
    if (options.fileSizeLimit >= 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit),
                         static_cast<rlim_t>(options.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The group goes first: after setuid the process may no longer have the right to change it.
    if (options.uid != 0 && (::setgid(options.uid) != 0 || ::setuid(options.uid) != 0)) {
      ::_exit(125);
    }
    ::alarm(static_cast<unsigned>(options.timeoutSeconds));
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (pid < 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return -1;
  }
  *outFd = outPipe[0];
  *errFd = errPipe[0];
  return pid;
}

}  // namespace

RunResult RunQuillbrook(const RunOptions& options) { return BackgroundRun(options).Wait(); }

BackgroundRun::BackgroundRun(const RunOptions& options) {
  int outFd = -1, errFd = -1;
  pid_ = Spawn(options, &outFd, &errFd);
  // Marked as reaped and ended, a failed start makes Wait return at once with exited false and
  // exitCode -1, and Signal return false.
  if (pid_ < 0) {
    reaped_ = true;
    outEnded_ = errEnded_ = true;
    return;
  }
  outReader_ = std::thread(&BackgroundRun::Collect, this, outFd, &result_.out, &outEnded_);
  errReader_ = std::thread(&BackgroundRun::Collect, this, errFd, &result_.err, &errEnded_);
}

BackgroundRun::~BackgroundRun() {
  if (!reaped_) Signal(SIGKILL);
  Wait();
}

void BackgroundRun::Collect(int fd, std::string* text, bool* ended) {
  char buf[65536];
  ssize_t n;
  // The read blocks without the lock, so a silent child does not hold up Output.
  while ((n = ::read(fd, buf, sizeof buf)) > 0) {
    std::lock_guard<std::mutex> lock(mutex_);
    text->append(buf, static_cast<size_t>(n));
    changed_.notify_all();
  }
  ::close(fd);
  std::lock_guard<std::mutex> lock(mutex_);
  *ended = true;
  changed_.notify_all();
}

std::string BackgroundRun::Output() {
  std::lock_guard<std::mutex> lock(mutex_);
  return result_.out;
}

bool BackgroundRun::WaitForOutput(const std::string& text, int seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The whole text is searched at each wake-up, so a match split between two reads is found.
  changed_.wait_for(lock, std::chrono::seconds(seconds),
                    [&] { return outEnded_ || result_.out.find(text) != std::string::npos; });
  return result_.out.find(text) != std::string::npos;
}

bool BackgroundRun::Signal(int signal) { return !reaped_ && ::kill(pid_, signal) == 0; }

RunResult BackgroundRun::Wait() {
  if (!reaped_) {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // From here Signal refuses, since the system may give the pid to another process.
    reaped_ = true;
    if (WIFEXITED(status)) {
      result_.exited = true;
      result_.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result_.signal = WTERMSIG(status);
    }
  }
  // Joined before the lock is taken, because Collect needs the mutex to finish.
  if (outReader_.joinable()) outReader_.join();
  if (errReader_.joinable()) errReader_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  return result_;
}

// "a\n\nb\n" gives "a", "" and "b"; the final newline adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string ReadFile(const std::string& path, bool* exists) {
  std::ifstream in(path, std::ios::binary);
  if (exists) *exists = static_cast<bool>(in);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace e2e
