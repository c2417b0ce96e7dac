#pragma once
// How the cells of the screen buffer become text. Every byte that leaves the console layer is
// made here, of characters as ShownChar shows them, so outside text (file names) can never
// reach a terminal as a control character or an undecodable sequence.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/ScreenBuffer.h"
#include "platform/ShownText.h"

/// Outside text (a file name, a folder) made safe for Console::Write: every control character,
/// including newline, tab and backspace, becomes '?', so a name can neither move the cursor
/// nor break the line layout. Other characters are kept; the console shows the rest safely.
std::u16string DisplaySafeText(std::u16string_view text);

/// Columns `text` takes when written to a screen buffer from column 0 of a wide enough row: a
/// two-column cluster counts 2, every other cluster 1 (a mark that starts the text takes a cell).
int32_t TextCells(std::u16string_view text);

/// For whom a row is shown.
enum class ShowMode {
  Terminal,  ///< every cell is exactly one terminal column
  Text,      ///< the clusters' own text, nothing added (plain output)
};

/// One buffer cell as shown.
struct ShownCell {
  std::string text = " ";   // empty when the cluster to its left covers this cell
  Attribute attribute = 0;  // colour (intensity and the three colour bits)
  bool blank = true;        // shows nothing: a space, or text in attribute 0 (black on black)
};

/// The cells of a row as shown, one entry per cell. In Terminal mode each entry takes exactly
/// one terminal column (a two-column cluster and the cell it covers take two together), so what
/// the terminal shows stays in step with the buffer whatever the text: a mark with nothing to
/// join is drawn on a space. Controls show as '?', lone surrogates as U+FFFD, invisible format
/// characters as '?' in both modes.
void ShowRow(std::span<const ScreenCell> cells, ShowMode mode, std::vector<ShownCell>& out);
