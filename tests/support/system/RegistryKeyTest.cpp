/*
 * Checks RegistryKey against a TestStore, which each key finds through the location text given to
 * its constructor. A key has to be opened before it reads or writes, and opening creates the names
 * that are missing. Some tests go round RegistryKey: PutValue plants types and sizes that
 * WriteString would not produce, and StoreKey reads back the raw bytes. Outputs are filled with a
 * known value first, so a failed read that touched them would show.
 */
#include "support/system/RegistryKey.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/RegistryStore.h"
#include "support/system/TestStore.h"

namespace {

using registrytest::PutValue;
using registrytest::Repeat;
using registrytest::Utf16Le;

// The store is a member, so it is made anew for each test and outlives the keys declared in the
// test body.
class RegistryKeyTest : public ::testing::Test {
 protected:
  std::u16string StoreText() const { return store_.Location(); }
  registrytest::TestStore store_;
};

TEST_F(RegistryKeyTest, OpenCreatesMissingKeysAndTwiceIsHarmless) {
  RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"Folder\\shell\\Quillbrook\\command",
                  StoreText());
  SharedString text(u"unchanged");
  EXPECT_FALSE(key.ReadString(nullptr, text));  // not open yet
  ASSERT_TRUE(key.Open(KEY_READ | KEY_WRITE));
  EXPECT_TRUE(key.Open(KEY_READ | KEY_WRITE));
  EXPECT_FALSE(key.ReadString(nullptr, text));  // no value yet
  EXPECT_EQ(text.View(), u"unchanged");
  key.Close();
  key.Close();
  EXPECT_FALSE(key.IsOpen());
  EXPECT_FALSE(key.ReadString(nullptr, text));
  // A closed key can be opened again, and with other access than before.
  EXPECT_TRUE(key.Open(KEY_READ));
}

// The value includes 0xDCFF, a low surrogate without its partner, which a strict UTF conversion
// would refuse or replace.
TEST_F(RegistryKeyTest, WrittenStringIsReadBackByAnotherKeyObject) {
  // Non-BMP text and escaped file-name bytes must survive unchanged.
  const std::u16string value = u"\"/opt/m\u00fcsic \U0001F3B5/\xDCFF q\" \"%1\"";
  {
    // This key is gone before the next one opens, so the text read below can only come from the
    // store.
    RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"A\\B", StoreText());
    ASSERT_TRUE(key.Open(KEY_READ | KEY_WRITE));
    EXPECT_TRUE(key.WriteString(SharedString(value)));
  }
  RegistryKey again(RegistryRoot::HKEY_CLASSES_ROOT, u"A\\B", StoreText());
  ASSERT_TRUE(again.Open(KEY_READ));
  SharedString text;
  ASSERT_TRUE(again.ReadString(nullptr, text));
  EXPECT_EQ(text.View(), value);
  // Roots are separate.
  RegistryKey other(RegistryRoot::HKEY_LOCAL_MACHINE, u"A\\B", StoreText());
  // Opening creates the key under this root too, even for reading, so it is the failed read that
  // shows the roots don't share values.
  ASSERT_TRUE(other.Open(KEY_READ));
  EXPECT_FALSE(other.ReadString(nullptr, text));
}

// The limit counts the terminator: 258 characters take 258 * 2 + 2 = 518 bytes and pass, 259 take
// 520 and are refused whole, not cut. Of the types, only REG_SZ is accepted, so REG_EXPAND_SZ
// fails even when short.
TEST_F(RegistryKeyTest, ReadStringAcceptsOnlyShortEnoughStrings) {
  struct Row {
    const char* what;
    std::string name;
    uint32_t type;
    std::string data;
    bool ok;
    std::u16string expected;
  };
  const Row rows[] = {
      {"258 characters fit the buffer", "", REG_SZ, Utf16Le(Repeat(u'a', 258), true), true,
       Repeat(u'a', 258)},
      {"259 characters need 520 bytes", "", REG_SZ, Utf16Le(Repeat(u'b', 259), true), false, u""},
      {"300 characters", "", REG_SZ, Utf16Le(Repeat(u'c', 300), true), false, u""},
      {"expandable string", "Path", REG_EXPAND_SZ, Utf16Le(u"%HOME%", true), false, u""},
      {"number", "Count", REG_DWORD, std::string("\x07\0\0\0", 4), false, u""},
      {"text ends at the first terminator", "Two", REG_SZ,
       Utf16Le(u"ab", true) + Utf16Le(u"cd", true), true, u"ab"},
      {"empty string", "Empty", REG_SZ, Utf16Le(u"", true), true, u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    PutValue(store_, u"K", row.name, row.type, row.data);
    RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"K", StoreText());
    ASSERT_TRUE(key.Open(KEY_READ));
    SharedString text(u"before");
    // Widening char by char is enough because the names in the table are ASCII.
    const std::u16string name16(row.name.begin(), row.name.end());
    // A null name means the key's default value, the one PutValue fills when the name is empty.
    EXPECT_EQ(key.ReadString(row.name.empty() ? nullptr : name16.c_str(), text), row.ok);
    EXPECT_EQ(text.View(), row.ok ? row.expected : u"before");
  }
}

