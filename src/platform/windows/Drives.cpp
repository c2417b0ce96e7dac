/*
 * Classifies drive paths by their text alone, without asking whether the drive exists. RootOf
 * returns a view into the static kRoots, so the result outlives the path passed in and has an
 * upper-case letter and a backslash.
 */
#include "platform/windows/Drives.h"

namespace {

constexpr char16_t kRoots[] =
    u"A:\\B:\\C:\\D:\\E:\\F:\\G:\\H:\\I:\\J:\\K:\\L:\\M:\\N:\\O:\\P:\\Q:\\R:\\S:\\T:\\U:\\V:\\W:"
    u"\\X:\\Y:\\Z:\\";

// The letter's index, or -1.
int LetterIndex(char16_t unit) {
  if (unit >= u'A' && unit <= u'Z') return unit - u'A';
  if (unit >= u'a' && unit <= u'z') return unit - u'a';
  return -1;
}

bool HasDriveRoot(std::u16string_view path) {
  return path.size() >= 3 && LetterIndex(path[0]) >= 0 && path[1] == u':' &&
         (path[2] == u'\\' || path[2] == u'/');
}

}  // namespace

bool DriveLetters::IsDriveRoot(std::u16string_view absolute) const {
  return absolute.size() == 3 && HasDriveRoot(absolute);
}

std::u16string_view DriveLetters::RootOf(std::u16string_view absolute) const {
  if (!HasDriveRoot(absolute)) return {};
  // Each root takes three units: "d:/x" has index 3, so offset 9 gives "D:\".
  return std::u16string_view(kRoots + 3 * LetterIndex(absolute[0]), 3);
}

const DriveTable& SystemDrives() {
  static const DriveLetters drives;
  return drives;
}
