/*
 * Turns rows of UTF-16 screen cells into the UTF-8 text and attribute of each terminal column.
 * ShowRow walks a row once: printable ASCII is copied straight away, anything else goes through
 * ShownChar, which replaces what must not be sent, and then CharColumns, whose width decides how
 * the cells are filled. Both search the sorted range tables, and no state is kept between calls.
 * DisplaySafeText serves an earlier step, text on its way to Console::Write, and replaces control
 * characters alone.
 */
#include "platform/ConsoleText.h"

#include <algorithm>
#include <iterator>

#include "platform/CodePoint.h"
#include "platform/Utf.h"

namespace {

// Both ends belong to the range.
struct Range {
  char32_t first, last;
};

// The ranges must be sorted and must not overlap. The search finds the first range that starts
// after ch, so only the one before it can hold ch: for 0x0488 in kZeroWidth it stops at 0x0591,
// and 0x0483 to 0x0489 before it matches. At the beginning there is no range before it, hence the
// first test.
template <size_t N>
bool InRanges(const Range (&ranges)[N], char32_t ch) {
  const Range* it = std::upper_bound(std::begin(ranges), std::end(ranges), ch,
                                     [](char32_t c, const Range& r) { return c < r.first; });
  return it != std::begin(ranges) && ch <= (it - 1)->last;
}

// Combining marks and selectors that terminals draw into the previous column. Not complete:
// a mark missing here only shifts the rest of its own row, because autowrap is off.
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x05BF, 0x05BF},
    {0x05C1, 0x05C2},   {0x05C4, 0x05C5},   {0x05C7, 0x05C7},   {0x0610, 0x061A},
    {0x064B, 0x065F},   {0x0670, 0x0670},   {0x06D6, 0x06DC},   {0x06DF, 0x06E4},
    {0x06E7, 0x06E8},   {0x06EA, 0x06ED},   {0x0900, 0x0902},   {0x093A, 0x093A},
    {0x093C, 0x093C},   {0x0941, 0x0948},   {0x094D, 0x094D},   {0x0E31, 0x0E31},
    {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},
    {0x200C, 0x200D},   {0x20D0, 0x20FF},   {0x302A, 0x302D},   {0x3099, 0x309A},
    {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},   {0x1D165, 0x1D169}, {0x1D16D, 0x1D172},
    {0x1D17B, 0x1D182}, {0x1D185, 0x1D18B}, {0x1D1AA, 0x1D1AD}, {0xE0100, 0xE01EF},
};

// East Asian wide and fullwidth characters and emoji shown two columns wide.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F202}, {0x1F210, 0x1F23B},
    {0x1F240, 0x1F248}, {0x1F250, 0x1F251}, {0x1F260, 0x1F265}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Invisible characters that could hide or reorder text (bidirectional overrides and
// isolates, zero-width space, line separators that some terminals treat as newlines).
constexpr Range kHidden[] = {
    {0x061C, 0x061C}, {0x180E, 0x180E}, {0x200B, 0x200B}, {0x200E, 0x200F}, {0x2028, 0x202E},
    {0x2060, 0x2064}, {0x2066, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xE0000, 0xE007F},
};

}  // namespace

char32_t ShownChar(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return ch;
  if (IsControlChar(ch)) return U'?';
  // The mask finds the last two code points of every plane: 0x1FFFF & 0xFFFE is 0xFFFE.
  if (IsSurrogate(ch) || ch > 0x10FFFF || (ch & 0xFFFE) == 0xFFFE) return 0xFFFD;
  if (InRanges(kHidden, ch)) return U'?';
  return ch;
}

int CharColumns(char32_t ch) {
  // Neither width table starts below U+0300, and a replaced character is as wide as its
  // replacement, one column.
  if (ch < 0x300 || ShownChar(ch) != ch) return 1;
  // This test must come before the wide one: U+302A to U+302D and U+3099 to U+309A lie in both
  // tables and have to count as 0.
  if (InRanges(kZeroWidth, ch)) return 0;
  if (InRanges(kWide, ch)) return 2;
  return 1;
}

std::u16string DisplaySafeText(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& unit : out) {
    if (IsControlChar(unit)) unit = u'?';
  }
  return out;
}

void ShowRow(std::span<const ScreenCell> cells, int32_t columns, std::vector<ShownCell>& out) {
  // A negative width counts as 0; cast directly it would become a huge size and let the whole row
  // through.
  const size_t n = std::min(cells.size(), static_cast<size_t>(std::max(columns, 0)));
  // Each entry starts as a blank space in attribute 0, so a branch that continues early still
  // leaves one column filled.
  out.assign(n, ShownCell{});
  for (size_t i = 0; i < n; ++i) {
    const ScreenCell& cell = cells[i];
    const Attribute attribute = cell.attribute & 0x0F;
    ShownCell& shown = out[i];
    shown.attribute = attribute;
    if (cell.wideTail) continue;  // an orphan right half: its head was overwritten
    const char16_t unit = cell.ch;
    if (unit > 0x20 && unit < 0x7F) {  // the common case: printable ASCII
      if (attribute != 0) {
        shown.text = CellText(static_cast<char>(unit));
        shown.blank = false;
      }
      continue;
    }
    const bool hasNext = i + 1 < n;
    char32_t cp = unit;
    bool pair = false;
    // A high surrogate in the last shown column finds no partner here, even if the buffer has one
    // further on, and ends up as U+FFFD.
    if (hasNext && !cells[i + 1].wideTail && IsSurrogatePair(unit, cells[i + 1].ch)) {
      cp = JoinSurrogates(unit, cells[i + 1].ch);
      pair = true;
    }
    const char32_t ch = ShownChar(cp);
    const int cols = CharColumns(ch);
    if (attribute == 0) {
      // Black on black: nothing visible, whatever the character (the banner dot at first).
      if (pair) out[++i].attribute = 0;
      continue;
    }
    if (pair) {
      // The pair owns two cells; a character narrower than that is padded with a space.
      shown.text.clear();
      // U+E0100, for one, has no width and would leave this cell's column empty, so '?' stands in
      // for it.
      AppendUtf8(shown.text, cols == 0 ? U'?' : ch);
      shown.blank = false;
      ShownCell& next = out[++i];
      next.attribute = attribute;
      // With two columns the character covers this cell, whose text must then be empty; otherwise
      // the default space stays and fills the second column.
      next.blank = cols != 2;
      if (cols == 2) next.text.clear();
      continue;
    }
    if (cols == 2) {
      // Sending it anyway would take a column that belongs to the next cell and push the rest of
      // the row to the right.
      if (!hasNext || !cells[i + 1].wideTail) continue;  // lost its right half: blank
      shown.text.clear();
      AppendUtf8(shown.text, ch);
      shown.blank = false;
      ShownCell& next = out[++i];
      next.attribute = attribute;
      next.blank = false;
      next.text.clear();
      continue;
    }
    if (cols == 0) {
      shown.text.clear();
      // In the first column there is no character to join. Elsewhere the mark's bytes follow those
      // of the cell before: 'e' and then U+0301 give an accented e and a space, two columns for
      // two cells.
      if (i == 0) {
        shown.text.push_back('?');
      } else {
        AppendUtf8(shown.text, ch);
        shown.text.push_back(' ');
      }
      shown.blank = false;
      continue;
    }
    if (ch == U' ') continue;
    shown.text.clear();
    AppendUtf8(shown.text, ch);
    shown.blank = false;
  }
}
