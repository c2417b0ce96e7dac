#include "platform/ShownText.h"

#include <utf8proc.h>

#include "platform/CodePoint.h"
#include "platform/Utf.h"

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

char32_t ShownChar(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return ch;
  if (IsControlChar(ch)) return U'?';
  if (IsSurrogate(ch) || ch > 0x10FFFF || (ch & 0xFFFE) == 0xFFFE) return 0xFFFD;
  if (IsHiddenFormat(ch)) return U'?';
  return ch;
}

std::string ShownBytes(std::u16string_view text) {
  std::string out;
  for (const char32_t ch : CodePoints(text)) {
    if (ch == U'\n')
      out.push_back('\n');
    else
      AppendUtf8(out, ShownChar(ch));
  }
  return out;
}
