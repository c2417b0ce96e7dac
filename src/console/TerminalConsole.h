#pragma once
// The console on a terminal. Rows above the settled row are printed once, in order, into the
// terminal's normal scrollback; rows from the settled row down are the live region, redrawn in
// place by each Present with ECMA-48 sequences (cursor up, erase, SGR), changed lines only.
// No alternate screen: after the run the whole display is in the scrollback.
//
// Between frames the cursor rests at the start of the live region's first line. Terminals keep
// the cursor on its line when they reflow or shorten the screen, so after a resize the live
// region is found again there, erased and drawn anew at the new size; whatever the terminal
// did to the lines above it is left as it is.
//
// A row wider than the terminal (laid out before the window was narrowed) is drawn on several
// lines, never splitting a cluster; once settled it is printed with the terminal's own line
// wrap, so the terminal can join it again. Autowrap is otherwise off while the console draws,
// so a character the terminal measures differently from us can only shift the rest of its own
// line, never the line count that cursor movements rely on.
#include <string>
#include <vector>

#include "console/BufferedConsole.h"
#include "platform/ByteSink.h"

class TerminalConsole : public BufferedConsole {
 public:
  /// A console on a terminal of the given size. With `colours` false (NO_COLOR) no colour is
  /// ever sent; bright white still shows as bold.
  TerminalConsole(ByteSink& out, int32_t width, int32_t height, bool colours = true);
  /// Finishes the display and restores the terminal.
  ~TerminalConsole() override;

  /// Saves the terminal's title (XTWINOPS 22) the first time, then sets it with OSC 0, with
  /// controls replaced. Finish and Suspend put the saved title back (XTWINOPS 23).
  void SetTitle(std::u16string_view title) override;
  /// DECTCEM.
  void SetCursorVisible(bool visible) override;
  /// BEL, at once.
  void Bell() override;
  /// Frames are seen as they are drawn.
  bool Animates() const override { return true; }
  /// Prints newly settled rows and redraws changed live lines. When the live region is taller
  /// than the terminal, its last screenful is shown; the rest appears when it settles.
  void Present() override;
  /// Settles every row that shows anything, prints it and leaves the cursor at the start of
  /// the line below, visible, with autowrap back on and the title put back.
  void Finish() override;

  /// The terminal's size changed: new rows are laid out at the new width, and the next Present
  /// erases the live region and draws it anew at the new size.
  void SetTerminalSize(int32_t width, int32_t height);
  /// The process is about to stop (job control): erases the live region, puts the cursor,
  /// autowrap and the title back. Settled rows stay. Nothing is drawn until Resume.
  void Suspend();
  /// The process goes on where the terminal's cursor is now (below whatever the shell printed
  /// meanwhile): hides the cursor and sets the title again as before; the next Present draws
  /// the live region there.
  void Resume();
  /// Bytes that leave the terminal usable if the process ends now, from any state: the cursor
  /// below the live region, colours, autowrap, cursor and title as they were found.
  std::string AbandonBytes() const;

  /// Prints the rows of `block` for good between the settled output and the live region,
  /// then redraws the live region below it (message boxes).
  virtual void PrintAboveLive(const ScreenBuffer& block);

 private:
  /// The terminal lines a row takes: one, or several when it is wider than the terminal.
  std::vector<std::string> RowLines(std::span<const ScreenCell> cells) const;
  /// A settled row as printed once: its lines, or one text the terminal wraps itself.
  std::string SettledForm(const std::vector<std::string>& lines,
                          std::span<const ScreenCell> cells) const;
  std::string Sgr(Attribute attribute) const;
  std::string EncodeCells(const std::vector<struct ShownCell>& shown, size_t from, size_t to,
                          bool eraseRest) const;
  void MoveToLine(std::string& out, int32_t line);
  void EnsureDrawingMode(std::string& out);

  ByteSink& out_;
  int32_t termWidth_;
  int32_t termHeight_;
  bool colours_;
  int32_t printed_ = 0;             // rows above this are in the scrollback for good
  std::vector<std::string> shown_;  // the live lines on screen, top to bottom
  int32_t cursorLine_ = 0;          // the cursor's line, counted from the first live line
  bool redrawAll_ = false;          // the live region must be erased and drawn anew
  bool suspended_ = false;
  bool autowrapOff_ = false;
  bool cursorHidden_ = false;  // as the program asked; shown while suspended
  bool titleSaved_ = false;
  std::string title_;  // the OSC sequence that sets the program's title
};
