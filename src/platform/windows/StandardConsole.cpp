// The one place that decides between the real console and the plain writer, and whether anyone
// is there to press a key.
#include <memory>

#include "platform/Console.h"
#include "platform/ConsoleText.h"
#include "platform/PlainConsole.h"
#include "platform/windows/ConsoleDrawnBox.h"
#include "platform/windows/ConsoleRestore.h"
#include "platform/windows/HandleSink.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/WindowsConsole.h"

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// On the console a box the desktop cannot show is drawn into the console.
class StandardWindowsConsole : public WindowsConsole {
 public:
  StandardWindowsConsole(HANDLE out, HANDLE in, bool keyPrompt)
      : WindowsConsole(out, in, keyPrompt), drawn_(*this), box_(drawn_) {
    SetMessageBox(&box_);
  }
  ~StandardWindowsConsole() override { SetMessageBox(nullptr); }

 private:
  ConsoleDrawnBox drawn_;
  DesktopMessageBox box_;
};

// The sinks must exist before the console that writes to them.
struct StdoutSink {
  HandleSink sink{GetStdHandle(STD_OUTPUT_HANDLE)};
  HandleSink errors{GetStdHandle(STD_ERROR_HANDLE)};
};

class StandardPlainConsole : private StdoutSink, public PlainConsole {
 public:
  StandardPlainConsole() : PlainConsole(sink, kDefaultWidth, &errors) {}
  void SetInterruptNote(std::u16string_view text) override {
    console_restore::SetFileNote(GetStdHandle(STD_ERROR_HANDLE), ShownBytes(text));
  }
};

}  // namespace

std::unique_ptr<Console> OpenStandardConsole() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (IsConsole(out)) {
    // The prompt is for someone at the console: one who can see it and press a key.
    return std::make_unique<StandardWindowsConsole>(out, in, IsConsole(in));
  }
  return std::make_unique<StandardPlainConsole>();
}
