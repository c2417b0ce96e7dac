// Message boxes on Windows: the desktop's, and where it cannot show one (Wine without a display),
// the fallback.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/RecordingBox.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/WinApi.h"

namespace {

// Under Wine with no display the desktop refuses every box at once; on a real desktop a box
// would wait for someone to close it, so the test runs only where none can be shown.
bool NoDesktopToShowABox() {
  const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine && GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) == 0 &&
         GetEnvironmentVariableW(L"WAYLAND_DISPLAY", nullptr, 0) == 0;
}

TEST(MessageBoxWindowsTest, ABoxTheDesktopCannotShowGoesToTheFallback) {
  if (!NoDesktopToShowABox()) GTEST_SKIP() << "a desktop is here: a box would wait for a click";
  fixtures::RecordingBox fallback;
  DesktopMessageBox box(fallback);
  box.Show(u"Quillbrook WARNING:", u"Couldn't open Processor info reg key", BoxIcon::Warning);
  ASSERT_EQ(fallback.shown.size(), 1u);
  EXPECT_EQ(fallback.shown[0].title, u"Quillbrook WARNING:");
  EXPECT_EQ(fallback.shown[0].text, u"Couldn't open Processor info reg key");
  EXPECT_EQ(fallback.shown[0].icon, BoxIcon::Warning);
}

}  // namespace
