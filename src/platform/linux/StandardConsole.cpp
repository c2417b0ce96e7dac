// The one place that decides between the terminal renderer and the plain writer, and whether
// anyone is there to press a key.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/Console.h"
#include "platform/ConsoleMessageBox.h"
#include "platform/PlainConsole.h"
#include "platform/TerminalConsole.h"
#include "platform/linux/FdSink.h"
#include "platform/linux/Keyboard.h"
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

// The sink must exist before the console that writes to it.
struct StdoutSink {
  FdSink sink{STDOUT_FILENO};
};

class StandardTerminalConsole : private StdoutSink, public TerminalConsole {
 public:
  StandardTerminalConsole(int32_t width, int32_t height, bool keyPrompt)
      : TerminalConsole(sink, width, height), keyPrompt_(keyPrompt), box_(*this, [] {
          if (StdinIsTerminal()) WaitForKeyPress();
        }) {
    terminal_restore::ArmDisplay(STDOUT_FILENO);
    window_size::Watch();
    SetMessageBox(&box_);
  }

  ~StandardTerminalConsole() override {
    SetMessageBox(nullptr);
    Finish();
  }

  void Present() override {
    int32_t width = 0, height = 0;
    if (window_size::TakeChange() && TerminalSize(STDOUT_FILENO, width, height)) {
      SetTerminalSize(width, height);
    }
    terminal_restore::ArmDisplay(STDOUT_FILENO);
    TerminalConsole::Present();
  }

  void Finish() override {
    TerminalConsole::Finish();
    terminal_restore::DisarmDisplay();
  }

  bool CanWaitForKey() const override { return keyPrompt_; }
  void WaitForKey() override { WaitForKeyPress(); }

 private:
  bool keyPrompt_;
  ConsoleMessageBox box_;
};

class StandardPlainConsole : private StdoutSink, public PlainConsole {
 public:
  explicit StandardPlainConsole(bool keyPrompt) : PlainConsole(sink), keyPrompt_(keyPrompt) {}

  bool CanWaitForKey() const override { return keyPrompt_; }
  void WaitForKey() override { WaitForKeyPress(); }

 private:
  bool keyPrompt_;
};

}  // namespace

std::unique_ptr<Console> OpenStandardConsole() {
  const bool stdoutTerminal = isatty(STDOUT_FILENO) == 1;
  // The prompt is for someone at a terminal: one who can both see it and press a key (a
  // terminal that asks for plain output, TERM=dumb, still has someone at it).
  const bool keyPrompt = stdoutTerminal && StdinIsTerminal();
  const char* term = std::getenv("TERM");
  const bool dumb = term != nullptr && std::strcmp(term, "dumb") == 0;
  if (stdoutTerminal && !dumb) {
    int32_t width = kFallbackWidth, height = kFallbackHeight;
    TerminalSize(STDOUT_FILENO, width, height);
    return std::make_unique<StandardTerminalConsole>(width, height, keyPrompt);
  }
  return std::make_unique<StandardPlainConsole>(keyPrompt);
}
