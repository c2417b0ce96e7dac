// The run's terminal is looked after here: the keyboard's mode, job control (Ctrl-Z, fg),
// resizes, and the bytes that put it back however the run ends.
#include "platform/StandardStreams.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/linux/FdSink.h"
#include "platform/linux/InputMode.h"
#include "platform/linux/JobControl.h"
#include "platform/linux/Keyboard.h"
#include "platform/linux/SignalHandler.h"
#include "platform/linux/TerminalRestore.h"
#include "platform/linux/WindowSize.h"

namespace {

int FdOf(StandardStream stream) {
  return stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

// The keyboard's mode while someone is at the terminal, and the stops and continues of job
// control, acted on by the main thread between frames.
class LinuxTerminalSession : public TerminalSession {
 public:
  explicit LinuxTerminalSession(bool takeKeyboard) {
    if (takeKeyboard) input_.Take(STDIN_FILENO);
    // Only now: a process started in the background stops above, by the default action,
    // before it could change the terminal.
    job_control::Watch();
  }
  ~LinuxTerminalSession() override { End(); }

  bool Dumb() const override {
    const char* term = std::getenv("TERM");
    return term != nullptr && std::strcmp(term, "dumb") == 0;
  }

  bool Colours() const override {
    const char* noColour = std::getenv("NO_COLOR");
    return noColour == nullptr || noColour[0] == '\0';
  }

  bool Size(int32_t& width, int32_t& height) const override {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
      return false;
    }
    width = size.ws_col;
    height = size.ws_row;
    return true;
  }

  void Guarded(const std::function<void()>& write) override {
    SignalBlock block;
    write();
  }

  void ArmDisplay() override {
    terminal_restore::ArmDisplay(STDOUT_FILENO);
    window_size::Watch();
  }

  void DisarmDisplay() override { terminal_restore::DisarmDisplay(); }

  void KeepReset(std::string_view bytes) override { terminal_restore::SetDisplayReset(bytes); }

  bool TakeResize() override { return window_size::TakeChange(); }

  void Service(const std::function<void()>& suspend, const std::function<void()>& resume) override {
    if (ended_) return;
    if (const int sig = job_control::TakeStopRequest()) {
      // Only the foreground may touch the terminal; a job in the background just stops.
      if (job_control::InForeground(STDOUT_FILENO)) {
        suspend();
        input_.Give();
      }
      job_control::StopBy(sig);
    } else if (!job_control::TakeContinued()) {
      return;
    }
    job_control::TakeContinued();
    // Continued in the background (bg): wait for the foreground, as terminal programs do, as
    // long as there is a shell that could bring it there.
    while (!job_control::InForeground(STDOUT_FILENO) && job_control::StopBy(SIGTTOU)) {
    }
    input_.Retake();
    resume();
  }

  void WaitForKey(const std::function<void()>& eachPoll) override { WaitForKeyPress(eachPoll); }

  void End() override {
    if (ended_) return;
    ended_ = true;
    job_control::Unwatch();
    input_.Give();
  }

 private:
  InputMode input_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<ByteSink> OpenStandardSink(StandardStream stream) {
  return std::make_unique<FdSink>(FdOf(stream));
}

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool StandardInputIsTerminal() { return StdinIsTerminal(); }

void SetStandardEndNote(StandardStream stream, std::string_view bytes) {
  SignalBlock block;
  terminal_restore::SetEndNote(FdOf(stream), bytes);
}

std::unique_ptr<TerminalSession> OpenTerminalSession(bool takeKeyboard) {
  return std::make_unique<LinuxTerminalSession>(takeKeyboard);
}

// A terminal is drawn on with bytes, by the console layer.
std::unique_ptr<Console> OpenSystemConsole(
    bool, const std::function<std::unique_ptr<MessageBox>(Console&)>&) {
  return nullptr;
}
