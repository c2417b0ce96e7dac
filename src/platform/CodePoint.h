#pragma once
// The characters of UTF-16 text: a surrogate pair is one character, every other unit (a lone
// surrogate too) is a character of its own. The one place where surrogate pairs are joined.
#include <cstddef>
#include <string_view>

inline constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
inline constexpr bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

/// True when the two units, in this order, are one character.
inline constexpr bool IsSurrogatePair(char16_t high, char16_t low) {
  return IsHighSurrogate(high) && IsLowSurrogate(low);
}

/// The character of a surrogate pair (IsSurrogatePair(high, low) holds).
inline constexpr char32_t JoinSurrogates(char16_t high, char16_t low) {
  return 0x10000 + ((char32_t{high} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
}

/// One character and the units it takes: 2 for a surrogate pair, else 1.
struct CodePoint {
  char32_t value;
  size_t units;
};

/// The character that starts at text[i]; i must be below text.size().
inline constexpr CodePoint CodePointAt(std::u16string_view text, size_t i) {
  if (i + 1 < text.size() && IsSurrogatePair(text[i], text[i + 1])) {
    return {JoinSurrogates(text[i], text[i + 1]), 2};
  }
  return {text[i], 1};
}

/// The characters of a text for a range-for: `for (char32_t ch : CodePoints(text))`.
class CodePoints {
 public:
  explicit constexpr CodePoints(std::u16string_view text) : text_(text) {}

  class iterator {
   public:
    constexpr iterator(std::u16string_view text, size_t at) : text_(text), at_(at) {}
    constexpr char32_t operator*() const { return CodePointAt(text_, at_).value; }
    constexpr iterator& operator++() {
      at_ += CodePointAt(text_, at_).units;
      return *this;
    }
    constexpr bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    std::u16string_view text_;
    size_t at_;
  };

  constexpr iterator begin() const { return {text_, 0}; }
  constexpr iterator end() const { return {text_, text_.size()}; }

 private:
  std::u16string_view text_;
};
