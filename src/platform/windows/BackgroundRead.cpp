#include "platform/BackgroundRead.h"

// Files are read while the caller waits, in large ReadFile calls; the cache reads ahead of them
// (FILE_FLAG_SEQUENTIAL_SCAN).
std::unique_ptr<BackgroundRead> OpenBackgroundRead(std::FILE*) { return nullptr; }
