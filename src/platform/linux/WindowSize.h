#pragma once
// Resizes of the terminal window (SIGWINCH), noted for the next frame to pick up.

namespace window_size {

/// Starts noting SIGWINCH; TakeChange tells once per change.
void Watch();
bool TakeChange();

}  // namespace window_size
