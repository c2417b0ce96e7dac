/*
 * Pins down the copy-on-write behaviour of SharedString: copies share one counted block, and a
 * change first gives the changed string a block of its own. Capacity, reference count and block
 * identity are checked beside the text, since a wrong block can still hold the right characters.
 * Later tests cover how blocks grow and shrink, how text is cut or decoded, and how paths are
 * split. The last one makes allocations fail and checks that the string, its sharing and its lock
 * come through unchanged.
 */
#include "support/text/SharedString.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <new>
#include <string>

#include "platform/Paths.h"

namespace {

std::u16string Str(const SharedString& s) { return std::u16string(s.Text(), s.Length()); }

TEST(SharedString, EmptyAndMissingTextsHoldABlock) {
  const SharedString empty;
  const SharedString missing(static_cast<const char16_t*>(nullptr));
  // Capacity counts the terminator, so an empty text has 1. A count of 1 for both shows that they
  // do not share one common empty block.
  for (const SharedString* s : {&empty, &missing}) {
    EXPECT_EQ(s->Length(), 0u);
    ASSERT_NE(s->Text(), nullptr);
    EXPECT_EQ(s->Text()[0], u'\0');
    EXPECT_EQ(s->Capacity(), 1u);
    EXPECT_EQ(s->RefCount(), 1);
  }
  const SharedString text(u"abc");
  EXPECT_EQ(Str(text), u"abc");
  EXPECT_EQ(text.Capacity(), 4u);
  EXPECT_EQ(text.Text()[3], u'\0');
}

TEST(SharedString, CopiesShareUntilOneChanges) {
  SharedString a(u"abc");
  SharedString b(a);
  EXPECT_TRUE(a.SharesBlockWith(b));
  EXPECT_EQ(a.RefCount(), 2);
  // `b` moves to a new block and gives up its reference, which brings the count of `a` back to 1.
  b.Append(u"d");
  EXPECT_EQ(Str(a), u"abc");
  EXPECT_EQ(Str(b), u"abcd");
  EXPECT_FALSE(a.SharesBlockWith(b));
  EXPECT_EQ(a.RefCount(), 1);
  EXPECT_EQ(b.RefCount(), 1);

  // Every kind of change makes the block private first.
  SharedString c(a);
  c.MakeUpper();
  EXPECT_EQ(Str(a), u"abc");
  EXPECT_EQ(Str(c), u"ABC");
  SharedString d(a);
  d.AppendChar(u'!');
  EXPECT_EQ(Str(a), u"abc");
  SharedString e(a);
  e.AssignLeft(u"xy", 2);
  EXPECT_EQ(Str(a), u"abc");
  EXPECT_EQ(Str(e), u"xy");
  SharedString f(a);
  f.Assign(u"zz");
  EXPECT_EQ(Str(a), u"abc");
  // The four copies above have all left the block, so just the reference of `a` remains.
  EXPECT_EQ(a.RefCount(), 1);
}

TEST(SharedString, AssignOtherSharesAndSelfAssignChangesNothing) {
  SharedString a(u"one");
  SharedString b(u"two");
  b = a;
  EXPECT_TRUE(b.SharesBlockWith(a));
  EXPECT_EQ(a.RefCount(), 2);
  EXPECT_EQ(Str(b), u"one");
  SharedString& same = b;
  // Assigning a string to itself must neither take a further reference nor drop the one it holds,
  // so the count stays 2.
  b = same;
  EXPECT_EQ(a.RefCount(), 2);
  EXPECT_EQ(Str(b), u"one");
}

TEST(SharedString, AppendingNothingMakesNoBlockPrivate) {
  SharedString a(u"abc");
  SharedString b(a);
  // Empty text, null and an empty SharedString all have to return before the step that makes the
  // block private.
  b.Append(u"");
  b.Append(static_cast<const char16_t*>(nullptr));
  b.Append(SharedString());
  EXPECT_TRUE(a.SharesBlockWith(b));
  EXPECT_EQ(a.RefCount(), 2);
}

TEST(SharedString, AppendOfItselfAndOfItsOwnText) {
  SharedString a(u"ab");
  // Source and target are the same object, so the length to copy must be the one from before the
  // append: 2 units, not a growing number.
  a.Append(a);
  EXPECT_EQ(Str(a), u"abab");
  SharedString b(u"xyz");
  SharedString alias(b);  // shares the block that is appended
  b.Append(alias);
  EXPECT_EQ(Str(b), u"xyzxyz");
  EXPECT_EQ(Str(alias), u"xyz");

  // Own text as the source, at and inside the block: never read after the block is replaced.
  SharedString c(u"abc");
  c.Assign(c.Text());
  EXPECT_EQ(Str(c), u"abc");
  // Appends `bc` out of its own block. The result needs 6 units and the block has 4, so the source
  // lies in the block that is being replaced.
  c.Append(c.Text() + 1);
  EXPECT_EQ(Str(c), u"abcbc");
  c.Assign(c.Text() + 3);
  EXPECT_EQ(Str(c), u"bc");
  SharedString d(u"0123456789");
  d.AssignLeft(d.Text() + 2, 3);
  EXPECT_EQ(Str(d), u"234");
}

// Rows are the capacity rules: growth by doubling, shrink to the fitting power of two.
TEST(SharedString, CapacityFollowsPowersOfTwo) {
  SharedString s(u"abc");
  ASSERT_EQ(s.Capacity(), 4u);
  // Length 5 plus the terminator needs 6, so 4 doubles to 8.
  s.Append(u"de");
  EXPECT_EQ(s.Capacity(), 8u);
  s.Append(u"fgh");  // length 8, need 9
  EXPECT_EQ(s.Capacity(), 16u);
  EXPECT_EQ(Str(s), u"abcdefgh");

  const std::u16string long63(63, u'x');
  SharedString big(long63);
  ASSERT_EQ(big.Capacity(), 64u);
  big.Append(u"yz");  // need 66 from 64
  ASSERT_EQ(big.Capacity(), 128u);
  big.AssignLeft(long63.c_str(), 40);  // 32 < need 41 <= 64, from 128: halved once
  ASSERT_EQ(big.Capacity(), 64u);
  big.Assign(u"abcdefghi");  // cleared to capacity 1, then grown
  EXPECT_EQ(big.Capacity(), 16u);
  EXPECT_EQ(Str(big), u"abcdefghi");

  SharedString left(long63);
  ASSERT_EQ(left.Capacity(), 64u);
  left.AssignLeft(u"abcdefghijkl", 9);  // need 10 <= 32: straight to 16
  EXPECT_EQ(left.Capacity(), 16u);
  EXPECT_EQ(Str(left), u"abcdefghi");
  left.Append(u"j");  // 8 < need 11 <= 16: the same block
  EXPECT_EQ(left.Capacity(), 16u);
  left.AssignLeft(u"ab", 2);  // need 3 <= 8: shrinks to 4
  EXPECT_EQ(left.Capacity(), 4u);

  SharedString chars;
  // Counts how often the capacity changes. Going from 1 to 1024 takes ten doublings, and 1000
  // characters with the terminator need 1001, so appending one at a time moves the text 10 times
  // rather than 1000.
  uint32_t moves = 0;
  uint32_t last = chars.Capacity();
  for (int i = 0; i < 1000; ++i) {
    chars.AppendChar(u'a');
    if (chars.Capacity() != last) ++moves;
    last = chars.Capacity();
  }
  EXPECT_EQ(chars.Capacity(), 1024u);
  EXPECT_EQ(moves, 10u);
}

TEST(SharedString, AssignLeftStopsAtTheTextsEnd) {
  SharedString s(u"old text");
  // The count is an upper bound: 5 are asked for, but the copy ends at the terminator after `ab`.
  s.AssignLeft(u"ab", 5);
  EXPECT_EQ(Str(s), u"ab");
  EXPECT_EQ(s.Length(), 2u);
  s.AssignLeft(nullptr, 3);
  EXPECT_EQ(s.Length(), 0u);
  EXPECT_EQ(s.Text()[0], u'\0');
  s.AssignLeft(u"abc", 0);
  EXPECT_EQ(Str(s), u"");
}

TEST(SharedString, TextEndsAtItsFirstNul) {
  // The explicit length keeps the NUL and what follows it; built from the bare literal, the string
  // would end at `ab`.
  const std::u16string withNul(u"ab\0cd", 5);
  SharedString s{std::u16string_view(withNul)};
  EXPECT_EQ(s.Length(), 2u);
  s.Append(std::u16string_view(withNul));
  EXPECT_EQ(Str(s), u"abab");
  // A NUL would end the text where it stands, so appending one leaves the length at 4.
  s.AppendChar(u'\0');
  EXPECT_EQ(Str(s), u"abab");
  EXPECT_EQ(SharedString::FromNarrow(std::string_view("x\0y", 3)).Length(), 1u);
}

TEST(SharedString, MakeUpperTouchesOnlyAToZ) {
  SharedString s(u"\u00E9t\u00E9.wv");
  s.MakeUpper();
  EXPECT_EQ(Str(s), u"\u00E9T\u00E9.WV");
  // The characters next to the letter ranges, the backquote and `{` around a to z and `@` and `[`
  // around A to Z, catch a comparison that is off by one.
  SharedString all(u"az AZ 09 `{@[");
  all.MakeUpper();
  EXPECT_EQ(Str(all), u"AZ AZ 09 `{@[");
  SharedString empty;
  empty.MakeUpper();
  EXPECT_EQ(empty.Length(), 0u);
}

TEST(SharedString, FromNarrowDecodesLosslessly) {
  // The six bytes become five units: the pair C3 A9 is one character, and FF, which is not valid
  // UTF-8, becomes the lone surrogate DCFF so that its value is kept.
  const SharedString s = SharedString::FromNarrow("caf\xC3\xA9\xFF");
  EXPECT_EQ(Str(s), u"caf\u00E9\xDCFF");
  EXPECT_EQ(s.Capacity(), 7u);  // one character per byte at most, plus the terminator
  EXPECT_EQ(SharedString::FromNarrow("").Length(), 0u);
}

TEST(SharedString, PathParts) {
  // The folder drops its trailing separator except at the root, where `/a.wv` gives `/` while
  // `C:/a.wv` gives `C:`. Text without a separator is all name, and text ending in one has an
  // empty name.
  struct Row {
    std::u16string text, folder, name;
  };
  // Written with '/' and tried with this system's separator.
  const Row rows[] = {
      {u"", u"", u""},
      {u"a.wv", u"", u"a.wv"},
      {u"/a.wv", u"/", u"a.wv"},
      {u"C:/a.wv", u"C:", u"a.wv"},
      {u"/music/rock/a.wv", u"/music/rock", u"a.wv"},
      {u"/music/", u"/music", u""},
      {u"/", u"/", u""},
  };
  // Takes the text by value, so the row keeps its `/` for the failure message.
  const auto native = [](std::u16string text) {
    for (char16_t& unit : text) {
      if (unit == u'/') unit = PathSeparator();
    }
    return text;
  };
  for (const Row& row : rows) {
    const SharedString s(native(row.text));
    EXPECT_EQ(Str(s.FolderPart()), native(row.folder))
        << std::string(row.text.begin(), row.text.end());
    EXPECT_EQ(Str(s.FileNamePart()), native(row.name))
        << std::string(row.text.begin(), row.text.end());
    EXPECT_EQ(Str(s), native(row.text));
  }
  // The other slash: an ordinary character on Linux, a second separator on Windows.
  const char16_t other = PathSeparator() == u'/' ? u'\\' : u'/';
  const SharedString mixed(std::u16string(u"dir") + other + u"a.wv");
  if (IsPathSeparator(other)) {
    EXPECT_EQ(Str(mixed.FolderPart()), u"dir");
    EXPECT_EQ(Str(mixed.FileNamePart()), u"a.wv");
  } else {
    EXPECT_EQ(Str(mixed.FolderPart()), u"");
    EXPECT_EQ(Str(mixed.FileNamePart()), Str(mixed));
  }
}

TEST(SharedString, FormatIsCutAt4095) {
  SharedString s(u"before");
  s.Format(u"%s=%i", u"x", 5);
  EXPECT_EQ(Str(s), u"x=5");
  // 5000 units are cut to 4095, leaving one of 4096 for the terminator.
  s.Format(u"%s", std::u16string(5000, u'q'));
  EXPECT_EQ(s.Length(), 4095u);
  EXPECT_EQ(Str(s), std::u16string(4095, u'q'));
}

TEST(SharedString, AllocationFailureLeavesTheStringUnchanged) {
  SharedString s(u"abc");
  // The second owner is what makes each change below allocate: MakeUpper and Assign of `xyz` would
  // otherwise fit the block of 4 and might never reach the failing allocation.
  SharedString copy(s);
  // Beyond the text, the failed call must not have left the shared block or changed its count.
  const auto check = [&] {
    EXPECT_EQ(Str(s), u"abc");
    EXPECT_EQ(s.Capacity(), 4u);
    EXPECT_TRUE(s.SharesBlockWith(copy));
    EXPECT_EQ(s.RefCount(), 2);
  };
  SharedString::FailNextAllocationForTests();
  EXPECT_THROW(s.Append(u"defgh"), std::bad_alloc);
  check();
  // The hook fails one allocation and is then used up, so it is set again before each call.
  SharedString::FailNextAllocationForTests();
  EXPECT_THROW(s.AppendChar(u'd'), std::bad_alloc);
  check();
  SharedString::FailNextAllocationForTests();
  EXPECT_THROW(s.Assign(u"xyz"), std::bad_alloc);
  check();
  SharedString::FailNextAllocationForTests();
  EXPECT_THROW(s.MakeUpper(), std::bad_alloc);
  check();
  // A length past what a block can hold fails the same way, without the hook.
  EXPECT_THROW(s.AssignLeft(u"abc", 0x7FFFFFFF), std::bad_alloc);
  check();
  SharedString::FailNextAllocationForTests();
  EXPECT_THROW(SharedString::FromNarrow("abc"), std::bad_alloc);

  // The lock was let go: another thread can change the string.
  auto other = std::async(std::launch::async, [&] { s.Append(u"d"); });
  // The wait is bounded so that a lock still held shows up as a failed assertion here.
  ASSERT_EQ(other.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(Str(s), u"abcd");
  EXPECT_EQ(Str(copy), u"abc");
}

}  // namespace
