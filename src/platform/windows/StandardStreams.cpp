// Windows draws on its own console through its calls; the terminal session of a byte-drawn
// display does not exist here.
#include "platform/StandardStreams.h"

#include "platform/windows/ConsoleRestore.h"
#include "platform/windows/HandleSink.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/WindowsConsole.h"

namespace {

HANDLE HandleOf(StandardStream stream) {
  return GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  // GetConsoleMode fails for a file or a pipe, which is what tells them from a console.
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// On the console a box the desktop cannot show is drawn into the console.
class StandardWindowsConsole : public WindowsConsole {
 public:
  // `drawnBox` runs while this object is still being built: it may keep the Console reference, but
  // `drawn_` and `box_` do not exist yet. It must not return null, since the result is
  // dereferenced at once.
  StandardWindowsConsole(HANDLE out, HANDLE in, bool keyPrompt,
                         const std::function<std::unique_ptr<MessageBox>(Console&)>& drawnBox)
      : WindowsConsole(out, in, keyPrompt), drawn_(drawnBox(*this)), box_(*drawn_) {
    SetMessageBox(&box_);
  }
  // The members are destroyed before the base class, so the base must let go of `box_` here or it
  // would be left with a dangling pointer.
  ~StandardWindowsConsole() override { SetMessageBox(nullptr); }

 private:
  // Declared before `box_`, which refers to the object it owns.
  std::unique_ptr<MessageBox> drawn_;
  DesktopMessageBox box_;
};

}  // namespace

// The sink borrows the process's handle: destroying the sink does not close it.
std::unique_ptr<ByteSink> OpenStandardSink(StandardStream stream) {
  return std::make_unique<HandleSink>(HandleOf(stream));
}

bool StandardOutputIsTerminal() { return IsConsole(GetStdHandle(STD_OUTPUT_HANDLE)); }

bool StandardInputIsTerminal() { return IsConsole(GetStdHandle(STD_INPUT_HANDLE)); }

void SetStandardEndNote(StandardStream stream, std::string_view bytes) {
  console_restore::SetFileNote(HandleOf(stream), std::string(bytes));
}

// The result is null on this platform, so callers must test it before use.
std::unique_ptr<TerminalSession> OpenTerminalSession(bool) { return nullptr; }

std::unique_ptr<Console> OpenSystemConsole(
    bool keyPrompt, const std::function<std::unique_ptr<MessageBox>(Console&)>& drawnBox) {
  return std::make_unique<StandardWindowsConsole>(
      GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_INPUT_HANDLE), keyPrompt, drawnBox);
}
