// A box drawn into the console itself, on a real Windows console buffer read back cell by cell.
#include "console/ConsoleDrawnBox.h"

#include <gtest/gtest.h>

#include "platform/windows/WindowsConsole.h"
#include "windows/ConsoleBuffer.h"

namespace {

TEST(ConsoleDrawnBoxTest, OnTheConsoleTheBoxIsDrawnAtTheCursor) {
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
