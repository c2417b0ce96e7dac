/*
 * Draws a buffer of rows on a terminal as escape sequences, sending changed lines only. Present
 * encodes the newly settled rows and the visible live rows, compares them with shown_, and
 * rewrites those that differ. Cursor moves are relative, so cursorLine_ and shown_ must match the
 * real screen after every write; SetTerminalSize and PrintAboveLive adjust both when lines scroll
 * away or are erased. Finish settles the remaining content and undoes the modes recorded in
 * autowrapOff_ and cursorHidden_.
 */
#include "platform/TerminalConsole.h"

#include <algorithm>

#include "platform/CodePoint.h"
#include "platform/ConsoleText.h"
#include "platform/Utf.h"

namespace {

// Attribute bits are blue 1, green 2, red 4; SGR colour numbers are red 1, green 2, blue 4.
std::string Sgr(Attribute attribute) {
  // The red and blue bits swap places: attribute 1 (blue) gives index 4 and code 34, attribute 12
  // (bright red) gives 90 + 1 = 91.
  const int index =
      ((attribute & 4) ? 1 : 0) | ((attribute & 2) ? 2 : 0) | ((attribute & 1) ? 4 : 0);
  return "\x1b[" + std::to_string(((attribute & 8) ? 90 : 30) + index) + "m";
}

}  // namespace

TerminalConsole::TerminalConsole(ByteSink& out, int32_t width, int32_t height)
    : BufferedConsole(width),
      out_(out),
      termWidth_(std::max<int32_t>(width, 1)),
      termHeight_(std::max<int32_t>(height, 1)) {}

// Finish still writes here, so the sink held by reference must outlive the console.
TerminalConsole::~TerminalConsole() { Finish(); }

void TerminalConsole::SetTitle(std::u16string_view title) {
  std::string bytes = "\x1b]0;";
  // ShownChar turns BEL and ESC into '?', so a title cannot end the sequence early.
  for (const char32_t ch : CodePoints(title)) AppendUtf8(bytes, ShownChar(ch));
  bytes += "\x07";
  out_.Write(bytes);
}

void TerminalConsole::SetCursorVisible(bool visible) {
  cursorHidden_ = !visible;
  out_.Write(visible ? "\x1b[?25h" : "\x1b[?25l");
}

void TerminalConsole::Bell() { out_.Write("\a"); }

void TerminalConsole::SetTerminalSize(int32_t width, int32_t height) {
  termWidth_ = std::max<int32_t>(width, 1);
  termHeight_ = std::max<int32_t>(height, 1);
  // Lines pushed above the top of a shorter screen can no longer be reached.
  const auto reachable = static_cast<size_t>(termHeight_);
  if (shown_.size() > reachable) {
    const auto lost = static_cast<int32_t>(shown_.size() - reachable);
    shown_.erase(shown_.begin(), shown_.begin() + lost);
    cursorLine_ = std::max(cursorLine_ - lost, 0);
  }
}

std::string TerminalConsole::EncodeLine(std::span<const ScreenCell> cells) const {
  const int32_t columns = std::min(buffer_.Width(), termWidth_);
  std::vector<ShownCell> shown;
  ShowRow(cells, columns, shown);
  while (!shown.empty() && shown.back().blank) shown.pop_back();
  std::string line;
  int current = -1;
  for (const ShownCell& cell : shown) {
    // Blank cells need no colour, so a colour code is sent only when a visible cell differs from
    // the last visible one.
    if (!cell.blank && cell.attribute != current) {
      current = cell.attribute;
      line += Sgr(cell.attribute);
    }
    line += std::string_view(cell.text);
  }
  if (current != -1) line += "\x1b[m";
  // Erase the rest; a full line must not erase its own last column.
  if (static_cast<int32_t>(shown.size()) < columns) line += "\x1b[K";
  return line;
}

void TerminalConsole::MoveToLine(std::string& out, int32_t line) {
  // Column 0 first, because both the upward move and the line feeds keep the column.
  out += '\r';
  if (line < cursorLine_) {
    out += "\x1b[" + std::to_string(cursorLine_ - line) + "A";
  } else {
    // Line feeds, not cursor-down: at the bottom of the screen they scroll.
    out.append(static_cast<size_t>(line - cursorLine_), '\n');
  }
  cursorLine_ = line;
}

