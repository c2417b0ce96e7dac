// The one place that decides between the terminal renderer and the plain writer, and whether
// anyone is there to press a key; and where the run's terminal is looked after: the keyboard's
// mode, job control (Ctrl-Z, fg) and resizes.
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/Console.h"
#include "platform/ConsoleMessageBox.h"
#include "platform/ConsoleText.h"
#include "platform/PlainConsole.h"
#include "platform/TerminalConsole.h"
#include "platform/linux/FdSink.h"
#include "platform/linux/InputMode.h"
#include "platform/linux/JobControl.h"
#include "platform/linux/Keyboard.h"
#include "platform/linux/SignalHandler.h"
#include "platform/linux/TerminalRestore.h"
#include "platform/linux/WindowSize.h"

namespace {

constexpr int32_t kFallbackWidth = 80;
constexpr int32_t kFallbackHeight = 24;

bool TerminalSize(int fd, int32_t& width, int32_t& height) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  width = size.ws_col;
  height = size.ws_row;
  return true;
}

// The sinks must exist before the console that writes to them.
struct StdoutSink {
  FdSink sink{STDOUT_FILENO};
  FdSink errors{STDERR_FILENO};
};

// The note goes where the run's lines go when that is a terminal, else where its failures go.
void SetEndNote(int fd, std::u16string_view text) {
  SignalBlock block;
  terminal_restore::SetEndNote(fd, ShownBytes(text));
}

// The run's terminal on standard output: the keyboard's mode while someone is at it, and the
// stops and continues of job control, acted on by the main thread between frames.
class TerminalSession {
 public:
  explicit TerminalSession(bool takeKeyboard) {
    if (takeKeyboard) input_.Take(STDIN_FILENO);
    // Only now: a process started in the background stops above, by the default action,
    // before it could change the terminal.
    job_control::Watch();
  }
  ~TerminalSession() { End(); }

  /// Stops when a stop signal came, putting the terminal back first with `suspend`; after a
  /// continue takes it again and calls `resume`.
  template <class Suspend, class Resume>
  void Service(Suspend suspend, Resume resume) {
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

  void End() {
    if (ended_) return;
    ended_ = true;
    job_control::Unwatch();
    input_.Give();
  }

 private:
  InputMode input_;
  bool ended_ = false;
};

class StandardTerminalConsole : private StdoutSink, public TerminalConsole {
 public:
  StandardTerminalConsole(int32_t width, int32_t height, bool keyPrompt, bool colours)
      : TerminalConsole(sink, width, height, colours),
        keyPrompt_(keyPrompt),
        session_(keyPrompt),
        box_(*this, [this] {
          if (StdinIsTerminal()) WaitForKeyPress([this] { Present(); });
        }) {
    terminal_restore::ArmDisplay(STDOUT_FILENO);
    window_size::Watch();
    SetMessageBox(&box_);
  }

  ~StandardTerminalConsole() override {
    SetMessageBox(nullptr);
    Finish();
  }

  void SetTitle(std::u16string_view title) override {
    SignalBlock block;
    TerminalConsole::SetTitle(title);
    KeepResetCurrent();
  }

  void SetCursorVisible(bool visible) override {
    SignalBlock block;
    TerminalConsole::SetCursorVisible(visible);
    KeepResetCurrent();
  }

  void Bell() override {
    SignalBlock block;
    TerminalConsole::Bell();
  }

  void Present() override {
    Service();
    SignalBlock block;
    TerminalConsole::Present();
    KeepResetCurrent();
  }

  void Finish() override {
    {
      SignalBlock block;
      TerminalConsole::Finish();
      terminal_restore::DisarmDisplay();
    }
    session_.End();
  }

  void PrintAboveLive(const ScreenBuffer& block) override {
    Service();
    SignalBlock signals;
    TerminalConsole::PrintAboveLive(block);
    KeepResetCurrent();
  }

  bool CanWaitForKey() const override { return keyPrompt_; }
  void WaitForKey() override {
    WaitForKeyPress([this] { Present(); });
  }
  void SetInterruptNote(std::u16string_view text) override { SetEndNote(STDOUT_FILENO, text); }

 private:
  void Service() {
    int32_t width = 0, height = 0;
    if (window_size::TakeChange() && TerminalSize(STDOUT_FILENO, width, height)) {
      SignalBlock block;
      SetTerminalSize(width, height);
    }
    session_.Service(
        [this] {
          SignalBlock block;
          Suspend();
          KeepResetCurrent();
        },
        [this] {
          SignalBlock block;
          Resume();
          int32_t w = 0, h = 0;
          if (TerminalSize(STDOUT_FILENO, w, h)) SetTerminalSize(w, h);
          KeepResetCurrent();
        });
  }

  // What a signal handler writes if the run ends now; called with the signals blocked.
  void KeepResetCurrent() { terminal_restore::SetDisplayReset(AbandonBytes()); }

  bool keyPrompt_;
  TerminalSession session_;
  ConsoleMessageBox box_;
};

class StandardPlainConsole : private StdoutSink, public PlainConsole {
 public:
  StandardPlainConsole(bool keyPrompt, bool onTerminal)
      : PlainConsole(sink, kDefaultWidth, onTerminal ? nullptr : &errors),
        keyPrompt_(keyPrompt),
        noteFd_(onTerminal ? STDOUT_FILENO : STDERR_FILENO) {
    if (onTerminal) session_.emplace(keyPrompt);
  }
  ~StandardPlainConsole() override { Finish(); }

  void Present() override {
    if (session_) session_->Service([] {}, [] {});
    PlainConsole::Present();
  }
  void Finish() override {
    PlainConsole::Finish();
    if (session_) session_->End();
  }

  bool CanWaitForKey() const override { return keyPrompt_; }
  void WaitForKey() override {
    WaitForKeyPress([this] {
      if (session_) session_->Service([] {}, [] {});
    });
  }
  void SetInterruptNote(std::u16string_view text) override { SetEndNote(noteFd_, text); }

 private:
  bool keyPrompt_;
  int noteFd_;
  std::optional<TerminalSession> session_;
};

}  // namespace

std::unique_ptr<Console> OpenStandardConsole() {
  const bool stdoutTerminal = isatty(STDOUT_FILENO) == 1;
  // The prompt is for someone at a terminal: one who can both see it and press a key (a
  // terminal that asks for plain output, TERM=dumb, still has someone at it).
  const bool keyPrompt = stdoutTerminal && StdinIsTerminal();
  const char* term = std::getenv("TERM");
  const bool dumb = term != nullptr && std::strcmp(term, "dumb") == 0;
  // Any non-empty NO_COLOR asks for no colour at all.
  const char* noColour = std::getenv("NO_COLOR");
  const bool colours = noColour == nullptr || noColour[0] == '\0';
  if (stdoutTerminal && !dumb) {
    int32_t width = kFallbackWidth, height = kFallbackHeight;
    TerminalSize(STDOUT_FILENO, width, height);
    return std::make_unique<StandardTerminalConsole>(width, height, keyPrompt, colours);
  }
  return std::make_unique<StandardPlainConsole>(keyPrompt, stdoutTerminal);
}
