#pragma once
// The one printf-style formatter of the program, over UTF-16 patterns.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

class SharedString;

/// One argument of a formatted text. Directives: %s wide text, %S narrow text (decoded
/// losslessly from UTF-8), %i %d %u integers, %c a character, %02x, % 4i, %%.
/// A directive whose argument is missing or of another kind never reads out of bounds:
/// it is written as the best fitting text (an integer for %s is shown as digits, a missing
/// argument as nothing).
class FormatArg {
 public:
  enum class Kind { Wide, Narrow, Signed, Unsigned, Char };
  FormatArg(const char16_t* text);
  FormatArg(std::u16string_view text);
  FormatArg(const std::u16string& text);
  FormatArg(const SharedString& text);
  FormatArg(const char* text);
  FormatArg(std::string_view text);
  FormatArg(const std::string& text);
  FormatArg(char16_t ch);
  FormatArg(int value);
  FormatArg(long value);
  FormatArg(long long value);
  FormatArg(unsigned value);
  FormatArg(unsigned long value);
  FormatArg(unsigned long long value);

  Kind kind;
  std::u16string_view wide;
  std::string_view narrow;
  int64_t sint = 0;
  uint64_t uint = 0;
  char16_t ch = 0;
};

/// Formats pattern with args into a new text.
std::u16string FormatList(std::u16string_view pattern, std::initializer_list<FormatArg> args);

template <class... Args>
std::u16string FormatText(std::u16string_view pattern, const Args&... args) {
  return FormatList(pattern, {FormatArg(args)...});
}
