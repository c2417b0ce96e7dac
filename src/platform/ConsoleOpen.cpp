// The one place that decides between the terminal renderer and the plain writer.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/Console.h"
#include "platform/ConsoleMessageBox.h"
#include "platform/Keyboard.h"
#include "platform/PlainConsole.h"
#include "platform/TerminalConsole.h"
#include "platform/TerminalRestore.h"

namespace {

constexpr int32_t kFallbackWidth = 80;
constexpr int32_t kFallbackHeight = 24;

// Width and height are written only on success, so a caller's preset values survive a failure; a
// reported size of 0 counts as one.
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

// Bases are destroyed in reverse order, so the sink also outlives TerminalConsole and can still
// take what Finish writes.
class StandardTerminalConsole : private StdoutSink, public TerminalConsole {
 public:
  StandardTerminalConsole(int32_t width, int32_t height)
      : TerminalConsole(sink, width, height), box_(*this, [] {
          if (StdinIsTerminal()) WaitForKeyPress();
        }) {
    terminal_restore::ArmDisplay(STDOUT_FILENO);
    terminal_restore::WatchWindowSize();
    SetMessageBox(&box_);
  }

  ~StandardTerminalConsole() override {
    // box_ dies after this body, so the pointer to it is withdrawn first. Finish has to run here:
    // in a base destructor the virtual call would no longer reach the override below, which
    // disarms the display.
    SetMessageBox(nullptr);
    Finish();
  }

  void Present() override {
    int32_t width = 0, height = 0;
    if (terminal_restore::TakeWindowSizeChange() && TerminalSize(STDOUT_FILENO, width, height)) {
      SetTerminalSize(width, height);
    }
    // Finish disarms the display, so a Present after it must arm it again before anything is
    // drawn.
    terminal_restore::ArmDisplay(STDOUT_FILENO);
    TerminalConsole::Present();
  }

  void Finish() override {
    TerminalConsole::Finish();
    terminal_restore::DisarmDisplay();
  }

 private:
  ConsoleMessageBox box_;
};

class StandardPlainConsole : private StdoutSink, public PlainConsole {
 public:
  StandardPlainConsole() : PlainConsole(sink) {}
};

}  // namespace

std::unique_ptr<Console> OpenStandardConsole() {
  const char* term = std::getenv("TERM");
  // An unset TERM does not count as dumb.
  const bool dumb = term != nullptr && std::strcmp(term, "dumb") == 0;
  if (isatty(STDOUT_FILENO) == 1 && !dumb) {
    int32_t width = kFallbackWidth, height = kFallbackHeight;
    // The result can be ignored: on failure 80 by 24 stay in place.
    TerminalSize(STDOUT_FILENO, width, height);
    return std::make_unique<StandardTerminalConsole>(width, height);
  }
  return std::make_unique<StandardPlainConsole>();
}
