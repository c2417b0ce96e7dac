#pragma once
// A real terminal emulator (libvterm) fed with a renderer's bytes, so tests see what a user
// would: the screen, the scrollback, the cursor, the title.
#include <vterm.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/ConsoleText.h"
#include "console/ScreenBuffer.h"

/// One terminal column as seen: the character (0 for a wide character's right half) and its
/// colour index (-1 for the default colour).
struct SeenCell {
  char32_t ch = U' ';
  int colour = -1;
  bool operator==(const SeenCell& o) const {
    // Colour only matters where something is drawn (a right half reports the default).
    return ch == o.ch && (ch == U' ' || ch == 0 || colour == o.colour);
  }
};
using SeenLine = std::vector<SeenCell>;

inline SeenCell SeeCell(const VTermScreenCell& cell) {
  SeenCell seen;
  if (cell.chars[0] == 0xFFFFFFFFu) {
    seen.ch = 0;
  } else {
    seen.ch = cell.chars[0] == 0 ? U' ' : cell.chars[0];
  }
  seen.colour = VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx : -1;
  return seen;
}

inline void TrimLine(SeenLine& line) {
  while (!line.empty() && line.back().ch == U' ') line.pop_back();
}

class VTermHarness {
 public:
  VTermHarness(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_ = {};
    callbacks_.sb_pushline = [](int cols, const VTermScreenCell* cells, void* user) {
      auto* self = static_cast<VTermHarness*>(user);
      // Blank lines are most of a long scrollback: skip their cells.
      int used = cols;
      while (used > 0 && cells[used - 1].chars[0] == 0) --used;
      SeenLine line;
      line.reserve(static_cast<size_t>(used));
      for (int c = 0; c < used; ++c) line.push_back(SeeCell(cells[c]));
      TrimLine(line);
      self->scrollback_.push_back(std::move(line));
      return 1;
    };
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      auto* self = static_cast<VTermHarness*>(user);
      if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
      if (prop == VTERM_PROP_TITLE) self->title_ = value->string;
      return 1;
    };
    callbacks_.bell = [](void* user) {
      ++static_cast<VTermHarness*>(user)->bells_;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~VTermHarness() { vterm_free(vt_); }
  VTermHarness(const VTermHarness&) = delete;
  VTermHarness& operator=(const VTermHarness&) = delete;

  void Feed(std::string_view bytes) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
  }

  SeenLine ScreenLine(int row) const {
    SeenLine line;
    line.reserve(static_cast<size_t>(cols_));
    for (int c = 0; c < cols_; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen_, VTermPos{row, c}, &cell);
      line.push_back(SeeCell(cell));
    }
    TrimLine(line);
    return line;
  }

  void Resize(int rows, int cols) {
    rows_ = rows;
    cols_ = cols;
    vterm_set_size(vt_, rows, cols);
  }

  VTermPos Cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

  /// Scrollback, then the whole screen; trailing blank lines removed.
  std::vector<SeenLine> Transcript() const {
    std::vector<SeenLine> lines = scrollback_;
    for (int r = 0; r < rows_; ++r) lines.push_back(ScreenLine(r));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  /// The scrollback alone.
  const std::vector<SeenLine>& Scrollback() const { return scrollback_; }

  bool CursorVisible() const { return cursorVisible_; }
  const std::string& Title() const { return title_; }
  int Bells() const { return bells_; }
  int Rows() const { return rows_; }

 private:
  int rows_, cols_;
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_;
  std::vector<SeenLine> scrollback_;
  bool cursorVisible_ = true;
  std::string title_;
  int bells_ = 0;
};

/// The colour index a terminal uses for an attribute (SGR 30-37, 90-97); grey and white are
/// the terminal's default colour (-1).
inline int ExpectedColour(Attribute attribute) {
  static constexpr int kIndex[8] = {0 /*black*/, 4 /*blue*/,    2 /*green*/,  6 /*cyan*/,
                                    1 /*red*/,   5 /*magenta*/, 3 /*yellow*/, 7 /*white*/};
  if ((attribute & 7) == 7) return -1;
  return kIndex[attribute & 7] + ((attribute & 8) ? 8 : 0);
}

/// What a terminal should show for a buffer row: each cell's first character made safe (a
/// mark with nothing to join on a space), a two-column cluster then its right half (0); halves
/// without their other half and attribute 0 show nothing.
inline SeenLine ExpectedLine(std::span<const ScreenCell> cells) {
  SeenLine line;
  for (size_t i = 0; i < cells.size(); ++i) {
    const ScreenCell& cell = cells[i];
    const Attribute attr = cell.attribute & 15;
    const int colour = ExpectedColour(attr);
    const bool wide = !cell.wideTail && cell.columns == 2;
    const bool whole = wide && i + 1 < cells.size() && cells[i + 1].wideTail;
    if (attr == 0 || cell.wideTail || (wide && !whole)) {
      line.push_back({U' ', -1});
      continue;
    }
    line.push_back({cell.columns == 0 ? U' ' : ShownChar(cell.ch), colour});
    if (whole) {
      line.push_back({0, colour});
      ++i;
    }
  }
  TrimLine(line);
  return line;
}
