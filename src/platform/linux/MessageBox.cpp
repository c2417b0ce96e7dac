#include "platform/MessageBox.h"

#include "platform/StderrMessageBox.h"

// Off a terminal there is nobody to close a box (the terminal console installs its own).
MessageBox& SystemMessageBox() {
  static StderrMessageBox box;
  return box;
}