void TerminalConsole::EnsureDrawingMode(std::string& out) {
  if (!autowrapOff_) {
    out += "\x1b[?7l";
    autowrapOff_ = true;
  }
}

void TerminalConsole::Present() {
  std::string out;
  // Rows already printed cannot be taken back, so the settled row never falls below printed_.
  const int32_t settle = std::max(settleRow_, printed_);
  const int32_t liveEnd = std::max(buffer_.EndRow(), settle);
  // With settle 12, liveEnd 50 and height 24 the window starts at row 26; rows 12 to 25 stay
  // undrawn until they settle.
  const int32_t windowTop = std::max(settle, liveEnd - termHeight_);

  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(settle - printed_ + liveEnd - windowTop));
  for (int32_t row = printed_; row < settle; ++row) lines.push_back(EncodeLine(buffer_.Row(row)));
  const auto settledCount = static_cast<int32_t>(lines.size());
  for (int32_t row = windowTop; row < liveEnd; ++row) lines.push_back(EncodeLine(buffer_.Row(row)));
  const auto total = static_cast<int32_t>(lines.size());
  const auto onScreen = static_cast<int32_t>(shown_.size());

  for (int32_t i = 0; i < total; ++i) {
    // Settled rows come first in `lines`, where they stood while live, so a row that settles
    // unchanged is not sent again.
    if (i < onScreen && lines[static_cast<size_t>(i)] == shown_[static_cast<size_t>(i)]) continue;
    EnsureDrawingMode(out);
    MoveToLine(out, i);
    out += lines[static_cast<size_t>(i)];
  }
  const bool windowEmpty = total == settledCount;
  // With no live rows left the cursor goes to the fresh line below the output; otherwise it rests
  // on the last live line.
  const int32_t finalLine = windowEmpty ? total : total - 1;
  if (finalLine != cursorLine_ || onScreen > total) {
    EnsureDrawingMode(out);
    MoveToLine(out, finalLine);
  }
  if (onScreen > total) {
    // The live region shrank: clear what is left of it below.
    if (windowEmpty) {
      out += "\x1b[J";
    } else {
      // Erasing starts at the cursor, so it steps down one line to spare the last live line, then
      // returns.
      out += "\r\n\x1b[J\x1b[A";
    }
  }

  shown_.assign(lines.begin() + settledCount, lines.end());
  // Line numbers restart at the first live line: with 2 settled and 3 live lines the cursor goes
  // from 4 to 2.
  cursorLine_ = windowEmpty ? 0 : cursorLine_ - settledCount;
  printed_ = settle;
  buffer_.DropRowsAbove(settle);
  if (!out.empty()) out_.Write(out);
}

void TerminalConsole::Finish() {
  Settle(ContentEnd(std::max(printed_, settleRow_)));
  Present();
  std::string out;
  if (autowrapOff_) out += "\x1b[?7h";
  if (cursorHidden_) out += "\x1b[?25h";
  autowrapOff_ = false;
  cursorHidden_ = false;
  // The flags are already cleared, so a second Finish does not send these restores again.
  if (!out.empty()) out_.Write(out);
}

void TerminalConsole::PrintAboveLive(const ScreenBuffer& block) {
  // Prints pending settled rows first, so that only live lines are erased below and the block
  // follows the settled output.
  Present();
  std::string out;
  EnsureDrawingMode(out);
  MoveToLine(out, 0);
  out += "\x1b[J";
  int32_t end = block.EndRow();
  while (end > block.FirstRow() && block.Row(end - 1).empty()) --end;
  for (int32_t row = block.FirstRow(); row < end; ++row) {
    out += EncodeLine(block.Row(row));
    out += "\r\n";
  }
  // The live lines were erased, so forgetting them makes the next Present draw them all again.
  shown_.clear();
  cursorLine_ = 0;
  out_.Write(out);
  Present();
}
