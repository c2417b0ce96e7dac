#include "support/system/RegistryKey.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "fixtures/Fixtures.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"

namespace fs = std::filesystem;

namespace {

std::u16string Repeat(char16_t c, size_t n) { return std::u16string(n, c); }

std::string Utf16Le(std::u16string_view text, bool terminator) {
  std::string bytes;
  for (char16_t u : text) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  if (terminator) bytes.append(2, '\0');
  return bytes;
}

// Every regular file and folder below `root`, relative to it.
std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    entries.insert(fs::relative(e.path(), root).string());
  }
  return entries;
}

class RegistryKeyTest : public ::testing::Test {
 protected:
  std::string Store() const { return temp_.path() + "/store"; }
  std::u16string StoreText() const { return DecodeBytes(Store()); }
  // Stores a raw value the way another writer of the registry might have.
  void PutValue(const char16_t* keyPath, const std::string& name, uint32_t type,
                const std::string& data) {
    StoreKey key;
    ASSERT_TRUE(key.Open(StoreText(), RegistryRoot::HKEY_CLASSES_ROOT, keyPath, true));
    ASSERT_TRUE(
        key.WriteValue(DecodeBytes(name), type, data.data(), static_cast<uint32_t>(data.size())));
  }
  fixtures::TempDir temp_;
};

TEST_F(RegistryKeyTest, OpenCreatesMissingKeysAndTwiceIsHarmless) {
  RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"Folder\\shell\\Quillbrook\\command",
                  StoreText());
  SharedString text(u"unchanged");
  EXPECT_FALSE(key.ReadString(nullptr, text));  // not open yet
  EXPECT_FALSE(fs::exists(Store()));            // construction touches nothing
  ASSERT_TRUE(key.Open(KEY_READ | KEY_WRITE));
  EXPECT_TRUE(key.Open(KEY_READ | KEY_WRITE));
  EXPECT_TRUE(fs::is_directory(Store() + "/HKEY_CLASSES_ROOT/Folder/shell/Quillbrook/command"));
  EXPECT_FALSE(key.ReadString(nullptr, text));  // no value yet
  EXPECT_EQ(text.View(), u"unchanged");
  key.Close();
  key.Close();
  EXPECT_FALSE(key.IsOpen());
  EXPECT_FALSE(key.ReadString(nullptr, text));
  EXPECT_TRUE(key.Open(KEY_READ));
}

TEST_F(RegistryKeyTest, WrittenStringIsReadBackByAnotherKeyObject) {
  // Non-BMP text and escaped file-name bytes must survive unchanged.
  const std::u16string value = u"\"/opt/m\u00fcsic \U0001F3B5/\xDCFF q\" \"%1\"";
  {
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
  ASSERT_TRUE(other.Open(KEY_READ));
  EXPECT_FALSE(other.ReadString(nullptr, text));
}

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
    PutValue(u"K", row.name, row.type, row.data);
    RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"K", StoreText());
    ASSERT_TRUE(key.Open(KEY_READ));
    SharedString text(u"before");
    const std::u16string name16(row.name.begin(), row.name.end());
    EXPECT_EQ(key.ReadString(row.name.empty() ? nullptr : name16.c_str(), text), row.ok);
    EXPECT_EQ(text.View(), row.ok ? row.expected : u"before");
  }
}

TEST_F(RegistryKeyTest, ReadDwordAcceptsOnlyNumbers) {
  PutValue(u"K", "~MHz", REG_DWORD, std::string("\x60\x09\0\0", 4));
  PutValue(u"K", "Text", REG_SZ, Utf16Le(u"2400", true));
  PutValue(u"K", "Wide", REG_DWORD, std::string(8, '\1'));
  RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"K", StoreText());
  ASSERT_TRUE(key.Open(KEY_READ));
  uint32_t value = 77;
  EXPECT_TRUE(key.ReadDword(u"~MHz", value));
  EXPECT_EQ(value, 2400u);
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
  StoreKey raw;
  ASSERT_TRUE(raw.Open(StoreText(), RegistryRoot::HKEY_CLASSES_ROOT, u"K", false));
  std::string data(4096, '\0');
  uint32_t type = 0;
  uint32_t size = static_cast<uint32_t>(data.size());
  ASSERT_TRUE(raw.ReadValue(u"", type, data.data(), size));
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 2048u);
  EXPECT_EQ(data.substr(0, size), Utf16Le(Repeat(u'x', 1023), true));

  EXPECT_FALSE(key.WriteString(SharedString(Repeat(u'y', 1024))));
  size = static_cast<uint32_t>(data.size());
  ASSERT_TRUE(raw.ReadValue(u"", type, data.data(), size));
  EXPECT_EQ(size, 2048u);  // the old value is untouched
}

TEST_F(RegistryKeyTest, KeyOpenedForReadingRefusesWrites) {
  RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"K", StoreText());
  ASSERT_TRUE(key.Open(KEY_READ));
  EXPECT_FALSE(key.WriteString(SharedString(u"x")));
}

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
  // One key, one value, the first writer's spelling kept.
  EXPECT_EQ(Tree(Store()), (std::set<std::string>{"HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT/Folder",
                                                  "HKEY_CLASSES_ROOT/Folder/Shell",
                                                  "HKEY_CLASSES_ROOT/Folder/Shell/="}));
  PutValue(u"V", "ProcessorNameString", REG_SZ, Utf16Le(u"cpu", true));
  RegistryKey v(RegistryRoot::HKEY_CLASSES_ROOT, u"v", StoreText());
  ASSERT_TRUE(v.Open(KEY_READ));
  ASSERT_TRUE(v.ReadString(u"processornamestring", text));
  EXPECT_EQ(text.View(), u"cpu");
}

