#include "console/Graphemes.h"

#include <utf8proc.h>

#include <algorithm>

#include "platform/CodePoint.h"
#include "platform/ShownText.h"

namespace {

constexpr char32_t kEmojiPresentation = 0xFE0F;

bool IsControlUnit(char32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F); }

// Characters that never join a cluster: they are drawn as a replacement of their own.
bool StandsAlone(char32_t ch) {
  return IsControlUnit(ch) || IsSurrogate(ch) || (ch & 0xFFFE) == 0xFFFE || IsHiddenFormat(ch);
}

bool IsRegionalIndicator(char32_t ch) { return ch >= 0x1F1E6 && ch <= 0x1F1FF; }

}  // namespace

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
