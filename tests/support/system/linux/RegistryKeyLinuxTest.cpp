// The Linux registry stand-in as files: each key a folder of the store, each value a file; names
// that cannot leave the store, links in it not followed, permissions kept, atomic writes, and the
// store's place in the data home.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "support/system/RegistryKey.h"
#include "support/system/TestStore.h"

namespace fs = std::filesystem;

namespace {

using registrytest::PutValue;
using registrytest::Repeat;
using registrytest::Utf16Le;

// Every regular file and folder below `root`, relative to it.
std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> entries;
  // The walk comes in no fixed order, so a set makes the comparison independent of it. Linked
  // folders are listed but not entered, and a missing `root` throws, which fails the test.
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    entries.insert(fs::relative(e.path(), root).string());
  }
  return entries;
}

// Each test gets its own store. `Store()` and `StoreText()` name the same folder, once as bytes
// for file system checks and once as UTF-16 for the `RegistryKey` constructor. Nothing creates
// that folder until a key is opened or a test makes it by hand.
class RegistryKeyLinuxTest : public ::testing::Test {
 protected:
  std::string Store() const { return store_.Folder(); }
  std::u16string StoreText() const { return store_.Location(); }
  registrytest::TestStore store_;
};

TEST_F(RegistryKeyLinuxTest, KeysAreFoldersOfTheStoreMadeOnOpen) {
  RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"Folder\\shell\\Quillbrook\\command",
                  StoreText());
  EXPECT_FALSE(fs::exists(Store()));  // construction touches nothing
  ASSERT_TRUE(key.Open(KEY_READ | KEY_WRITE));
  EXPECT_TRUE(fs::is_directory(Store() + "/HKEY_CLASSES_ROOT/Folder/shell/Quillbrook/command"));
}

TEST_F(RegistryKeyLinuxTest, FoldedNamesAreOneFolderInTheFirstWritersSpelling) {
  {
    // This key's life ends with the block, so the second spelling below has to be matched against
    // the folders already on disk.
    RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"Folder\\Shell", StoreText());
    ASSERT_TRUE(key.Open(KEY_READ | KEY_WRITE));
    ASSERT_TRUE(key.WriteString(SharedString(u"first")));
  }
  RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"FOLDER\\shell", StoreText());
  ASSERT_TRUE(key.Open(KEY_READ | KEY_WRITE));
  ASSERT_TRUE(key.WriteString(SharedString(u"second")));
  // One key, one value, the first writer's spelling kept.
  EXPECT_EQ(Tree(Store()), (std::set<std::string>{"HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT/Folder",
                                                  "HKEY_CLASSES_ROOT/Folder/Shell",
                                                  "HKEY_CLASSES_ROOT/Folder/Shell/="}));
}

TEST_F(RegistryKeyLinuxTest, NamesNeverLeaveTheStoreFolder) {
  // Something else on the machine may have made this path, so the test compares before and after
  // instead of demanding that it is absent.
  const bool escapedExisted = fs::exists("/tmp/escaped");
  // From `store/HKEY_CLASSES_ROOT`, three steps up pass the store and `Parent()` and reach the
  // folder holding `Parent()`. Backslashes separate keys, so the slashes in `a/../../b` belong to
  // a single name. `=` is also the file name of a key's unnamed value.
  const char16_t* paths[] = {
      u"..\\..\\..\\escaped", u".", u"..", u"a/../../b", u"/etc\\x", u"=", u".hidden\\..\\..",
  };
  for (const char16_t* path : paths) {
    RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, path, StoreText());
    ASSERT_TRUE(key.Open(KEY_READ | KEY_WRITE));
    EXPECT_TRUE(key.WriteString(SharedString(path)));
  }
  // Taken literally from folder `K`, three steps up would put `value` straight into `Parent()`,
  // where the loop below would find it.
  PutValue(store_, u"K", "../../../value", REG_SZ, Utf16Le(u"v", true));
  PutValue(store_, u"K", "/tmp/value", REG_SZ, Utf16Le(u"v", true));
  // Nothing but the store in the temporary folder, nothing above it.
  for (const auto& e : fs::directory_iterator(store_.Parent())) {
    EXPECT_EQ(e.path().filename(), "store");
  }
  EXPECT_EQ(fs::exists("/tmp/escaped"), escapedExisted);
  EXPECT_FALSE(fs::exists("/etc/x"));
}

