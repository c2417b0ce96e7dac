#include "platform/Graphemes.h"

#include <utf8proc.h>

#include <algorithm>

#include "platform/CodePoint.h"

namespace {

constexpr char32_t kEmojiPresentation = 0xFE0F;

bool IsControlUnit(char32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F); }

// Characters that never join a cluster: they are drawn as a replacement of their own.
bool StandsAlone(char32_t ch) {
  return IsControlUnit(ch) || IsSurrogate(ch) || (ch & 0xFFFE) == 0xFFFE || IsHiddenFormat(ch);
}

bool IsRegionalIndicator(char32_t ch) { return ch >= 0x1F1E6 && ch <= 0x1F1FF; }

}  // namespace

bool IsHiddenFormat(char32_t ch) {
  if (ch < 0x80 || ch > 0x10FFFF || IsSurrogate(ch)) return false;
  const auto c = static_cast<utf8proc_int32_t>(ch);
  const utf8proc_category_t category = utf8proc_category(c);
  if (category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP) return true;
  if (category != UTF8PROC_CATEGORY_CF) return false;
  // Format characters that join clusters (ZWJ, ZWNJ, emoji tags, prepended number signs) stay;
  // those that stand alone are the invisible ones. The soft hyphen is shown by terminals.
  return utf8proc_get_property(c)->boundclass == UTF8PROC_BOUNDCLASS_CONTROL && ch != 0xAD;
}

Grapheme GraphemeAt(std::u16string_view text, size_t at) {
  const CodePoint first = CodePointAt(text, at);
  if (StandsAlone(first.value)) return {first.units, 1};
  utf8proc_int32_t state = 0;
  char32_t previous = first.value;
  int columns = utf8proc_charwidth(static_cast<utf8proc_int32_t>(first.value));
  bool emojiStyle = false;
  int indicators = IsRegionalIndicator(first.value) ? 1 : 0;
  size_t end = at + first.units;
  while (end < text.size()) {
    const CodePoint next = CodePointAt(text, end);
    if (StandsAlone(next.value)) break;
    if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                         static_cast<utf8proc_int32_t>(next.value), &state)) {
      break;
    }
    columns = std::max(columns, utf8proc_charwidth(static_cast<utf8proc_int32_t>(next.value)));
    if (next.value == kEmojiPresentation) emojiStyle = true;
    if (IsRegionalIndicator(next.value)) ++indicators;
    previous = next.value;
    end += next.units;
  }
  // An emoji asked for in its picture form, and a flag (two regional indicators), are two
  // columns wide wherever terminals draw them as pictures.
  if (columns == 1 && (emojiStyle || indicators == 2)) columns = 2;
  return {end - at, std::clamp(columns, 0, 2)};
}
