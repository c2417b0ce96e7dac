#pragma once
// The program's UTF-16 text as the Windows calls take it: wchar_t is a UTF-16 unit here too, so
// text crosses unchanged, lone surrogates included.
#include <string>
#include <string_view>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t holds UTF-16 units");

inline std::wstring WideOf(std::u16string_view text) {
  return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

inline std::u16string TextOf(std::wstring_view wide) {
  return std::u16string(reinterpret_cast<const char16_t*>(wide.data()), wide.size());
}
