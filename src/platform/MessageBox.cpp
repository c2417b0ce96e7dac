#include "platform/MessageBox.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/CodePoint.h"
#include "platform/ConsoleText.h"
#include "platform/Utf.h"

namespace {

// Without a terminal box nobody can close a box, so the message is written to stderr and the
// program goes on. Line feeds are kept; every other control character and every lone
// surrogate is replaced, since the text may carry outside names.
class StderrBox final : public MessageBox {
 public:
  void Show(std::u16string_view title, std::u16string_view text, BoxIcon) override {
    std::string out;
    AppendShown(out, title);
    out.push_back(' ');
    AppendShown(out, text);
    out.push_back('\n');
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
  }

 private:
  static void AppendShown(std::string& out, std::u16string_view text) {
    for (const char32_t ch : CodePoints(text)) {
      if (ch == U'\n')
        out.push_back('\n');
      else
        AppendUtf8(out, ShownChar(ch));
    }
  }
};

StderrBox stderrBox;
std::atomic<MessageBox*> currentBox{nullptr};

}  // namespace

MessageBox& CurrentMessageBox() {
  MessageBox* box = currentBox.load(std::memory_order_acquire);
  return box ? *box : stderrBox;
}

void SetMessageBox(MessageBox* box) { currentBox.store(box, std::memory_order_release); }
