#pragma once
// Helpers the end-to-end tests share: number text as the program writes it, and a tmux
// server of the test's own for runs in a real terminal.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

namespace e2e {

/// Decimal digits with "," between groups of three, as the frame-count lines show them.
inline std::string Grouped(int64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    out += digits[i];
    const size_t right = digits.size() - 1 - i;
    if (right > 0 && right % 3 == 0) out += ',';
  }
  return out;
}

/// What a shell command prints on standard output.
inline std::string Capture(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

/// A tmux server on a socket of its own, with one session "qb"; gone with the object.
class Tmux {
 public:
  Tmux() : socket_("qb-test-" + std::to_string(::getpid())) {}
  ~Tmux() {
    // The server leaves its socket file behind.
    std::string path = Run("display -p '#{socket_path}'");
    while (!path.empty() && path.back() == '\n') path.pop_back();
    Run("kill-server");
    if (!path.empty()) ::unlink(path.c_str());
  }
  std::string Run(const std::string& args) {
    return Capture("tmux -L " + socket_ + " " + args + " 2>/dev/null");
  }
  /// Waits until the pane's whole history contains `text`.
  bool WaitFor(const std::string& text, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
      if (History().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  std::string History() { return Run("capture-pane -p -J -S - -E - -t qb"); }
  /// `stty -a` of the pane's terminal.
  std::string TerminalModes() {
    std::string tty = Run("display -p -t qb '#{pane_tty}'");
    while (!tty.empty() && tty.back() == '\n') tty.pop_back();
    return Capture("stty -a -F '" + tty + "' 2>&1");
  }

 private:
  std::string socket_;
};

}  // namespace e2e
