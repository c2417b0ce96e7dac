#pragma once
// What the check run draws on the console: the banner with its animated dot, folder headers
// and file lines, the live line of a running slot, the verdict, and line insertion that keeps
// remembered cells valid.
#include <cstdint>
#include <string_view>

#include "app/Verdict.h"
#include "platform/Console.h"
#include "verify/WorkerSlot.h"

/// Cells the live line and the verdict use after a file name: "  ", digit, space, spinner.
inline constexpr int32_t kLiveLineCells = 5;

/// Prints the banner (title, credits with the dot, library version, rule) and, when the console
/// animates, runs the dot animation: 37 frames `sleepMs(50)` apart, each presented, ending in
/// bright magenta (elsewhere the dot is bright magenta at once and nothing waits). The dot row
/// stays live until the animation ends; then the banner settles and the cursor is left at the
/// start of the line after it, in grey.
void DrawBanner(Console& console, const char* libraryVersion, void (*sleepMs)(uint32_t));

/// The progress digit for `decoded` of `header` samples: 10 * decoded / header capped at 9,
/// without overflow; 0 when the header count is unknown; 9 for any decoded samples of a
/// header count of 0 (0 when none were decoded).
int32_t ProgressDigit(uint64_t decoded, uint64_t header);

/// Draws a running slot's live line at its `linePos` and steps its spinner. `elapsedMs` is the
/// time since the slot's start mark; `headerSamples` may be kUnknownSampleCount.
void DrawLiveLine(Console& console, WorkerSlot& slot, uint64_t headerSamples, uint32_t elapsedMs);

/// Opens a blank row at `row` by moving everything from `row` down one row (fill: space,
/// attribute 0), and moves every remembered row at or below it: each slot's `linePos` (idle
/// ones too) and `nextLinePos`. The cursor does not move.
void InsertConsoleLine(Console& console, int32_t row, WorkerSlot* slots, uint32_t slotCount,
                       Cell& nextLinePos);

/// The topmost row that can still be written: the smallest of the busy slots' `linePos` rows
/// and `nextLinePos`'s row. Rows above it never change again (pass it to Console::Settle).
int32_t SettledRow(const WorkerSlot* slots, uint32_t slotCount, Cell nextLinePos);

/// After a file name: starts a new row when fewer than kLiveLineCells cells are left on this
/// one, so that the spinner and the verdict never spill into the next file's line.
void KeepRoomForLiveLine(Console& console);

/// After a file's name, the start of its live line: keeps room for it (KeepRoomForLiveLine),
/// puts the slot's `linePos` there, ends the line, moves `nextLinePos` below it and starts the
/// slot's spinner afresh.
void StartLiveLine(Console& console, WorkerSlot& slot, Cell& nextLinePos);

/// At the cursor: "\n> folder:" in bright white and a line feed (no colon after a folder
/// that ends in one). The folder is outside text and is made safe to show.
void DrawFolderHeader(Console& console, std::u16string_view folder);

/// At the cursor, in bright red: " Couldn't search 'folder' (reason)." and a line feed. The
/// folder and the reason are outside text and are made safe to show.
void DrawFolderProblem(Console& console, std::u16string_view folder, std::u16string_view reason);

/// At the cursor, the start of a file's line: its number of `count` and its name (yellow for a
/// file of an old format). The name is outside text and is made safe to show.
void DrawFileLine(Console& console, uint32_t number, uint32_t count, std::u16string_view name,
                  bool oldFormat);

/// The verdict at a judged file's `linePos`, over its live line: "OK " in bright green for a
/// good file, blanks for a bad one; the cursor goes to the start of the next row.
void DrawVerdictMark(Console& console, Cell linePos, bool bad);

/// Opens rows at `row` for one line under a judged file and writes it there: "\t\t", then its
/// pieces in their colours. Remembered rows move as with InsertConsoleLine; `row` moves past
/// the rows the line takes (it wraps at the console's width).
void DrawProblemLine(Console& console, int32_t& row, const ProblemLine& line, WorkerSlot* slots,
                     uint32_t slotCount, Cell& nextLinePos);
