#pragma once
// What the folder-menu tests share: a registration with the world beyond it given, the command it
// stored and a value put there as another writer might have, and the box texts of this system.
// The entry lives in the test's own data home on Linux; on Windows in the user's own half of the
// registry, whose entry is put back after each test.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/FolderMenu.h"
#include "app/FolderMenuTexts.h"
#include "fixtures/Fixtures.h"
#include "fixtures/RecordingBox.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "support/system/RegistryKey.h"

#ifdef _WIN32
#include "windows/RegistryRaw.h"
#endif

namespace foldermenutest {

#ifdef _WIN32
constexpr const char16_t* kCreated = kExplorerCreated;
constexpr const char16_t* kUpdated = kExplorerUpdated;

constexpr char16_t kVerbKey[] = u"Software\\Classes\\Folder\\shell\\Quillbrook";
constexpr char16_t kCommandKey[] = u"Software\\Classes\\Folder\\shell\\Quillbrook\\command";

// The user's own entry, taken away for the test and put back at its end; no other test process
// touches it meanwhile.
class SavedUserEntry {
 public:
  SavedUserEntry() : lock_(kVerbKey) {
    had_ = wintest::ReadUserValue(kCommandKey, u"", type_, value_);
    wintest::DeleteUserKey(kVerbKey);
  }
  ~SavedUserEntry() {
    wintest::DeleteUserKey(kVerbKey);
    if (had_) wintest::WriteUserValue(kCommandKey, u"", type_, value_);
  }
  SavedUserEntry(const SavedUserEntry&) = delete;
  SavedUserEntry& operator=(const SavedUserEntry&) = delete;

 private:
  wintest::UserKeyLock lock_;
  bool had_ = false;
  uint32_t type_ = 0;
  std::string value_;
};
#else
constexpr const char16_t* kCreated = kFileManagerCreated;
constexpr const char16_t* kUpdated = kFileManagerUpdated;

// Nothing to keep: the entry lives in the test's own data home.
struct SavedUserEntry {};
#endif

/// The command stored for `program`.
inline std::u16string Command(const std::string& program) {
  std::u16string command = u"\"";
  command += DecodeBytes(program);
  command += u"\" \"%1\"";
  return command;
}

class FolderMenuFixture : public ::testing::Test {
 protected:
  std::string DataHome() const { return temp_.path() + "/data"; }

  void Run(const std::string& program, bool desktop = true) {
    FolderMenuSetup setup;
    setup.desktopSession = desktop;
    setup.programPath = DecodeBytes(program);
    setup.dataHome = DecodeBytes(DataHome());
    setup.box = &box_;
    RegisterFolderMenu(setup);
  }

  // The stored command; empty when it cannot be read as a string.
  std::u16string Stored() {
    RegistryKey key(RegistryRoot::HKEY_CLASSES_ROOT, u"Folder\\shell\\Quillbrook\\command",
                    RegistryFolderIn(DecodeBytes(DataHome())));
    SharedString text;
    if (!key.Open(KEY_READ)) return u"(unopenable)";
    key.ReadString(nullptr, text);
    return std::u16string(text.View());
  }

  void Store(uint32_t type, std::u16string_view text) {
    StoreKey key;
    ASSERT_TRUE(key.Open(RegistryFolderIn(DecodeBytes(DataHome())), RegistryRoot::HKEY_CLASSES_ROOT,
                         u"Folder\\shell\\Quillbrook\\command", true));
    std::string bytes;
    for (char16_t u : text) {
      bytes += static_cast<char>(u & 0xFF);
      bytes += static_cast<char>(u >> 8);
    }
    bytes.append(2, '\0');
    ASSERT_TRUE(key.WriteValue(u"", type, bytes.data(), static_cast<uint32_t>(bytes.size())));
  }

  SavedUserEntry saved_;
  fixtures::TempDir temp_;
  fixtures::RecordingBox box_;
};

}  // namespace foldermenutest
