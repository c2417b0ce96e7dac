/*
 * Draws at remembered cells, so that several unfinished file lines can change in place while rows
 * are inserted between them. StartLiveLine stores a slot's cell, DrawLiveLine redraws there and
 * DrawVerdictMark writes over it; DrawProblemLine then opens rows through InsertConsoleLine, which
 * shifts the stored rows to match the screen. SettledRow reads the same cells to tell which rows
 * are final. The slot array and nextLinePos therefore have to be the ones the lines were started
 * with.
 */
#include "app/ConsoleDrawing.h"

#include <algorithm>

#include "app/Colours.h"
#include "console/ConsoleText.h"
#include "support/text/Format.h"

namespace {

// Five frames; the 5 in DrawLiveLine's index arithmetic must match this length.
constexpr char16_t kSpinner[] = u"*\\|/-";
constexpr uint32_t kFrameMs = 50;
constexpr uint32_t kDigitDelayMs = 3000;

void WriteIn(Console& console, Attribute attribute, std::u16string_view text) {
  console.SetTextAttribute(attribute);
  console.Write(text);
}

Attribute ColourOf(Emphasis emphasis) {
  switch (emphasis) {
    case Emphasis::Plain: return colour::kGrey;
    case Emphasis::Alarm: return colour::kBrightRed;
    case Emphasis::Detail: return colour::kRed;
    case Emphasis::Digest: return colour::kCyan;
    case Emphasis::Warning: return colour::kYellow;
  }
  // Reached only by a value outside the enumeration; with no default label, a compiler can warn
  // about an unhandled new emphasis.
  return colour::kGrey;
}

// Rows a line takes when written from column 0 at this width; a line that fills the last
// column moves the cursor on before its line feed, as the console does.
int32_t RowsNeeded(std::u16string_view text, int32_t width) {
  // A tab goes to the next multiple of 8, so two tabs start the text at column 16. At width 80, 63
  // more characters end at column 79 and take one row; 64 end at 80 and take two.
  int32_t column = 0;
  for (char16_t ch : text) column = (ch == u'\t') ? (column / 8 + 1) * 8 : column + 1;
  return width > 0 ? column / width + 1 : 1;
}

// The colour index runs 0..4..0..4; each arrival at 4 is one round; five rounds.
void AnimateDot(Console& console, Cell dot, void (*sleepMs)(uint32_t)) {
  // The first arrival at 4 takes 5 frames and each of the other four takes 8, so 5 + 4 * 8 = 37
  // frames, or 1850 ms. The loop can end only on an arrival, which leaves the dot in its final
  // colour.
  int32_t k = 0, step = 1, rounds = 5;
  while (rounds > 0) {
    sleepMs(kFrameMs);
    console.SetCursorPosition(dot);
    Attribute attribute = colour::kBlack;
    switch (k) {
      case 0:
        if (step == -1) step = 1;
        break;
      case 1: attribute = colour::kRed; break;
      case 2: attribute = colour::kMagenta; break;
      case 3: attribute = colour::kBrightRed; break;
      default:
        attribute = colour::kBrightMagenta;
        if (step == 1) {
          step = -1;
          --rounds;
        }
        break;
    }
    WriteIn(console, attribute, u".");
    console.Present();
    k += step;
  }
}

}  // namespace

void DrawBanner(Console& console, const char* libraryVersion, void (*sleepMs)(uint32_t)) {
  WriteIn(console, colour::kBrightCyan, u"\n- Quillbrook v2.0 BETA2 -  ");
  WriteIn(console, colour::kCyan, u"sound");
  // Taken before the black dot is written, so it is the dot's own cell, which later writes
  // repaint.
  const Cell dot = console.CursorPosition();
  WriteIn(console, colour::kBlack, u".");
  WriteIn(console, colour::kBrightCyan, u"proof");
  WriteIn(console, colour::kCyan, u" verifier");
  WriteIn(console, colour::kBrightWhite, u"\n");
  WriteIn(console, colour::kCyan,
          FormatText(u"    built with Wavpack %S\n", libraryVersion ? libraryVersion : ""));
  WriteIn(console, colour::kGrey, u" __\n\n");
  // Kept because recolouring the dot moves the cursor away from the end of the banner.
  const Cell afterBanner = console.CursorPosition();
  console.Settle(dot.row);
  console.Present();

  if (console.Animates()) {
    AnimateDot(console, dot, sleepMs);
  } else {
    // Nobody sees frames there (a pipe, a file, a plain terminal): the last colour at once.
    console.SetCursorPosition(dot);
    WriteIn(console, colour::kBrightMagenta, u".");
  }
  console.SetCursorPosition(afterBanner);
  console.SetTextAttribute(colour::kGrey);
  console.Settle(afterBanner.row);
  console.Present();
}

// The order of the tests matters: the unknown marker is no real length, and zero must be caught
// before the division. For 500 of 2000 samples the result is 2.
int32_t ProgressDigit(uint64_t decoded, uint64_t header) {
  if (header == kUnknownSampleCount) return 0;
  if (header == 0) return decoded > 0 ? 9 : 0;
  if (decoded >= header) return 9;
  // The product is taken in 128 bits because decoded * 10 can exceed 64 bits.
  const auto tenths = static_cast<uint64_t>(static_cast<unsigned __int128>(decoded) * 10 / header);
  return static_cast<int32_t>(std::min<uint64_t>(tenths, 9));
}

