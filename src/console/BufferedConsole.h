#pragma once
// The part every console shares: a ScreenBuffer behind the Console operations. What differs
// is how rows reach the user (Present, Finish).
#include "console/ScreenBuffer.h"
#include "platform/Console.h"

class BufferedConsole : public Console {
 public:
  explicit BufferedConsole(int32_t width) : buffer_(width) {}

  void SetTextAttribute(Attribute attribute) override { buffer_.SetAttribute(attribute); }
  Attribute TextAttribute() const override { return buffer_.CurrentAttribute(); }
  Cell CursorPosition() const override { return buffer_.Cursor(); }
  void SetCursorPosition(Cell cell) override { buffer_.SetCursor(cell); }
  int32_t Width() const override { return buffer_.Width(); }
  void Write(std::u16string_view text) override { buffer_.Write(text); }
  void Scroll(Rect source, Cell destination, char16_t fill, Attribute fillAttribute) override {
    buffer_.Scroll(source, destination, fill, fillAttribute);
  }
  /// Never moves back: rows once settled stay settled.
  void Settle(int32_t row) override {
    if (row > settleRow_) settleRow_ = row;
  }

  const ScreenBuffer& Buffer() const { return buffer_; }
  int32_t SettledRow() const { return settleRow_; }

 protected:
  /// One past the last row that shows anything, at least `from`.
  int32_t ContentEnd(int32_t from) const;

  ScreenBuffer buffer_;
  int32_t settleRow_ = 0;
};
