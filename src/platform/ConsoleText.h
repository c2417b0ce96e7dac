#pragma once
// How characters of the screen buffer become terminal columns. Every byte that leaves the
// console layer is made here, so outside text (file names) can never reach a terminal as a
// control character or an undecodable sequence.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ScreenBuffer.h"

/// True for C0 controls, DEL and C1 controls: never sent to a terminal or a log.
inline bool IsControlChar(char32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F); }

/// Columns a character takes on a terminal: 2 for East Asian wide and emoji, 0 for combining
/// marks and variation selectors, 1 otherwise. Controls, surrogates and invisible format
/// characters (bidirectional overrides, zero-width space) are not shown and count as 1
/// because they are drawn as a replacement character.
int CharColumns(char32_t ch);

/// The character a terminal is sent for `ch`: '?' for controls and for invisible format and
/// bidirectional characters, U+FFFD for surrogates and noncharacters, else `ch` itself.
char32_t ShownChar(char32_t ch);

/// Outside text (a file name, a folder) made safe for Console::Write: every control character,
/// including newline, tab and backspace, becomes '?', so a name can neither move the cursor
/// nor break the line layout. Other characters are kept; the console shows the rest safely.
std::u16string DisplaySafeText(std::u16string_view text);

/// The UTF-8 bytes one cell shows: at most a 4-byte character and a padding space.
class CellText {
 public:
  CellText() = default;
  explicit CellText(char ch) { push_back(ch); }
  void clear() { size_ = 0; }
  void push_back(char ch) {
    if (size_ < sizeof bytes_) bytes_[size_++] = ch;
  }
  bool empty() const { return size_ == 0; }
  operator std::string_view() const { return {bytes_, size_}; }

 private:
  char bytes_[7] = {};
  uint8_t size_ = 0;
};

/// One buffer cell as a terminal shows it.
struct ShownCell {
  CellText text{' '};       // empty when the character to its left covers this cell
  Attribute attribute = 0;  // colour (intensity and the three colour bits)
  bool blank = true;        // shows nothing: a space, or text in attribute 0 (black on black)
};

/// The first `columns` cells of a row as shown, one entry per cell, each taking exactly one
/// terminal column (a wide character and the cell it covers take two together), so what the
/// terminal shows stays in step with the buffer whatever the text. Controls show as '?',
/// lone surrogates as U+FFFD, combining marks join the character before them and pad their
/// own cell with a space.
void ShowRow(std::span<const ScreenCell> cells, int32_t columns, std::vector<ShownCell>& out);
