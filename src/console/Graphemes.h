#pragma once
// Grapheme clusters of UTF-16 text, as people read it: a base character with its combining
// marks, variation selectors, joined emoji sequences and flag pairs is one unit that takes 0, 1
// or 2 terminal columns. Besides IsHiddenFormat, the only place that asks the Unicode library.
#include <cstddef>
#include <string_view>

/// One cluster: the UTF-16 units it spans and the columns a terminal gives it.
struct Grapheme {
  size_t units;
  int columns;  ///< 0 (a mark with nothing to join), 1 or 2
};

/// The cluster that starts at text[at] (at < text.size()). Controls and lone surrogates always
/// stand alone and take one column (they are shown as '?' and U+FFFD); so does an invisible
/// format character (shown as '?').
Grapheme GraphemeAt(std::u16string_view text, size_t at);
