#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

TEST(Utf, RandomByteStringsRoundTripExactly) {
  std::mt19937 rng(20240611);
  // Mostly high bytes, so that valid, truncated and overlong sequences all occur often.
  std::uniform_int_distribution<int> length(0, 64);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> lead(0, 3);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes;
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
      int b = byte(rng);
      if (lead(rng) == 0)
        b = 0xF0 | (b & 0x07);  // 4-byte leads (some out of range)
      else if (lead(rng) == 0)
        b = 0x80 | (b & 0x3F);  // continuation bytes
      bytes.push_back(static_cast<char>(b));
    }
    const std::u16string text = DecodeBytes(bytes);
    ASSERT_EQ(EncodeBytes(text), bytes) << "round " << round;
  }
}

TEST(Utf, EveryTwoByteStringRoundTrips) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      const std::string bytes{static_cast<char>(a), static_cast<char>(b)};
      ASSERT_EQ(EncodeBytes(DecodeBytes(bytes)), bytes) << a << "," << b;
    }
  }
}

TEST(Utf, DecodesValidSequences) {
  struct Row {
    std::string bytes;
    std::u16string text;
  };
  const Row rows[] = {
      {"", u""},
      {"a.wv", u"a.wv"},
      {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},               // 2-byte
      {"\xE2\x82\xAC", u"\u20AC"},                           // 3-byte
      {"\xEF\xBF\xBF", u"\uFFFF"},                           // highest 3-byte
      {"\xF0\x9F\x8E\xB5", std::u16string{0xD83C, 0xDFB5}},  // U+1F3B5, a surrogate pair
      {"\xF0\x90\x80\x80", std::u16string{0xD800, 0xDC00}},  // U+10000, lowest 4-byte
      {"\xF4\x8F\xBF\xBF", std::u16string{0xDBFF, 0xDFFF}},  // U+10FFFF, highest
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DecodeBytes(row.bytes), row.text) << row.bytes;
    EXPECT_EQ(EncodeBytes(row.text), row.bytes) << row.bytes;
  }
}

TEST(Utf, EscapesEveryByteOfAnInvalidSequence) {
  struct Row {
    std::string bytes;
    std::u16string text;
  };
  const Row rows[] = {
      {"\xFF", u"\xDCFF"},
      {"a\x80"
       "b",
       u"a\xDC80"
       "b"},
      {"\xC0\xAF", u"\xDCC0\xDCAF"},            // overlong '/': must not become a separator
      {"\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},  // overlong 3-byte
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},  // an encoded surrogate is not UTF-8
      {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},  // past U+10FFFF
      {"\xE2\x82", u"\xDCE2\xDC82"},                      // truncated at the end
      {"\xE2\x82x", u"\xDCE2\xDC82x"},                    // cut by an ASCII byte
      {"\xC3\xC3\xA9", u"\xDCC3\u00E9"},                  // a bad lead, then a good sequence
  };
  for (const Row& row : rows) {
    const std::u16string text = DecodeBytes(row.bytes);
    EXPECT_EQ(text, row.text) << row.bytes;
    EXPECT_EQ(EncodeBytes(text), row.bytes) << row.bytes;
    for (char16_t unit : text) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        EXPECT_TRUE(IsEscapedByte(unit));
      }
    }
  }
}

TEST(Utf, LoneSurrogatesNotFromBytesAreWrittenInThreeByteForm) {
  EXPECT_EQ(EncodeBytes(std::u16string{0xD800}), "\xED\xA0\x80");
  EXPECT_EQ(EncodeBytes(std::u16string{0xDC00}), "\xED\xB0\x80");
  EXPECT_EQ(EncodeBytes(std::u16string{0xD83C, u'x'}), "\xED\xA0\xBCx");
  EXPECT_FALSE(IsEscapedByte(0xDC7F));
  EXPECT_TRUE(IsEscapedByte(0xDC80));
  EXPECT_TRUE(IsEscapedByte(0xDCFF));
  EXPECT_FALSE(IsEscapedByte(0xDD00));
}

}  // namespace
