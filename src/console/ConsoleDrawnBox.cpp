/*
 * Copies a box laid out by ConsoleMessageBox::Layout to the console row by row, in runs of one
 * colour, then waits for a key if the console can.
 */
#include "console/ConsoleDrawnBox.h"

#include <string>

#include "console/ConsoleMessageBox.h"

void ConsoleDrawnBox::Show(std::u16string_view title, std::u16string_view text, BoxIcon) {
  const ScreenBuffer box = ConsoleMessageBox::Layout(title, text, console_.Width());
  const Attribute before = console_.TextAttribute();
  // The frame must start at column 0 or its rows would not line up.
  if (console_.CursorPosition().column != 0) console_.Write(u"\n");
  int32_t end = box.EndRow();
  while (end > box.FirstRow() && box.Row(end - 1).empty()) --end;
  for (int32_t row = box.FirstRow(); row < end; ++row) {
    std::u16string run;
    Attribute runAttribute = 0;
    for (const ScreenCell& cell : box.Row(row)) {
      if (cell.wideTail) continue;
      // A colour change ends the run: a titled top border takes three writes, frame, title, frame.
      if (!run.empty() && cell.attribute != runAttribute) {
        console_.SetTextAttribute(runAttribute);
        console_.Write(run);
        run.clear();
      }
      runAttribute = cell.attribute;
      run.push_back(cell.ch);
    }
    if (!run.empty()) {
      console_.SetTextAttribute(runAttribute);
      console_.Write(run);
    }
    console_.Write(u"\n");
  }
  console_.SetTextAttribute(before);
  if (console_.CanWaitForKey()) console_.WaitForKey();
}
