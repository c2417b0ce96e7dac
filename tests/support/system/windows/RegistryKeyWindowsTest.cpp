// Registry keys on the real registry: the value rules of the key class, the classes root written
// in the user's own half of it, and the processor's key read from the machine's.
#include <gtest/gtest.h>

#include <string>

#include "support/system/RegistryKey.h"
#include "windows/RegistryRaw.h"

namespace {

using wintest::ReadUserValue;
using wintest::ScratchUserKey;
using wintest::StringData;
using wintest::WriteUserValue;

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

class RegistryKeyWindowsTest : public testing::Test {
 protected:
  // The key's stand-in roots live below the scratch key; a key path below HKEY_CLASSES_ROOT
  // there is `scratch`\HKEY_CLASSES_ROOT\path.
  std::u16string Raw(const std::u16string& path) const {
    return scratch_.Path() + u"\\HKEY_CLASSES_ROOT\\" + path;
  }
  RegistryKey Key(const char16_t* path) const {
    return RegistryKey(RegistryRoot::HKEY_CLASSES_ROOT, path, scratch_.Path());
  }
  ScratchUserKey scratch_;
};

TEST_F(RegistryKeyWindowsTest, OpenCreatesTheKeyAndItsValuesAreTyped) {
  RegistryKey key = Key(u"Folder\\shell\\Quillbrook\\command");
  EXPECT_FALSE(wintest::UserKeyExists(Raw(u"Folder\\shell\\Quillbrook\\command")));
  ASSERT_TRUE(key.Open(KEY_READ | KEY_WRITE));
  EXPECT_TRUE(key.Open(KEY_READ | KEY_WRITE));  // already open
  EXPECT_TRUE(wintest::UserKeyExists(Raw(u"Folder\\shell\\Quillbrook\\command")));
  SharedString text(u"unchanged");
  EXPECT_FALSE(key.ReadString(nullptr, text));  // no value yet
  EXPECT_EQ(text.View(), u"unchanged");
  ASSERT_TRUE(key.WriteString(SharedString(u"\"C:\\q.exe\" \"%1\"")));
  uint32_t type = 0;
  std::string data;
  ASSERT_TRUE(ReadUserValue(Raw(u"Folder\\shell\\Quillbrook\\command"), u"", type, data));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(data, StringData(u"\"C:\\q.exe\" \"%1\""));
  ASSERT_TRUE(key.ReadString(nullptr, text));
  EXPECT_EQ(text.View(), u"\"C:\\q.exe\" \"%1\"");
  key.Close();
  key.Close();
  EXPECT_FALSE(key.ReadString(nullptr, text));
}

TEST_F(RegistryKeyWindowsTest, ReadAndWriteLimits) {
  struct Row {
    size_t length;
    bool readable;
  };
  // A stored string of 258 characters and its terminator fits the 519 bytes read; 259 do not.
  for (const Row& row : {Row{258, true}, Row{259, false}, Row{0, true}}) {
    const std::u16string stored = Repeat(u'x', row.length);
    ASSERT_TRUE(WriteUserValue(Raw(u"k"), u"", REG_SZ, StringData(stored)));
    RegistryKey key = Key(u"k");
    ASSERT_TRUE(key.Open(KEY_READ));
    SharedString text(u"before");
    EXPECT_EQ(key.ReadString(nullptr, text), row.readable) << row.length;
    EXPECT_EQ(std::u16string(text.View()), row.readable ? stored : u"before") << row.length;
  }
  RegistryKey key = Key(u"k");
  ASSERT_TRUE(key.Open(KEY_READ | KEY_WRITE));
  EXPECT_TRUE(key.WriteString(SharedString(Repeat(u'y', 1023).c_str())));  // 2048 bytes
  EXPECT_FALSE(key.WriteString(SharedString(Repeat(u'z', 1024).c_str())));
  uint32_t type = 0;
  std::string data;
  ASSERT_TRUE(ReadUserValue(Raw(u"k"), u"", type, data));
  EXPECT_EQ(data.size(), 2048u);
}

TEST_F(RegistryKeyWindowsTest, OnlyTheirOwnTypesAreRead) {
  ASSERT_TRUE(WriteUserValue(Raw(u"t"), u"", REG_EXPAND_SZ, StringData(u"%TEMP%")));
  ASSERT_TRUE(WriteUserValue(Raw(u"t"), u"Text", REG_SZ, StringData(u"42")));
  ASSERT_TRUE(WriteUserValue(Raw(u"t"), u"Number", REG_DWORD, std::string("\x2A\0\0\0", 4)));
  RegistryKey key = Key(u"t");
  ASSERT_TRUE(key.Open(KEY_READ));
  SharedString text;
  EXPECT_FALSE(key.ReadString(nullptr, text));
  uint32_t value = 7;
  EXPECT_FALSE(key.ReadDword(u"Text", value));
  EXPECT_EQ(value, 7u);
  ASSERT_TRUE(key.ReadDword(u"Number", value));
  EXPECT_EQ(value, 42u);
  EXPECT_FALSE(key.ReadString(u"Number", text));
}

TEST_F(RegistryKeyWindowsTest, AReadOnlyKeyTakesNoValue) {
  RegistryKey key = Key(u"ro");
  ASSERT_TRUE(key.Open(KEY_READ));
  EXPECT_FALSE(key.WriteString(SharedString(u"x")));
}

TEST(RegistryClassesRoot, IsWrittenInTheUsersOwnHalf) {
  // Writing the merged classes root needs administrator rights; the user's half does not, and
  // Explorer sees it all the same.
  const std::u16string name = ScratchUserKey().Path();  // a unique name, deleted again
  const std::u16string path = name.substr(name.rfind(u'\\') + 1);
  const std::u16string classes = u"Software\\Classes\\QuillbrookTest-" + path;
  {
    RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT,
                    (u"QuillbrookTest-" + path + u"\\command").c_str());
    ASSERT_TRUE(key.Open(KEY_READ | KEY_WRITE));
    ASSERT_TRUE(key.WriteString(SharedString(u"value")));
  }
  uint32_t type = 0;
  std::string data;
  const bool found = ReadUserValue(classes + u"\\command", u"", type, data);
  wintest::DeleteUserKey(classes);
  ASSERT_TRUE(found);
  EXPECT_EQ(data, StringData(u"value"));
}

TEST(RegistryMachine, TheProcessorKeyIsRead) {
  RegistryKey key(RegistryRoot::HKEY_LOCAL_MACHINE,
                  u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0");
  ASSERT_TRUE(key.Open(KEY_READ));
  SharedString name;
  EXPECT_TRUE(key.ReadString(u"ProcessorNameString", name));
  EXPECT_GT(name.Length(), 0u);
}

}  // namespace
