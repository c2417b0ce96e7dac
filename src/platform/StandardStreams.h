#pragma once
// What the standard console is built from: the process's standard streams and what they are
// connected to; on a terminal, the session that looks after it while a display is drawn there
// (the signals that end or stop the run, the bytes that put the terminal back, job control,
// resizes, the keyboard); and the system's own console where it has one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/ByteSink.h"
#include "platform/Console.h"
#include "platform/MessageBox.h"

enum class StandardStream { Output, Error };

/// A sink on standard output or standard error that writes completely. A closed pipe ends the
/// process quietly on Linux (SIGPIPE, after the terminal is restored); after any other failed
/// write further output is dropped.
std::unique_ptr<ByteSink> OpenStandardSink(StandardStream stream);

/// True when standard output is a terminal (on Windows: a console).
bool StandardOutputIsTerminal();
/// True when standard input is a terminal or console: someone could press a key there.
bool StandardInputIsTerminal();

/// From now on an end by an interrupt writes `bytes` to `stream` after the terminal is put back;
/// empty bytes write nothing.
void SetStandardEndNote(StandardStream stream, std::string_view bytes);

/// The run's terminal on standard output while a console draws on it.
class TerminalSession {
 public:
  virtual ~TerminalSession() = default;
  /// True when the terminal asks for plain text (TERM=dumb).
  virtual bool Dumb() const = 0;
  /// False when colour is refused (any non-empty NO_COLOR).
  virtual bool Colours() const = 0;
  /// The terminal's size; false when it does not tell.
  virtual bool Size(int32_t& width, int32_t& height) const = 0;
  /// Runs `write` with the signals that end, stop or resize the run held off, so that no
  /// handler writes in the middle of an escape sequence; one that came meanwhile is taken after.
  virtual void Guarded(const std::function<void()>& write) = 0;
  /// A display is drawn from now on: an abnormal end writes the bytes last kept, and resizes
  /// are noted.
  virtual void ArmDisplay() = 0;
  /// The display is complete: an abnormal end writes nothing for it any more.
  virtual void DisarmDisplay() = 0;
  /// The bytes that leave the terminal usable if the run ends now; called inside Guarded.
  virtual void KeepReset(std::string_view bytes) = 0;
  /// True once after the window's size changed.
  virtual bool TakeResize() = 0;
  /// Acts on job control: when a stop came, calls `suspend` (in the foreground only), gives
  /// the keyboard back and stops; once continued, waits for the foreground, takes the keyboard
  /// again and calls `resume`.
  virtual void Service(const std::function<void()>& suspend,
                       const std::function<void()>& resume) = 0;
  /// Waits until a key is pressed on standard input, calling `eachPoll` between looks;
  /// returns at once when standard input is no terminal.
  virtual void WaitForKey(const std::function<void()>& eachPoll) = 0;
  /// Job control back to the default and the keyboard given back; Service does nothing after.
  virtual void End() = 0;
};

/// Opens the session on standard output's terminal, taking the keyboard when `takeKeyboard`;
/// null where the system draws on its own console instead (OpenSystemConsole).
std::unique_ptr<TerminalSession> OpenTerminalSession(bool takeKeyboard);

/// The system's own console on standard output, drawn on through the system's calls rather than
/// with bytes, when it has one (Windows); null elsewhere. While it is open its message box is
/// the desktop's, or where the desktop cannot show one, the box `drawnBox` makes on it.
/// `keyPrompt`: someone can see a prompt and press a key.
std::unique_ptr<Console> OpenSystemConsole(
    bool keyPrompt, const std::function<std::unique_ptr<MessageBox>(Console&)>& drawnBox);