// Writes at most two blanks, a digit with its space and the spinner, the five cells of
// kLiveLineCells.
void DrawLiveLine(Console& console, WorkerSlot& slot, uint64_t headerSamples, uint32_t elapsedMs) {
  console.SetCursorPosition(slot.linePos);
  console.Write(u"  ");
  const int32_t digit =
      ProgressDigit(slot.samplesDecoded.load(std::memory_order_relaxed), headerSamples);
  console.SetTextAttribute(colour::kCyan);
  // A file already half done after three seconds is nearly finished: no digit at all.
  if (!slot.digitShown && elapsedMs >= kDigitDelayMs && digit <= 4) slot.digitShown = true;
  // Once set, digitShown stays set for this file, so the digit remains as it climbs past 4.
  if (slot.digitShown) console.Write(FormatText(u"%i ", digit));
  console.SetTextAttribute(slot.spinBright ? colour::kBrightCyan : colour::kCyan);
  const char16_t spin[] = {kSpinner[slot.spinIndex % 5], 0};
  console.Write(spin);
  // Steps back over what follows the two blanks: digit, space and spinner are three cells, the
  // spinner alone is one.
  console.Write(slot.digitShown ? u"\b\b\b" : u"\b");
  // Five draws make one turn and four turns switch the brightness, so it changes every 20 draws.
  if (++slot.spinIndex == 5) {
    slot.spinIndex = 0;
    if (++slot.spinRounds == 4) {
      slot.spinRounds = 0;
      slot.spinBright = !slot.spinBright;
    }
  }
}

// With row 12, slots at rows 10, 12 and 15 end up at 10, 13 and 16.
void InsertConsoleLine(Console& console, int32_t row, WorkerSlot* slots, uint32_t slotCount,
                       Cell& nextLinePos) {
  console.Scroll(Rect{0, row, INT32_MAX, INT32_MAX}, Cell{0, row + 1}, u' ', colour::kBlack);
  for (uint32_t i = 0; i < slotCount; ++i) {
    if (slots[i].linePos.row >= row) ++slots[i].linePos.row;
  }
  // Moves without a test, so `row` must not lie below nextLinePos.
  ++nextLinePos.row;
}

int32_t SettledRow(const WorkerSlot* slots, uint32_t slotCount, Cell nextLinePos) {
  int32_t row = nextLinePos.row;
  for (uint32_t i = 0; i < slotCount; ++i) {
    // An idle slot still holds its last file's cell, which would keep finished rows from settling.
    // With a busy slot at row 10, an idle one at 8 and the next line at 14, the result is 10.
    if (slots[i].state.load(std::memory_order_acquire) != Idle) {
      row = std::min(row, slots[i].linePos.row);
    }
  }
  return row;
}

void KeepRoomForLiveLine(Console& console) {
  // At width 80 a name ending at column 74 stays on its row, while one ending at 75 gets a new
  // row, so the live line never fills the last column.
  if (console.CursorPosition().column + kLiveLineCells >= console.Width()) console.Write(u"\n");
}

void StartLiveLine(Console& console, WorkerSlot& slot, Cell& nextLinePos) {
  KeepRoomForLiveLine(console);
  // Read after room is made, which may move the cursor, and before the line feed that leaves this
  // line.
  slot.linePos = console.CursorPosition();
  console.Write(u"\n");
  nextLinePos = console.CursorPosition();
  // The slot is reused from file to file, so the previous file's spinner and digit state must go.
  slot.spinIndex = 0;
  slot.spinRounds = 0;
  slot.digitShown = false;
  slot.spinBright = true;
}

void DrawFolderHeader(Console& console, std::u16string_view folder) {
  // The empty test guards back(), which is undefined on an empty view.
  const bool endsInColon = !folder.empty() && folder.back() == u':';
  WriteIn(console, colour::kBrightWhite,
          FormatText(u"\n> %s%s\n", DisplaySafeText(folder), endsInColon ? u"" : u":"));
}

void DrawFolderProblem(Console& console, std::u16string_view folder, std::u16string_view reason) {
  WriteIn(console, colour::kBrightRed,
          FormatText(u" Couldn't search '%s' (%s).\n", DisplaySafeText(folder),
                     DisplaySafeText(reason)));
}

void DrawFileLine(Console& console, uint32_t number, uint32_t count, std::u16string_view name,
                  bool oldFormat) {
  // Padded to four cells, so names line up for numbers up to 999.
  WriteIn(console, colour::kBrightWhite, FormatText(u"% 4i", number));
  WriteIn(console, colour::kGrey, FormatText(u"/%i:  ", count));
  WriteIn(console, oldFormat ? colour::kYellow : colour::kGrey, DisplaySafeText(name));
}

void DrawVerdictMark(Console& console, Cell linePos, bool bad) {
  console.SetCursorPosition(linePos);
  console.Write(u"  ");
  if (bad) {
    // Three blanks after the first two cover the whole live line, wiping digit and spinner; "OK "
    // fills the same three cells.
    console.Write(u"   \n");
  } else {
    WriteIn(console, colour::kBrightGreen, u"OK \n");
  }
}

void DrawProblemLine(Console& console, int32_t& row, const ProblemLine& line, WorkerSlot* slots,
                     uint32_t slotCount, Cell& nextLinePos) {
  const std::u16string whole = u"\t\t" + LineText(line);
  // Measured on the same text that is written below, tabs included. At width 80, 100 characters
  // after the tabs reach column 116 and need two rows.
  const int32_t rows = RowsNeeded(whole, console.Width());
  // All rows are opened before writing; otherwise a wrapped line would run over the file line
  // beneath it.
  for (int32_t k = 0; k < rows; ++k) InsertConsoleLine(console, row, slots, slotCount, nextLinePos);
  console.SetCursorPosition({0, row});
  WriteIn(console, colour::kGrey, u"\t\t");
  for (const LinePiece& piece : line) WriteIn(console, ColourOf(piece.emphasis), piece.text);
  console.Write(u"\n");
  // The caller's next line for the same file then lands below this one, not above it.
  row += rows;
}
