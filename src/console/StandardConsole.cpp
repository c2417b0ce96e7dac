// The one place that decides between the system's console, the terminal renderer and the plain
// writer, and whether anyone is there to press a key.
#include "console/StandardConsole.h"

#include "console/ConsoleDrawnBox.h"
#include "console/ConsoleMessageBox.h"
#include "console/ConsoleText.h"
#include "console/PlainConsole.h"
#include "console/TerminalConsole.h"
#include "platform/StandardStreams.h"

namespace {

constexpr int32_t kFallbackWidth = 80;
constexpr int32_t kFallbackHeight = 24;

// The sinks must exist before the console that writes to them.
struct StandardSinks {
  std::unique_ptr<ByteSink> sink = OpenStandardSink(StandardStream::Output);
  std::unique_ptr<ByteSink> errors = OpenStandardSink(StandardStream::Error);
};

// Every write to the terminal is guarded, and after each the bytes that put the terminal back
// from the new state are kept; stops, continues and resizes are acted on between frames.
class StandardTerminalConsole : private StandardSinks, public TerminalConsole {
 public:
  StandardTerminalConsole(std::unique_ptr<TerminalSession> session, int32_t width, int32_t height,
                          bool keyPrompt)
      : TerminalConsole(*sink, width, height, session->Colours()),
        keyPrompt_(keyPrompt),
        session_(std::move(session)),
        box_(*this, [this] {
          if (StandardInputIsTerminal()) session_->WaitForKey([this] { Present(); });
        }) {
    session_->ArmDisplay();
    SetMessageBox(&box_);
  }

  ~StandardTerminalConsole() override {
    SetMessageBox(nullptr);
    Finish();
  }

  void SetTitle(std::u16string_view title) override {
    session_->Guarded([&] {
      TerminalConsole::SetTitle(title);
      KeepResetCurrent();
    });
  }

  void SetCursorVisible(bool visible) override {
    session_->Guarded([&] {
      TerminalConsole::SetCursorVisible(visible);
      KeepResetCurrent();
    });
  }

  void Bell() override {
    session_->Guarded([&] { TerminalConsole::Bell(); });
  }

  void Present() override {
    Service();
    session_->Guarded([&] {
      TerminalConsole::Present();
      KeepResetCurrent();
    });
  }

  void Finish() override {
    session_->Guarded([&] {
      TerminalConsole::Finish();
      session_->DisarmDisplay();
    });
    session_->End();
  }

  void PrintAboveLive(const ScreenBuffer& block) override {
    Service();
    session_->Guarded([&] {
      TerminalConsole::PrintAboveLive(block);
      KeepResetCurrent();
    });
  }

  bool CanWaitForKey() const override { return keyPrompt_; }
  void WaitForKey() override {
    session_->WaitForKey([this] { Present(); });
  }
  void SetInterruptNote(std::u16string_view text) override {
    SetStandardEndNote(StandardStream::Output, ShownBytes(text));
  }

 private:
  void Service() {
    int32_t width = 0, height = 0;
    if (session_->TakeResize() && session_->Size(width, height)) {
      session_->Guarded([&] { SetTerminalSize(width, height); });
    }
    session_->Service(
        [this] {
          session_->Guarded([&] {
            Suspend();
            KeepResetCurrent();
          });
        },
        [this] {
          session_->Guarded([&] {
            Resume();
            int32_t w = 0, h = 0;
            if (session_->Size(w, h)) SetTerminalSize(w, h);
            KeepResetCurrent();
          });
        });
  }

  // What the session writes if the run ends now; called guarded.
  void KeepResetCurrent() { session_->KeepReset(AbandonBytes()); }

  bool keyPrompt_;
  std::unique_ptr<TerminalSession> session_;
  ConsoleMessageBox box_;
};

// On a terminal that asks for plain text the session still looks after the keyboard and job
// control; elsewhere failures go to standard error.
class StandardPlainConsole : private StandardSinks, public PlainConsole {
 public:
  StandardPlainConsole(std::unique_ptr<TerminalSession> session, bool keyPrompt)
      : PlainConsole(*sink, kDefaultWidth, session ? nullptr : errors.get()),
        keyPrompt_(keyPrompt),
        session_(std::move(session)) {}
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
    if (session_) session_->WaitForKey([this] { session_->Service([] {}, [] {}); });
  }
  void SetInterruptNote(std::u16string_view text) override {
    SetStandardEndNote(session_ ? StandardStream::Output : StandardStream::Error, ShownBytes(text));
  }

 private:
  bool keyPrompt_;
  std::unique_ptr<TerminalSession> session_;
};

}  // namespace

std::unique_ptr<Console> OpenStandardConsole() {
  const bool outputTerminal = StandardOutputIsTerminal();
  // The prompt is for someone at a terminal: one who can both see it and press a key (a
  // terminal that asks for plain output, TERM=dumb, still has someone at it).
  const bool keyPrompt = outputTerminal && StandardInputIsTerminal();
  if (!outputTerminal) return std::make_unique<StandardPlainConsole>(nullptr, false);
  if (auto console = OpenSystemConsole(
          keyPrompt, [](Console& console) { return std::make_unique<ConsoleDrawnBox>(console); })) {
    return console;
  }
  std::unique_ptr<TerminalSession> session = OpenTerminalSession(keyPrompt);
  if (session && !session->Dumb()) {
    int32_t width = kFallbackWidth, height = kFallbackHeight;
    session->Size(width, height);
    return std::make_unique<StandardTerminalConsole>(std::move(session), width, height, keyPrompt);
  }
  return std::make_unique<StandardPlainConsole>(std::move(session), keyPrompt);
}
