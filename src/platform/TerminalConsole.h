#pragma once
// The console on a terminal. Rows above the settled row are printed once, in order, into the
// terminal's normal scrollback; rows from the settled row down are the live region, redrawn in
// place by each Present with ECMA-48 sequences (cursor up, erase, SGR), changed lines only.
// No alternate screen: after the run the whole display is in the scrollback.
//
// The terminal's autowrap is off while the console draws, so a character the terminal
// measures differently from us can only shift the rest of its own line, never the line
// count that cursor movements rely on.
#include <string>
#include <vector>

#include "platform/BufferedConsole.h"
#include "platform/ByteSink.h"

class TerminalConsole : public BufferedConsole {
 public:
  /// A console on a terminal of the given size; the buffer keeps `width` for the whole run.
  TerminalConsole(ByteSink& out, int32_t width, int32_t height);
  /// Finishes the display and restores the terminal.
  ~TerminalConsole() override;

  /// OSC 0, with controls replaced.
  void SetTitle(std::u16string_view title) override;
  /// DECTCEM.
  void SetCursorVisible(bool visible) override;
  /// BEL, at once.
  void Bell() override;
  /// Prints newly settled rows and redraws changed live lines. When the live region is taller
  /// than the terminal, its last screenful is shown; the rest appears when it settles.
  void Present() override;
  /// Settles every row that shows anything, prints it and leaves the cursor at the start of
  /// the line below, visible, with autowrap back on.
  void Finish() override;

  /// The terminal's size changed: later frames fit the new size (lines are cut at the width).
  void SetTerminalSize(int32_t width, int32_t height);
  /// Prints the rows of `block` for good between the settled output and the live region,
  /// then redraws the live region below it (message boxes).
  void PrintAboveLive(const ScreenBuffer& block);

 private:
  std::string EncodeLine(std::span<const ScreenCell> cells) const;
  void MoveToLine(std::string& out, int32_t line);
  void EnsureDrawingMode(std::string& out);

  ByteSink& out_;
  int32_t termWidth_;
  int32_t termHeight_;
  int32_t printed_ = 0;             // rows above this are in the scrollback for good
  std::vector<std::string> shown_;  // the live lines on screen, top to bottom
  int32_t cursorLine_ = 0;          // the cursor's line, counted from the first live line
  bool autowrapOff_ = false;
  bool cursorHidden_ = false;
};
