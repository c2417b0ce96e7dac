#include "platform/linux/MountTable.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/Utf.h"

namespace {

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// The kernel writes space, tab, line feed and backslash in a mount point as \ooo.
std::string Unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

// The fifth space-separated field of one line, or empty when the line has fewer.
std::string_view FifthField(std::string_view line) {
  size_t pos = 0;
  for (int field = 0; field < 4; ++field) {
    pos = line.find(' ', pos);
    if (pos == std::string_view::npos) return {};
    ++pos;
  }
  const size_t end = line.find(' ', pos);
  return line.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
}

// True when mount (clean and absolute) is path or one of its parent folders.
bool Contains(std::u16string_view mount, std::u16string_view path) {
  if (!path.starts_with(mount)) return false;
  return path.size() == mount.size() || mount == u"/" || path[mount.size()] == u'/';
}

}  // namespace

MountTable::MountTable() : points_{u"/"} {}

MountTable MountTable::FromMountInfo(std::string_view text) {
  MountTable table;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::string point = Unescape(FifthField(line));
    if (point.empty() || point[0] != '/') continue;
    // "/media/usb/" and "/media/usb" are one mount point; the root keeps its slash.
    if (point.size() > 1 && point.back() == '/') point.pop_back();
    table.points_.push_back(DecodeBytes(point));
  }
  std::sort(table.points_.begin(), table.points_.end());
  table.points_.erase(std::unique(table.points_.begin(), table.points_.end()), table.points_.end());
  return table;
}

const DriveTable& SystemDrives() {
  static const MountTable table = [] {
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    if (!in) return MountTable();
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return MountTable::FromMountInfo(text);
  }();
  return table;
}

bool MountTable::IsDriveRoot(std::u16string_view path) const {
  return std::binary_search(points_.begin(), points_.end(), path);
}

std::u16string_view MountTable::RootOf(std::u16string_view path) const {
  std::u16string_view best;
  for (const std::u16string& point : points_) {
    if (point.size() > best.size() && Contains(point, path)) best = point;
  }
  return best;
}
