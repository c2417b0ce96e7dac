#include "console/TerminalConsole.h"

#include <algorithm>

#include "console/ConsoleText.h"
#include "platform/CodePoint.h"
#include "platform/Utf.h"

namespace {

constexpr char kSaveTitle[] = "\x1b[22;0t";
constexpr char kRestoreTitle[] = "\x1b[23;0t";
constexpr char kAutowrapOn[] = "\x1b[?7h";
constexpr char kAutowrapOff[] = "\x1b[?7l";

}  // namespace

TerminalConsole::TerminalConsole(ByteSink& out, int32_t width, int32_t height, bool colours)
    : BufferedConsole(width),
      out_(out),
      termWidth_(std::max<int32_t>(width, 1)),
      termHeight_(std::max<int32_t>(height, 1)),
      colours_(colours) {}

TerminalConsole::~TerminalConsole() { Finish(); }

void TerminalConsole::SetTitle(std::u16string_view title) {
  title_ = "\x1b]0;";
  for (const char32_t ch : CodePoints(title)) AppendUtf8(title_, ShownChar(ch));
  title_ += "\x07";
  if (suspended_) return;
  std::string bytes;
  if (!titleSaved_) bytes += kSaveTitle;
  titleSaved_ = true;
  out_.Write(bytes + title_);
}

void TerminalConsole::SetCursorVisible(bool visible) {
  cursorHidden_ = !visible;
  if (!suspended_) out_.Write(visible ? "\x1b[?25h" : "\x1b[?25l");
}

void TerminalConsole::Bell() {
  if (!suspended_) out_.Write("\a");
}

std::string TerminalConsole::Sgr(Attribute attribute) const {
  // Grey and white are the terminal's own foreground (white in bold), so they read on light
  // and dark backgrounds alike. Attribute bits are blue 1, green 2, red 4; SGR colour numbers
  // are red 1, green 2, blue 4.
  const bool bold = attribute == 15;
  if (!colours_ || (attribute & 7) == 7) return bold ? "\x1b[0;1m" : "\x1b[0m";
  const int index =
      ((attribute & 4) ? 1 : 0) | ((attribute & 2) ? 2 : 0) | ((attribute & 1) ? 4 : 0);
  return "\x1b[0;" + std::to_string(((attribute & 8) ? 90 : 30) + index) + "m";
}

std::string TerminalConsole::EncodeCells(const std::vector<ShownCell>& shown, size_t from,
                                         size_t to, bool eraseRest) const {
  std::string line;
  int current = -1;
  for (size_t i = from; i < to; ++i) {
    const ShownCell& cell = shown[i];
    if (!cell.blank && cell.attribute != current) {
      current = cell.attribute;
      line += Sgr(cell.attribute);
    }
    line += cell.text;
  }
  if (current != -1) line += "\x1b[m";
  if (eraseRest) line += "\x1b[K";
  return line;
}

std::vector<std::string> TerminalConsole::RowLines(std::span<const ScreenCell> cells) const {
  std::vector<ShownCell> shown;
  ShowRow(cells, ShowMode::Terminal, shown);
  while (!shown.empty() && shown.back().blank) shown.pop_back();
  std::vector<std::string> lines;
  const auto width = static_cast<size_t>(termWidth_);
  size_t from = 0;
  do {
    size_t to = std::min(from + width, shown.size());
    // The right half of a two-column cluster stays with its left half.
    if (to < shown.size() && to > from + 1 && shown[to].text.empty()) --to;
    // A full line must not erase its own last column.
    lines.push_back(EncodeCells(shown, from, to, to - from < width));
    from = to;
  } while (from < shown.size());
  return lines;
}

std::string TerminalConsole::SettledForm(const std::vector<std::string>& lines,
                                         std::span<const ScreenCell> cells) const {
  if (lines.size() == 1) return lines[0];
  // The terminal wraps the row itself, so it knows the lines are one and can join them again.
  std::vector<ShownCell> shown;
  ShowRow(cells, ShowMode::Terminal, shown);
  while (!shown.empty() && shown.back().blank) shown.pop_back();
  return std::string(kAutowrapOn) + EncodeCells(shown, 0, shown.size(), false) + kAutowrapOff;
}

void TerminalConsole::MoveToLine(std::string& out, int32_t line) {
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
    out += kAutowrapOff;
    autowrapOff_ = true;
  }
}

void TerminalConsole::SetTerminalSize(int32_t width, int32_t height) {
  termWidth_ = std::max<int32_t>(width, 1);
  termHeight_ = std::max<int32_t>(height, 1);
  buffer_.SetWidth(width);
  redrawAll_ = true;
}

