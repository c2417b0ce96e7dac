#include "console/ConsoleText.h"

#include <algorithm>

#include "console/Graphemes.h"
#include "platform/CodePoint.h"
#include "platform/Utf.h"

std::u16string DisplaySafeText(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& unit : out) {
    if (IsControlChar(unit)) unit = u'?';
  }
  return out;
}

int32_t TextCells(std::u16string_view text) {
  int32_t cells = 0;
  for (size_t i = 0; i < text.size();) {
    const Grapheme g = GraphemeAt(text, i);
    cells += g.columns == 2 ? 2 : (g.columns == 1 || cells == 0 ? 1 : 0);
    i += g.units;
  }
  return cells;
}

void ShowRow(std::span<const ScreenCell> cells, ShowMode mode, std::vector<ShownCell>& out) {
  const size_t n = cells.size();
  out.assign(n, ShownCell{});
  for (size_t i = 0; i < n; ++i) {
    const ScreenCell& cell = cells[i];
    const Attribute attribute = cell.attribute & 0x0F;
    ShownCell& shown = out[i];
    shown.attribute = attribute;
    if (cell.wideTail) continue;  // an orphan right half: its head was overwritten
    const bool wide = cell.columns == 2;
    if (wide && (i + 1 >= n || !cells[i + 1].wideTail)) continue;  // lost its right half
    if (wide) out[i + 1].attribute = attribute;
    // Black on black shows nothing, whatever the text (the banner dot at first).
    if (attribute == 0 || (cell.ch == U' ' && !cell.cluster)) {
      if (wide) ++i;
      continue;
    }
    shown.text.clear();
    shown.blank = false;
    if (!cell.cluster && cell.ch > 0x20 && cell.ch < 0x7F) {  // the common case
      shown.text.push_back(static_cast<char>(cell.ch));
      continue;
    }
    // A mark with nothing to join: a terminal gets a space to draw it on.
    if (mode == ShowMode::Terminal && cell.columns == 0) shown.text.push_back(' ');
    if (cell.cluster) {
      for (const char32_t ch : CodePoints(*cell.cluster)) AppendUtf8(shown.text, ShownChar(ch));
    } else {
      AppendUtf8(shown.text, ShownChar(cell.ch));
    }
    if (wide) {
      ShownCell& next = out[++i];
      next.text.clear();
      next.blank = false;
    }
  }
}
