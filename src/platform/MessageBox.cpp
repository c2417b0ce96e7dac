/*
 * Holds one process-wide pointer to the installed box; while it is null, callers get the system's
 * box.
 */
#include "platform/MessageBox.h"

#include <atomic>

namespace {

std::atomic<MessageBox*> currentBox{nullptr};

}  // namespace

MessageBox& CurrentMessageBox() {
  MessageBox* box = currentBox.load(std::memory_order_acquire);
  return box ? *box : SystemMessageBox();
}

void SetMessageBox(MessageBox* box) { currentBox.store(box, std::memory_order_release); }
