/*
 * Checks the number helpers against tables of exact texts: grouped digits, durations in words,
 * decimals appended to a SharedString, and formatting into one static buffer. The tables
 * concentrate on limits, such as the ends of the integer ranges and the change from singular to
 * plural. Results of FormatStatic share storage, so a returned pointer shows whatever was
 * formatted last.
 */
#include "support/text/NumberText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::u16string Str(const SharedString& s) { return std::u16string(s.Text(), s.Length()); }

TEST(NumberText, GroupedNumber) {
  struct Row {
    int64_t value;
    std::u16string text;
  };
  // The sign does not count towards a group, so -999 has no comma. INT64_MIN is listed because its
  // magnitude does not fit in an int64_t.
  const Row rows[] = {
      {0, u"0"},
      {7, u"7"},
      {100, u"100"},
      {999, u"999"},
      {1000, u"1,000"},
      {100000, u"100,000"},
      {1234567, u"1,234,567"},
      {-999, u"-999"},
      {-1234, u"-1,234"},
      {INT64_MAX, u"9,223,372,036,854,775,807"},
      {INT64_MIN, u"-9,223,372,036,854,775,808"},
  };
  for (const Row& row : rows) EXPECT_EQ(Str(GroupedNumber(row.value)), row.text) << row.value;
}

TEST(NumberText, DurationText) {
  struct Row {
    Duration d;
    std::u16string text;
  };
  // Seconds are truncated, so 1.999 is still `1 sec.`, and parts that come to zero are left out
  // unless nothing else remains. Hours are split into days: 49 hours and 7 seconds give 2 days, 1
  // hour, 7 secs.
  const Row rows[] = {
      {{0, 0, 0.4f}, u"0 secs."},
      {{0, 0, 0.0f}, u"0 secs."},
      {{0, 0, 1.0f}, u"1 sec."},
      {{0, 0, 1.5f}, u"1 sec."},
      {{0, 0, 1.999f}, u"1 sec."},
      {{0, 0, 2.0f}, u"2 secs."},
      {{0, 0, 59.9f}, u"59 secs."},
      {{0, 1, 0.0f}, u"1 min."},
      {{0, 5, 0.9f}, u"5 mins."},
      {{1, 0, 0.0f}, u"1 hour."},
      {{2, 1, 5.25f}, u"2 hours, 1 min, 5 secs."},
      {{1, 1, 1.0f}, u"1 hour, 1 min, 1 sec."},
      {{24, 0, 0.0f}, u"1 day."},
      {{25, 0, 0.3f}, u"1 day, 1 hour."},
      {{48, 30, 0.0f}, u"2 days, 30 mins."},
      {{49, 0, 7.0f}, u"2 days, 1 hour, 7 secs."},
      {{24000, 0, 0.0f}, u"1,000 days."},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Str(DurationText(row.d)), row.text)
        << row.d.hours << "h " << row.d.minutes << "m " << row.d.seconds << "s";
  }
}

TEST(NumberText, AppendDecimals) {
  SharedString s(u"n=");
  AppendUnsigned(s, 0);
  s.AppendChar(u' ');
  AppendUnsigned(s, UINT32_MAX);
  s.AppendChar(u' ');
  AppendSigned(s, -42);
  s.AppendChar(u' ');
  AppendSigned(s, INT32_MIN);
  s.AppendChar(u' ');
  AppendInt64(s, INT64_MIN);
  s.AppendChar(u' ');
  AppendInt64(s, 1234567890123);
  EXPECT_EQ(Str(s), u"n=0 4294967295 -42 -2147483648 -9223372036854775808 1234567890123");
}

TEST(NumberText, FormatStaticUsesOneBufferAndCutsAt2047) {
  const char16_t* first = FormatStatic(u"QBrook%d", 2);
  EXPECT_EQ(std::u16string(first), u"QBrook2");
  // 3000 units are cut to 2047, which with the terminator makes 2048.
  const char16_t* second = FormatStatic(u"%s", std::u16string(3000, u'z'));
  EXPECT_EQ(second, first);  // the same program-wide buffer
  EXPECT_EQ(std::u16string(second), std::u16string(2047, u'z'));
  FormatStatic(u"kept");
  EXPECT_EQ(FormatStatic(static_cast<const char16_t*>(nullptr), 1), nullptr);
  EXPECT_EQ(std::u16string(first), u"kept");  // a null pattern leaves the buffer alone
}

}  // namespace
