/*
 * Runs tables of names through the wildcard matcher MatchesPattern, and pairs of texts through
 * CompareFolded and EqualsFolded. Matching and comparing share one rule: A to Z equal a to z, and
 * every other UTF-16 unit stands for itself. The results therefore do not depend on a locale.
 */
#include "discovery/NameMatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A star may take nothing, so ".wv" matches "*.wv", while a question mark needs exactly one unit,
// so "ac" fails "a?c". The row with many stars ends in a mismatch, where trying every split of the
// long run of a's would take exponential time.
TEST(NameMatch, WildcardsMatchWholeNamesWithOnlyAToZFolded) {
  const struct {
    std::u16string name;
    std::u16string pattern;
    bool matches;
  } rows[] = {
      {u"song.wv", u"*.wv", true},
      {u"LOUD.WV", u"*.wv", true},
      {u"Mixed.wV", u"*.wv", true},
      {u".wv", u"*.wv", true},
      {u"a.wv.wv", u"*.wv", true},
      {u"x.wvc", u"*.wv", false},
      {u"wv", u"*.wv", false},
      {u"x.wv.bak", u"*.wv", false},
      {u"back\\slash.wv", u"*.wv", true},
      {u"\u00c9.WV", u"*.wv", true},
      {u"\u00e9.wv", u"\u00c9.wv", false},  // no folding beyond A-Z
      {u"\xdcff.wv", u"*.wv", true},        // an undecodable byte is one more unit
      {u"abc", u"a?c", true},
      {u"ac", u"a?c", false},
      {u"abcd", u"a?c", false},
      {u"[a].wv", u"[a].wv", true},  // brackets are plain characters
      {u"b.wv", u"[ab].wv", false},
      {u"", u"*", true},
      {u"", u"", true},
      {u"a", u"", false},
      {u"aXbXc", u"a*b*c", true},
      {u"abcb", u"a*b", true},
      {u"abcbd", u"a*b", false},
      {u"ab", u"a**b", true},
      {u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", u"*a*a*a*a*a*a*a*a*c", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(MatchesPattern(row.name, row.pattern), row.matches)
        << std::string(row.name.begin(), row.name.end()) << " vs "
        << std::string(row.pattern.begin(), row.pattern.end());
  }
}

TEST(NameMatch, ComparisonFoldsAToZAndComparesOtherUnitsAsUnsigned) {
  const struct {
    std::u16string a;
    std::u16string b;
    // Letters compare as lower case: Z becomes 0x7A and sorts after a at 0x61, though unfolded
    // 0x5A would sort before it.
    int sign;
  } rows[] = {
      {u"abc", u"ABC", 0},
      {u"_x", u"a", -1},  // 0x5F before letters, even upper-case ones
      {u"_x", u"A", -1},
      {u"Z", u"a", 1},
      {u"ab", u"abc", -1},  // the text that ends first
      {u"", u"a", -1},
      {u"z", u"\u00e9", -1},
      {u"\u00c9", u"\u00e9", -1},  // accented letters are not folded
      {u"\xdc80", u"\x7f", 1},     // units are unsigned
  };
  for (const auto& row : rows) {
    const int got = CompareFolded(row.a, row.b);
    // Only the sign is promised, so the result is reduced to -1, 0 or 1 first.
    EXPECT_EQ((got > 0) - (got < 0), row.sign) << std::string(row.a.begin(), row.a.end()) << " vs "
                                               << std::string(row.b.begin(), row.b.end());
    // Equality must agree with a comparison result of zero on every row.
    EXPECT_EQ(EqualsFolded(row.a, row.b), row.sign == 0);
  }
}

}  // namespace
