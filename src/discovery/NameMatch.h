#pragma once
// Name comparison and wildcard matching that fold only A-Z to a-z and compare every other
// 16-bit unit as it is, so no locale can change an order or a match.
#include <string_view>

/// The unit with A-Z turned into a-z; every other unit unchanged.
inline char16_t FoldAsciiCase(char16_t unit) {
  return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}

/// Negative, zero or positive as a sorts before, with or after b: unit by unit after folding,
/// as unsigned numbers; a text that ends first sorts first.
int CompareFolded(std::u16string_view a, std::u16string_view b);

/// The order of names and paths in the file list: CompareFolded, and texts equal after folding
/// ("Alb", "alb") by their units as they are, so that every order is fixed.
int CompareNames(std::u16string_view a, std::u16string_view b);

/// True when a and b are equal after folding.
bool EqualsFolded(std::u16string_view a, std::u16string_view b);

/// Shell-style match of a whole name: "*" stands for any run of units (also none), "?" for
/// exactly one unit, every other unit for itself after folding.
bool MatchesPattern(std::u16string_view name, std::u16string_view pattern);
