// Message boxes on Windows: the desktop's, and where it cannot show one (Wine without a display),
// the fallback; on the console the box is drawn into the console itself.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/RecordingBox.h"
#include "platform/windows/ConsoleDrawnBox.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/WindowsConsole.h"
#include "windows/ConsoleBuffer.h"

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

TEST(MessageBoxWindowsTest, OnTheConsoleTheBoxIsDrawnAtTheCursor) {
  wintest::ConsoleBuffer buffer{80, 150};
  WindowsConsole console(buffer.Out(), buffer.In(), false);
  console.SetTextAttribute(13);
  console.Write(u"before");
  ConsoleDrawnBox box(console);
  box.Show(u"Quillbrook:", u"I've created an Explorer shell extension for you.\n\nSecond line.",
           BoxIcon::Exclamation);
  EXPECT_EQ(buffer.Row(0), L"before");
  EXPECT_EQ(buffer.Row(1).substr(0, 17), L"+- Quillbrook: --");
  EXPECT_EQ(buffer.AttributeAt(1, 0), 14);  // the frame
  EXPECT_EQ(buffer.AttributeAt(1, 3), 15);  // the title
  EXPECT_EQ(buffer.Row(2), L"| I've created an Explorer shell extension for you. |");
  EXPECT_EQ(buffer.AttributeAt(2, 2), 7);
  EXPECT_EQ(buffer.Row(3), L"|                                                   |");
  EXPECT_EQ(buffer.Row(4), L"| Second line.                                      |");
  EXPECT_EQ(buffer.Row(5), L"|                                            [ OK ] |");
  EXPECT_EQ(buffer.Row(6), L"+---------------------------------------------------+");
  // What follows starts below the box, in the colour set before it.
  EXPECT_EQ(console.CursorPosition(), (Cell{0, 7}));
  EXPECT_EQ(console.TextAttribute(), 13);
}

}  // namespace
