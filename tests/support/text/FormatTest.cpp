#include "support/text/Format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/text/SharedString.h"

namespace {

TEST(Format, DirectivesTheProgramUses) {
  const std::string narrow = "caf\xC3\xA9";
  const SharedString shared(u"shared");
  struct Row {
    std::u16string got;
    std::u16string want;
  };
  const Row rows[] = {
      {FormatText(u"plain text"), u"plain text"},
      {FormatText(u"%s", u"wide"), u"wide"},
      {FormatText(u"%s", shared), u"shared"},
      {FormatText(u"%s", std::u16string(u"owned")), u"owned"},
      {FormatText(u"%S", narrow), u"caf\u00E9"},
      {FormatText(u"%S", "\xFF"), u"\xDCFF"},  // undecodable bytes stay recoverable
      {FormatText(u"%i|%d|%u", -5, 42, 7u), u"-5|42|7"},
      {FormatText(u"%i", INT64_MIN), u"-9223372036854775808"},
      {FormatText(u"%u", UINT64_MAX), u"18446744073709551615"},
      {FormatText(u"%c%c", u'o', u'k'), u"ok"},
      {FormatText(u"%02x%02x%02x", 0, 0xab, 0x1ff), u"00ab1ff"},
      {FormatText(u"%X", 0xbeefu), u"BEEF"},
      {FormatText(u"% 4i", 7), u"   7"},
      {FormatText(u"% 4i", -7), u"  -7"},
      {FormatText(u"% i", 7), u" 7"},
      {FormatText(u"%+i", 7), u"+7"},
      {FormatText(u"100%%"), u"100%"},
      {FormatText(u"%5s|%-5s|", u"ab", u"cd"), u"   ab|cd   |"},
      {FormatText(u"%.2s", u"abcdef"), u"ab"},
      {FormatText(u"%05i", -42), u"-0042"},
      {FormatText(u"%-05i|", 42), u"42   |"},
      {FormatText(u"%.3i", 5), u"005"},
      {FormatText(u"%#x", 255), u"0xff"},
      {FormatText(u"%ld %lld %lu %hd", 1L, 2LL, 3UL, 4), u"1 2 3 4"},
      {FormatText(u"QBrook%d", 3), u"QBrook3"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.got, row.want);
}

// A pattern and its arguments that do not match must give a defined text, never a crash.
TEST(Format, MismatchedAndMissingArgumentsAreDefined) {
  struct Row {
    std::u16string got;
    std::u16string want;
  };
  const Row rows[] = {
      {FormatText(u"[%s]"), u"[]"},  // missing argument: nothing
      {FormatText(u"[%i][%s]", 1), u"[1][]"},
      {FormatText(u"[%5s]"), u"[]"},
      {FormatText(u"%s", 12), u"12"},  // integer for text: its digits
      {FormatText(u"%s", -12), u"-12"},
      {FormatText(u"%i", u"text"), u"text"},  // text for an integer: the text
      {FormatText(u"%02x", "ab"), u"ab"},
      {FormatText(u"%i", u'A'), u"65"},  // a character for an integer: its code
      {FormatText(u"%c", 66), u"B"},     // an integer for a character
      {FormatText(u"%c", 0x110000), u"\uFFFD"},
      {FormatText(u"%c", u"xyz"), u"xyz"},
      {FormatText(u"%u", -1), u"-1"},  // integers keep their true value
      {FormatText(u"%s", static_cast<const char16_t*>(nullptr)), u""},
      {FormatText(u"%S", static_cast<const char*>(nullptr)), u""},
      {FormatText(u"%i", 1, 2, 3), u"1"},  // extra arguments are ignored
      {FormatText(u"50%"), u"50%"},        // an unfinished directive stays text
      {FormatText(u"%5"), u"%5"},
      {FormatText(u"%q %i", 9), u"%q 9"},  // unknown: kept, takes no argument
      {FormatText(u"%*i", 9), u"%*i"},
  };
  for (const Row& row : rows) EXPECT_EQ(row.got, row.want);
}

TEST(Format, HugeWidthIsCapped) {
  const std::u16string text = FormatText(u"%999999999999s", u"x");
  EXPECT_EQ(text.size(), 4096u);
  EXPECT_EQ(text.back(), u'x');
}

}  // namespace
