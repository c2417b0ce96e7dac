#pragma once
// The drives of Windows as the path classification sees them: the drive letters. A share
// (\\server\share) is no drive, so nothing below it counts as a system folder.
#include <string_view>

#include "platform/Drives.h"

class DriveLetters : public DriveTable {
 public:
  /// True for "X:\" with any letter X.
  bool IsDriveRoot(std::u16string_view absolute) const override;
  /// "X:\" for a path on drive X (any letter case); empty for a share.
  std::u16string_view RootOf(std::u16string_view absolute) const override;
  /// Windows keeps no state of its own in file systems that a search could meet.
  bool IsKernelFileSystem(uint64_t) const override { return false; }
};
