#pragma once
// Lossless conversion between file-system bytes and the program's UTF-16 text.
#include <string>
#include <string_view>

/// Decodes bytes as UTF-8 into UTF-16. Every byte that is not part of a valid UTF-8 sequence
/// becomes the lone surrogate U+DC80..U+DCFF ("surrogate escape"), so EncodeBytes restores it.
std::u16string DecodeBytes(std::string_view bytes);

/// Encodes UTF-16 text back into bytes: the exact inverse of DecodeBytes. Escaped surrogates
/// become their original byte; any other lone surrogate is written in its 3-byte form.
std::string EncodeBytes(std::u16string_view text);

/// True for U+DC80..U+DCFF, the units that stand for undecodable bytes.
inline bool IsEscapedByte(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

/// Appends the UTF-8 form of a character to anything with push_back(char); a lone surrogate
/// gets its 3-byte form, which only EncodeBytes relies on.
template <class Out>
void AppendUtf8(Out& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}
