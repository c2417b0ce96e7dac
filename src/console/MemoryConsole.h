#pragma once
// A console that only keeps its screen buffer, for tests of what the program draws: rows are
// never dropped, and titles, cursor visibility, settles, presents and key waits are recorded.
#include <functional>
#include <string>
#include <vector>

#include "console/BufferedConsole.h"

class MemoryConsole : public BufferedConsole {
 public:
  explicit MemoryConsole(int32_t width = 80) : BufferedConsole(width) {}

  void SetTitle(std::u16string_view title) override { title_.assign(title); }
  void SetCursorVisible(bool visible) override { cursorVisible_ = visible; }
  void Settle(int32_t row) override;
  void Present() override;
  void Finish() override { finished_ = true; }
  void Bell() override { ++bells_; }
  bool CanWaitForKey() const override { return keyPrompt_; }
  bool Animates() const override { return animates_; }
  void WaitForKey() override { ++keyWaits_; }
  /// Written to the screen as well, as on a terminal.
  void WriteFailure(std::u16string_view text) override {
    failures_ += text;
    Write(text);
  }
  void SetInterruptNote(std::u16string_view text) override { notes_.emplace_back(text); }

  /// Whether the console claims someone can press a key (false unless set).
  void SetCanWaitForKey(bool can) { keyPrompt_ = can; }
  /// Whether the console claims its frames are seen one by one (false unless set).
  void SetAnimates(bool animates) { animates_ = animates; }
  int KeyWaits() const { return keyWaits_; }

  /// The row's characters, trailing blanks removed (the right half of a wide character is
  /// skipped).
  std::u16string RowText(int32_t row) const;
  Attribute AttributeAt(Cell cell) const;

  const std::u16string& Title() const { return title_; }
  bool CursorVisible() const { return cursorVisible_; }
  bool Finished() const { return finished_; }
  int PresentCount() const { return presents_; }
  int Bells() const { return bells_; }
  const std::vector<int32_t>& SettleCalls() const { return settles_; }
  /// Everything written as failure lines.
  const std::u16string& Failures() const { return failures_; }
  /// Every interrupt note set, in order.
  const std::vector<std::u16string>& InterruptNotes() const { return notes_; }
  /// Called on every Present (tests look at the screen frame by frame).
  std::function<void()> onPresent;

 private:
  std::u16string title_;
  bool cursorVisible_ = true;
  bool finished_ = false;
  int presents_ = 0;
  int bells_ = 0;
  bool keyPrompt_ = false;
  bool animates_ = false;
  int keyWaits_ = 0;
  std::vector<int32_t> settles_;
  std::u16string failures_;
  std::vector<std::u16string> notes_;
};