TEST_F(RegistryKeyTest, ReadDwordAcceptsOnlyNumbers) {
  // The bytes are little-endian: 0x60 0x09 0 0 is 0x0960, which is 2400.
  PutValue(store_, u"K", "~MHz", REG_DWORD, std::string("\x60\x09\0\0", 4));
  PutValue(store_, u"K", "Text", REG_SZ, Utf16Le(u"2400", true));
  // Marked as a number but 8 bytes long, so the size must be checked as well as the type.
  PutValue(store_, u"K", "Wide", REG_DWORD, std::string(8, '\1'));
  RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"K", StoreText());
  ASSERT_TRUE(key.Open(KEY_READ));
  uint32_t value = 77;
  EXPECT_TRUE(key.ReadDword(u"~MHz", value));
  EXPECT_EQ(value, 2400u);
  // Set back to 77, so the three refusals below are seen to leave it alone.
  value = 77;
  EXPECT_FALSE(key.ReadDword(u"Text", value));
  EXPECT_FALSE(key.ReadDword(u"Wide", value));
  EXPECT_FALSE(key.ReadDword(u"Missing", value));
  EXPECT_EQ(value, 77u);
}

TEST_F(RegistryKeyTest, WriteStringStopsAt1023Characters) {
  RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"K", StoreText());
  ASSERT_TRUE(key.Open(KEY_READ | KEY_WRITE));
  ASSERT_TRUE(key.WriteString(SharedString(Repeat(u'x', 1023))));
  // The bytes are read through StoreKey, because ReadString refuses strings of this length.
  StoreKey raw;
  ASSERT_TRUE(raw.Open(StoreText(), RegistryRoot::HKEY_CLASSES_ROOT, u"K", false));
  // Twice the expected size, so a longer value would be seen and not cut off by the buffer.
  std::string data(4096, '\0');
  uint32_t type = 0;
  uint32_t size = static_cast<uint32_t>(data.size());
  ASSERT_TRUE(raw.ReadValue(u"", type, data.data(), size));
  EXPECT_EQ(type, REG_SZ);
  // 1023 characters and the terminator, 1024 units of 2 bytes.
  EXPECT_EQ(size, 2048u);
  EXPECT_EQ(data.substr(0, size), Utf16Le(Repeat(u'x', 1023), true));

  // One character more is refused outright; nothing is shortened to fit.
  EXPECT_FALSE(key.WriteString(SharedString(Repeat(u'y', 1024))));
  // ReadValue takes the room available in size and leaves the value's length there, so it is set
  // again before the second read.
  size = static_cast<uint32_t>(data.size());
  ASSERT_TRUE(raw.ReadValue(u"", type, data.data(), size));
  EXPECT_EQ(size, 2048u);  // the old value is untouched
}

// KEY_READ is enough to create the missing key, but not to write a value into it.
TEST_F(RegistryKeyTest, KeyOpenedForReadingRefusesWrites) {
  RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"K", StoreText());
  ASSERT_TRUE(key.Open(KEY_READ));
  EXPECT_FALSE(key.WriteString(SharedString(u"x")));
}

// Both spellings of the path reach one key, so the second object reads what the first wrote.
TEST_F(RegistryKeyTest, NamesCompareWithLettersFolded) {
  {
    RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"Folder\\Shell", StoreText());
    ASSERT_TRUE(key.Open(KEY_READ | KEY_WRITE));
    ASSERT_TRUE(key.WriteString(SharedString(u"first")));
  }
  RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"FOLDER\\shell", StoreText());
  ASSERT_TRUE(key.Open(KEY_READ | KEY_WRITE));
  SharedString text;
  ASSERT_TRUE(key.ReadString(nullptr, text));
  EXPECT_EQ(text.View(), u"first");
  ASSERT_TRUE(key.WriteString(SharedString(u"second")));
  // Value names are folded as well: stored in mixed case under V, found in lower case under v.
  PutValue(store_, u"V", "ProcessorNameString", REG_SZ, Utf16Le(u"cpu", true));
  RegistryKey v(RegistryRoot::HKEY_CLASSES_ROOT, u"v", StoreText());
  ASSERT_TRUE(v.Open(KEY_READ));
  ASSERT_TRUE(v.ReadString(u"processornamestring", text));
  EXPECT_EQ(text.View(), u"cpu");
}

// Dots, slashes and an equals sign are ordinary characters in a key name. Each path stores its own
// text, so a mix-up between two keys can be told from the value read.
TEST_F(RegistryKeyTest, NamesNeverLeaveTheStore) {
  const char16_t* paths[] = {
      u"..\\..\\..\\escaped", u".", u"..", u"a/../../b", u"/etc\\x", u"=", u".hidden\\..\\..",
  };
  for (const char16_t* path : paths) {
    RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, path, StoreText());
    ASSERT_TRUE(key.Open(KEY_READ | KEY_WRITE));
    EXPECT_TRUE(key.WriteString(SharedString(path)));
    SharedString text;
    ASSERT_TRUE(key.ReadString(nullptr, text));
    EXPECT_EQ(text.View(), std::u16string_view(path));
  }
  // Distinct names stay distinct keys.
  RegistryKey dot(RegistryRoot::HKEY_CLASSES_ROOT, u".", StoreText());
  RegistryKey dotdot(RegistryRoot::HKEY_CLASSES_ROOT, u"..", StoreText());
  ASSERT_TRUE(dot.Open(KEY_READ));
  ASSERT_TRUE(dotdot.Open(KEY_READ));
  SharedString a, b;
  // The loop wrote the other paths after these two, so reading their own text here shows that none
  // of them landed on the same key.
  ASSERT_TRUE(dot.ReadString(nullptr, a));
  ASSERT_TRUE(dotdot.ReadString(nullptr, b));
  EXPECT_EQ(a.View(), u".");
  EXPECT_EQ(b.View(), u"..");
}

// A doubled, leading or trailing backslash leaves an empty name between separators; Open then
// fails, though it would create any other missing key.
TEST_F(RegistryKeyTest, EmptyNamesInThePathAreRefused) {
  for (const char16_t* path : {u"a\\\\b", u"\\a", u"a\\"}) {
    RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, path, StoreText());
    EXPECT_FALSE(key.Open(KEY_READ | KEY_WRITE));
  }
}

}  // namespace
