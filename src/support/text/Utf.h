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
