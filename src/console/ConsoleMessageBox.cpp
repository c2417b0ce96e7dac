/*
 * Lays out a framed message box in a screen buffer of its own and prints it above the terminal's
 * live region. Layout wraps the text first, as the widest resulting line sets the box width, and
 * then draws frame, title, text and button at fixed offsets from the edges.
 */
#include "console/ConsoleMessageBox.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/ConsoleText.h"
#include "console/Graphemes.h"
#include "platform/CodePoint.h"

namespace {

constexpr Attribute kFrame = 14;  // yellow
constexpr Attribute kTitle = 15;  // bright white
constexpr Attribute kText = 7;    // grey
constexpr char16_t kOk[] = u"[ OK ]";

int32_t Cells(std::u16string_view s) { return TextCells(s); }

// Text lines (tabs as spaces, other controls as '?') cut to at most `width` cells each.
std::vector<std::u16string> WrapText(std::u16string_view text, int32_t width) {
  // Starting with one line means the result is never empty, so an empty text gives one blank row
  // and front() is valid for the title.
  std::vector<std::u16string> lines(1);
  int32_t cells = 0;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == u'\n') {
      lines.emplace_back();
      cells = 0;
      ++i;
      continue;
    }
    const Grapheme g = GraphemeAt(text, i);
    // Same counting as TextCells, so the measured width of a line agrees with the wrapping: a
    // joining mark costs nothing except at the start of a line.
    const int32_t need = g.columns == 2 ? 2 : (g.columns == 1 || cells == 0 ? 1 : 0);
    // A cluster is never split: with width 12 and 11 cells used, a two-column character moves to
    // the next line.
    if (cells + need > width) {
      lines.emplace_back();
      cells = 0;
    }
    std::u16string piece(text.substr(i, g.units));
    i += g.units;
    if (piece == u"\t") piece.assign(1, u' ');
    lines.back() += DisplaySafeText(piece);
    cells += need;
  }
  return lines;
}

void WriteAt(ScreenBuffer& box, int32_t column, int32_t row, std::u16string_view text,
             Attribute attribute) {
  box.SetCursor({column, row});
  box.SetAttribute(attribute);
  box.Write(text);
}

}  // namespace

ScreenBuffer ConsoleMessageBox::Layout(std::u16string_view title, std::u16string_view text,
                                       int32_t width) {
  // The minimum keeps room for the frame and button and leaves 12 columns for text.
  width = std::max<int32_t>(width, 16);
  // Newlines become '?' here, so the title stays on one line.
  const std::u16string safeTitle = DisplaySafeText(title);
  const int32_t inner = width - 4;
  std::vector<std::u16string> lines = WrapText(text, inner);
  int32_t widest = std::max<int32_t>(Cells(safeTitle) + 2, Cells(kOk));
  for (const auto& line : lines) widest = std::max(widest, Cells(line));
  // Two columns go to each side, border and space. Title "Error" (5 + 2) and text "No files" (8)
  // give widest 8 and a box of 12.
  const int32_t boxWidth = std::min(width, widest + 4);

  ScreenBuffer box(boxWidth);
  // Row 0 is the top border, the text follows, then the button row and this bottom border: one
  // text line gives last = 3.
  const auto last = static_cast<int32_t>(lines.size()) + 2;
  const std::u16string rule(static_cast<size_t>(boxWidth - 2), u'-');
  WriteAt(box, 0, 0, u"+" + rule + u"+", kFrame);
  WriteAt(box, 2, 0, u" ", kFrame);
  // A title too long for the frame is cut: WrapText keeps whole characters.
  WriteAt(box, 3, 0, WrapText(safeTitle, boxWidth - 6).front(), kTitle);
  // The cap keeps this space inside the frame when the title was cut, with one dash left before
  // the corner.
  WriteAt(box, 3 + std::min(Cells(safeTitle), boxWidth - 6), 0, u" ", kFrame);
  for (int32_t row = 1; row < last; ++row) {
    WriteAt(box, 0, row, u"|", kFrame);
    WriteAt(box, boxWidth - 1, row, u"|", kFrame);
    if (row - 1 < static_cast<int32_t>(lines.size())) {
      WriteAt(box, 2, row, lines[static_cast<size_t>(row - 1)], kText);
    }
  }
  WriteAt(box, boxWidth - 2 - Cells(kOk), last - 1, kOk, kTitle);
  WriteAt(box, 0, last, u"+" + rule + u"+", kFrame);
  return box;
}

void ConsoleMessageBox::Show(std::u16string_view title, std::u16string_view text, BoxIcon) {
  console_.PrintAboveLive(Layout(title, text, console_.Width()));
  // Calling an empty std::function would throw, so a box without a wait just returns.
  if (waitForKey_) waitForKey_();
}
