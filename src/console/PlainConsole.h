#pragma once
// The console when standard output is not a terminal (pipe, file, CI): never an escape
// sequence; each row is written once, when it settles, as UTF-8 with trailing blanks removed
// and "\n" line ends. The output is the final screen, top to bottom, and every name in it is
// its exact text (only controls, lone surrogates and invisible format characters are replaced).
#include "console/BufferedConsole.h"
#include "platform/ByteSink.h"

class PlainConsole : public BufferedConsole {
 public:
  /// Wide enough that no file name or folder is ever broken across lines in a log.
  static constexpr int32_t kDefaultWidth = 4096;

  /// Writes to `out`; failure lines (WriteFailure) go to `failures` when given.
  explicit PlainConsole(ByteSink& out, int32_t width = kDefaultWidth, ByteSink* failures = nullptr)
      : BufferedConsole(width), out_(out), failures_(failures) {}
  ~PlainConsole() override;

  void SetTitle(std::u16string_view) override {}
  void SetCursorVisible(bool) override {}
  /// A log has no bell.
  void Bell() override {}
  /// Writes the rows that settled since the last call and forgets them.
  void Present() override;
  /// Settles every row that shows anything and writes it.
  void Finish() override;
  /// With a sink for failures: writes the rows so far, then the text there, as plain text.
  void WriteFailure(std::u16string_view text) override;

 private:
  ByteSink& out_;
  ByteSink* failures_;
  int32_t written_ = 0;
};
