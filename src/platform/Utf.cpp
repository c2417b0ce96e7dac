/*
 * Converts in both directions one sequence at a time. DecodeBytes accepts only what
 * ValidSequenceLength approves, and everything it refuses is escaped byte by byte; this strictness
 * keeps the round trip exact, because EncodeBytes has just one spelling for each character.
 */
#include "platform/Utf.h"

#include "platform/CodePoint.h"

namespace {

// Length of the valid UTF-8 sequence starting at bytes[i], or 0 when it is not one.
size_t ValidSequenceLength(std::string_view bytes, size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  size_t len;
  char32_t min;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  // C0 and C1 could only begin overlong forms, and bytes from F5 up would pass U+10FFFF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    min = 0x10000;
  } else
    return 0;
  if (i + len > bytes.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(bytes[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
  if (cp < min || cp > 0x10FFFF || IsSurrogate(cp)) return 0;
  return len;
}

}  // namespace

std::u16string DecodeBytes(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const size_t len = ValidSequenceLength(bytes, i, cp);
    if (len == 0) {
      // Only bytes from 0x80 up get here; a stray E9 becomes U+DCE9. Moving on by one byte lets a
      // valid sequence right after it still be found.
      out.push_back(static_cast<char16_t>(0xDC00 | static_cast<unsigned char>(bytes[i])));
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 | (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string EncodeBytes(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const CodePoint cp = CodePointAt(text, i);
    i += cp.units;
    if (cp.units == 1 && IsEscapedByte(static_cast<char16_t>(cp.value))) {
      out.push_back(static_cast<char>(cp.value & 0xFF));
    } else {
      AppendUtf8(out, cp.value);
    }
  }
  return out;
}