void TerminalConsole::Present() {
  if (suspended_) return;
  const int32_t settle = std::max(settleRow_, printed_);
  const int32_t liveEnd = std::max(buffer_.EndRow(), settle);

  // The settled rows to print, each as its lines.
  std::vector<std::vector<std::string>> settled;
  settled.reserve(static_cast<size_t>(settle - printed_));
  for (int32_t row = printed_; row < settle; ++row) settled.push_back(RowLines(buffer_.Row(row)));
  // The live region's last screenful of lines.
  std::vector<std::string> window;
  for (int32_t row = liveEnd - 1; row >= settle; --row) {
    std::vector<std::string> lines = RowLines(buffer_.Row(row));
    window.insert(window.begin(), lines.begin(), lines.end());
    if (static_cast<int32_t>(window.size()) >= termHeight_) break;
  }
  if (static_cast<int32_t>(window.size()) > termHeight_) {
    window.erase(window.begin(), window.end() - termHeight_);
  }
  const auto onScreen = static_cast<int32_t>(shown_.size());

  std::string out;
  // Settled rows on one line each, as they are on screen already, change at most that line;
  // from the first row that takes more lines (or after a resize) everything is drawn anew.
  int32_t line = 0;
  size_t first = 0;
  if (!redrawAll_) {
    for (; first < settled.size() && settled[first].size() == 1; ++first, ++line) {
      if (line < onScreen && settled[first][0] == shown_[static_cast<size_t>(line)]) continue;
      EnsureDrawingMode(out);
      MoveToLine(out, line);
      out += settled[first][0];
    }
  }
  if (redrawAll_ || first < settled.size()) {
    EnsureDrawingMode(out);
    MoveToLine(out, line);
    out += "\x1b[J";
    for (size_t i = first; i < settled.size(); ++i) {
      out += SettledForm(settled[i], buffer_.Row(printed_ + static_cast<int32_t>(i)));
      out += "\r\n";
    }
    // The cursor is now at the start of the first window line, whatever the terminal made of
    // the settled text.
    cursorLine_ = line = 0;
    for (size_t i = 0; i < window.size(); ++i) {
      if (i > 0) out += "\r\n";
      out += window[i];
    }
    cursorLine_ = window.empty() ? 0 : static_cast<int32_t>(window.size()) - 1;
  } else {
    for (size_t i = 0; i < window.size(); ++i, ++line) {
      if (line < onScreen && window[i] == shown_[static_cast<size_t>(line)]) continue;
      EnsureDrawingMode(out);
      MoveToLine(out, line);
      out += window[i];
    }
    if (onScreen > line) {
      // The live region shrank: clear what is left of it below.
      EnsureDrawingMode(out);
      MoveToLine(out, line);
      out += "\x1b[J";
    }
    // Rest at the first window line.
    line = static_cast<int32_t>(settled.size());
  }
  // Rest at the start of the live region's first line.
  if (!out.empty() || line != cursorLine_) {
    EnsureDrawingMode(out);
    MoveToLine(out, line);
  }

  shown_ = std::move(window);
  cursorLine_ = 0;
  redrawAll_ = false;
  printed_ = settle;
  buffer_.DropRowsAbove(settle);
  if (!out.empty()) out_.Write(out);
}

void TerminalConsole::Finish() {
  Settle(ContentEnd(std::max(printed_, settleRow_)));
  Present();
  if (suspended_) return;
  std::string out;
  if (autowrapOff_) out += kAutowrapOn;
  if (cursorHidden_) out += "\x1b[?25h";
  if (titleSaved_) out += kRestoreTitle;
  autowrapOff_ = false;
  cursorHidden_ = false;
  titleSaved_ = false;
  if (!out.empty()) out_.Write(out);
}

void TerminalConsole::Suspend() {
  if (suspended_) return;
  // The cursor rests at the live region's first line: erase from there.
  std::string out = "\r\x1b[J\x1b[m";
  if (autowrapOff_) out += kAutowrapOn;
  if (cursorHidden_) out += "\x1b[?25h";
  if (titleSaved_) out += kRestoreTitle;
  autowrapOff_ = false;
  titleSaved_ = false;
  shown_.clear();
  cursorLine_ = 0;
  suspended_ = true;
  out_.Write(out);
}

void TerminalConsole::Resume() {
  // Whoever had the terminal meanwhile may have changed any mode: set them all again.
  std::string out;
  if (cursorHidden_) out += "\x1b[?25l";
  if (!title_.empty()) {
    if (!titleSaved_) out += kSaveTitle;
    titleSaved_ = true;
    out += title_;
  }
  autowrapOff_ = false;
  suspended_ = false;
  redrawAll_ = true;
  if (!out.empty()) out_.Write(out);
}

std::string TerminalConsole::AbandonBytes() const {
  if (suspended_) return {};
  std::string out = "\r";
  out.append(shown_.size(), '\n');
  out += "\x1b[m";
  out += kAutowrapOn;
  out += "\x1b[?25h";
  if (titleSaved_) out += kRestoreTitle;
  return out;
}

void TerminalConsole::PrintAboveLive(const ScreenBuffer& block) {
  Present();
  std::string out;
  EnsureDrawingMode(out);
  MoveToLine(out, 0);
  out += "\x1b[J";
  int32_t end = block.EndRow();
  while (end > block.FirstRow() && block.Row(end - 1).empty()) --end;
  for (int32_t row = block.FirstRow(); row < end; ++row) {
    for (const std::string& line : RowLines(block.Row(row))) {
      out += line;
      out += "\r\n";
    }
  }
  shown_.clear();
  cursorLine_ = 0;
  out_.Write(out);
  Present();
}