TEST_F(RegistryKeyLinuxTest, LinksInTheStoreAreNotFollowed) {
  const std::string outside = store_.Parent() + "/outside";
  fs::create_directories(outside);
  // The root's folder is made by hand because the link must be in place before any key is opened.
  fs::create_directories(Store() + "/HKEY_CLASSES_ROOT");
  fs::create_directory_symlink(outside, Store() + "/HKEY_CLASSES_ROOT/Folder");
  RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"Folder\\shell", StoreText());
  // Following the link would create `shell` in `outside`, which the next check would show.
  EXPECT_FALSE(key.Open(KEY_READ | KEY_WRITE));
  EXPECT_TRUE(fs::is_empty(outside));

  // A value file replaced by a link is neither read through nor written through.
  const std::string secret = outside + "/secret";
  // The temporary stream closes at the end of this statement, so the content is on disk before the
  // key reads.
  std::ofstream(secret) << "REG_SZ\nxx";
  fs::create_directories(Store() + "/HKEY_CLASSES_ROOT/K");
  fs::create_symlink(secret, Store() + "/HKEY_CLASSES_ROOT/K/=");
  RegistryKey k(RegistryRoot::HKEY_CLASSES_ROOT, u"K", StoreText());
  ASSERT_TRUE(k.Open(KEY_READ | KEY_WRITE));
  SharedString text;
  EXPECT_FALSE(k.ReadString(nullptr, text));
  // The write succeeds although the link's target stays unchanged: the link itself is replaced by
  // a regular file.
  EXPECT_TRUE(k.WriteString(SharedString(u"new")));
  std::ifstream in(secret);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "REG_SZ\nxx");
  EXPECT_FALSE(fs::is_symlink(Store() + "/HKEY_CLASSES_ROOT/K/="));
}

TEST_F(RegistryKeyLinuxTest, StoreThatCannotBeCreatedMakesTheKeyUnopenable) {
  // A regular file stands where a folder is needed, so creating anything below it fails even for
  // root, which permissions alone would not ensure.
  const std::string file = store_.Parent() + "/file";
  std::ofstream(file) << "x";
  RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"K", DecodeBytes(file + "/store"));
  EXPECT_FALSE(key.Open(KEY_READ | KEY_WRITE));
  EXPECT_FALSE(key.IsOpen());
  // Both outputs start with values that differ from empty and zero, so a failed read that cleared
  // them would be noticed.
  SharedString text(u"same");
  uint32_t value = 5;
  EXPECT_FALSE(key.ReadString(nullptr, text));
  EXPECT_FALSE(key.ReadDword(u"x", value));
  EXPECT_FALSE(key.WriteString(SharedString(u"x")));
  EXPECT_EQ(text.View(), u"same");
  EXPECT_EQ(value, 5u);
}

TEST_F(RegistryKeyLinuxTest, UnwritableKeyCannotBeOpenedForWriting) {
  const std::string keyFolder = Store() + "/HKEY_CLASSES_ROOT/K";
  // The folder must exist before its mode is set. 0755 lets another user pass through `Parent()`,
  // and 0555 lets them list and enter the key's folder but create nothing in it.
  fs::create_directories(keyFolder);
  ::chmod(store_.Parent().c_str(), 0755);
  ::chmod(keyFolder.c_str(), 0555);
  // Permissions do not bind root: the check runs in a child that has given up root.
  const pid_t child = ::fork();
  // The child leaves only through `_exit`, so it never runs the fixture's destructors, which would
  // delete the folder the parent still uses. Its code tells what failed: 10 giving up root, 11 a
  // write open that succeeded, 12 a refused read open.
  if (child == 0) {
    // The group goes first, because once the user id is given up the process may no longer change
    // its group.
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
  // The exit code has meaning only if the child ended normally and not by a signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(RegistryKeyLinuxTest, WritesLeaveNoTemporaryFiles) {
  RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"K", StoreText());
  ASSERT_TRUE(key.Open(KEY_READ | KEY_WRITE));
  // Lengths 0 to 4 all go to the same unnamed value, so any leftover would appear as an entry
  // beside `=`.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(key.WriteString(SharedString(Repeat(u'a', i))));
  EXPECT_EQ(Tree(Store() + "/HKEY_CLASSES_ROOT/K"), std::set<std::string>{"="});
}

TEST_F(RegistryKeyLinuxTest, DefaultStoreIsInTheDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // `setenv` may invalidate the pointer from `getenv`, so the text is copied first. Afterwards
  // `saved` serves only to tell an unset variable from an empty one.
  const std::string savedValue = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", store_.Parent().c_str(), 1);
  {
    RegistryKey key(RegistryRoot::HKEY_LOCAL_MACHINE, u"HARDWARE\\X");
    // A failure here must not end the test, or the changed variable would leak into later tests.
    EXPECT_TRUE(key.Open(KEY_READ));
  }
  if (saved) {
    ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
  EXPECT_TRUE(
      fs::is_directory(store_.Parent() + "/quillbrook/registry/HKEY_LOCAL_MACHINE/HARDWARE/X"));
}

}  // namespace