TEST_F(RegistryKeyTest, NamesNeverLeaveTheStore) {
  const bool escapedExisted = fs::exists("/tmp/escaped");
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
  PutValue(u"K", "../../../value", REG_SZ, Utf16Le(u"v", true));
  PutValue(u"K", "/tmp/value", REG_SZ, Utf16Le(u"v", true));
  // Nothing but the store in the temporary folder, nothing above it.
  for (const auto& e : fs::directory_iterator(temp_.path())) {
    EXPECT_EQ(e.path().filename(), "store");
  }
  EXPECT_EQ(fs::exists("/tmp/escaped"), escapedExisted);
  EXPECT_FALSE(fs::exists("/etc/x"));
  // Distinct names stay distinct keys.
  RegistryKey dot(RegistryRoot::HKEY_CLASSES_ROOT, u".", StoreText());
  RegistryKey dotdot(RegistryRoot::HKEY_CLASSES_ROOT, u"..", StoreText());
  ASSERT_TRUE(dot.Open(KEY_READ));
  ASSERT_TRUE(dotdot.Open(KEY_READ));
  SharedString a, b;
  ASSERT_TRUE(dot.ReadString(nullptr, a));
  ASSERT_TRUE(dotdot.ReadString(nullptr, b));
  EXPECT_EQ(a.View(), u".");
  EXPECT_EQ(b.View(), u"..");
}

TEST_F(RegistryKeyTest, EmptyNamesInThePathAreRefused) {
  for (const char16_t* path : {u"a\\\\b", u"\\a", u"a\\"}) {
    RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, path, StoreText());
    EXPECT_FALSE(key.Open(KEY_READ | KEY_WRITE));
  }
}

TEST_F(RegistryKeyTest, LinksInTheStoreAreNotFollowed) {
  const std::string outside = temp_.path() + "/outside";
  fs::create_directories(outside);
  fs::create_directories(Store() + "/HKEY_CLASSES_ROOT");
  fs::create_directory_symlink(outside, Store() + "/HKEY_CLASSES_ROOT/Folder");
  RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"Folder\\shell", StoreText());
  EXPECT_FALSE(key.Open(KEY_READ | KEY_WRITE));
  EXPECT_TRUE(fs::is_empty(outside));

  // A value file replaced by a link is neither read through nor written through.
  const std::string secret = outside + "/secret";
  std::ofstream(secret) << "REG_SZ\nxx";
  fs::create_directories(Store() + "/HKEY_CLASSES_ROOT/K");
  fs::create_symlink(secret, Store() + "/HKEY_CLASSES_ROOT/K/=");
  RegistryKey k(RegistryRoot::HKEY_CLASSES_ROOT, u"K", StoreText());
  ASSERT_TRUE(k.Open(KEY_READ | KEY_WRITE));
  SharedString text;
  EXPECT_FALSE(k.ReadString(nullptr, text));
  EXPECT_TRUE(k.WriteString(SharedString(u"new")));
  std::ifstream in(secret);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "REG_SZ\nxx");
  EXPECT_FALSE(fs::is_symlink(Store() + "/HKEY_CLASSES_ROOT/K/="));
}

TEST_F(RegistryKeyTest, StoreThatCannotBeCreatedMakesTheKeyUnopenable) {
  const std::string file = temp_.path() + "/file";
  std::ofstream(file) << "x";
  RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"K", DecodeBytes(file + "/store"));
  EXPECT_FALSE(key.Open(KEY_READ | KEY_WRITE));
  EXPECT_FALSE(key.IsOpen());
  SharedString text(u"same");
  uint32_t value = 5;
  EXPECT_FALSE(key.ReadString(nullptr, text));
  EXPECT_FALSE(key.ReadDword(u"x", value));
  EXPECT_FALSE(key.WriteString(SharedString(u"x")));
  EXPECT_EQ(text.View(), u"same");
  EXPECT_EQ(value, 5u);
}

TEST_F(RegistryKeyTest, UnwritableKeyCannotBeOpenedForWriting) {
  const std::string keyFolder = Store() + "/HKEY_CLASSES_ROOT/K";
  fs::create_directories(keyFolder);
  ::chmod(temp_.path().c_str(), 0755);
  ::chmod(keyFolder.c_str(), 0555);
  // Permissions do not bind root: the check runs in a child that has given up root.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 &&
        (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) {
      ::_exit(10);
    }
    RegistryKey writable(RegistryRoot::HKEY_CLASSES_ROOT, u"K", StoreText());
    if (writable.Open(KEY_READ | KEY_WRITE)) ::_exit(11);
    RegistryKey readable(RegistryRoot::HKEY_CLASSES_ROOT, u"K", StoreText());
    ::_exit(readable.Open(KEY_READ) ? 0 : 12);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod(keyFolder.c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(RegistryKeyTest, WritesLeaveNoTemporaryFiles) {
  RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"K", StoreText());
  ASSERT_TRUE(key.Open(KEY_READ | KEY_WRITE));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(key.WriteString(SharedString(Repeat(u'a', i))));
  EXPECT_EQ(Tree(Store() + "/HKEY_CLASSES_ROOT/K"), std::set<std::string>{"="});
}

TEST_F(RegistryKeyTest, DefaultStoreIsInTheDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string savedValue = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", temp_.path().c_str(), 1);
  {
    RegistryKey key(RegistryRoot::HKEY_LOCAL_MACHINE, u"HARDWARE\\X");
    EXPECT_TRUE(key.Open(KEY_READ));
  }
  if (saved) {
    ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
  EXPECT_TRUE(
      fs::is_directory(temp_.path() + "/quillbrook/registry/HKEY_LOCAL_MACHINE/HARDWARE/X"));
}

}  // namespace
