/*
 * Turns the kernel's mount list into two sorted vectors, one of mount points and one of the
 * devices behind kernel file systems, and answers path and device queries from them. FromMountInfo
 * splits each line into fields, decodes the mount point, and sorts and deduplicates both vectors
 * before it hands the table out. The binary searches in the query methods depend on that order.
 * SystemDrives builds one table on its first call and keeps it for the life of the process, so
 * later mounts do not appear in it.
 */
#include "platform/linux/Drives.h"

#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <charconv>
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
    // A first digit of at most 3 keeps the value within one byte (\377 is 255); \040 gives 0 * 64
    // + 4 * 8 + 0 = 32, a space. A backslash without three such digits after it is copied as it
    // stands.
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

// The space-separated field `index` (0 for the first) of one line, or empty when the line has
// fewer.
std::string_view Field(std::string_view line, int index) {
  size_t pos = 0;
  for (int field = 0; field < index; ++field) {
    pos = line.find(' ', pos);
    if (pos == std::string_view::npos) return {};
    ++pos;
  }
  const size_t end = line.find(' ', pos);
  return line.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
}

// The file system type: the first field after the " - " that ends the optional fields.
std::string_view TypeField(std::string_view line) {
  // The number of optional fields varies, so the type has no fixed index and is found from the
  // separator.
  const size_t separator = line.find(" - ");
  return separator == std::string_view::npos ? std::string_view()
                                             : Field(line.substr(separator + 3), 0);
}

// "major:minor" as the device number that stat reports; false when it is not that form.
bool ParseDevice(std::string_view text, uint64_t& device) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  unsigned major = 0, minor = 0;
  const char* end = text.data() + text.size();
  const auto a = std::from_chars(text.data(), text.data() + colon, major);
  const auto b = std::from_chars(text.data() + colon + 1, end, minor);
  // Both numbers must use up their whole side of the colon, so "8:1x" is refused.
  if (a.ec != std::errc() || a.ptr != text.data() + colon || b.ec != std::errc() || b.ptr != end) {
    return false;
  }
  device = makedev(major, minor);
  return true;
}

// True when mount (clean and absolute) is path or one of its parent folders.
bool Contains(std::u16string_view mount, std::u16string_view path) {
  if (!path.starts_with(mount)) return false;
  // The size test comes first so that the index stays in range. The slash test keeps "/media/usb"
  // from containing "/media/usb2"; the root needs its own case because its slash is already part
  // of the prefix.
  return path.size() == mount.size() || mount == u"/" || path[mount.size()] == u'/';
}

}  // namespace

bool KernelFileSystemType(std::string_view type) {
  static constexpr std::array<std::string_view, 17> kTypes = {
      "proc",       "sysfs",   "devtmpfs",  "devpts",   "cgroup",     "cgroup2",
      "securityfs", "debugfs", "tracefs",   "pstore",   "bpf",        "configfs",
      "fusectl",    "mqueue",  "hugetlbfs", "efivarfs", "binfmt_misc"};
  return std::find(kTypes.begin(), kTypes.end(), type) != kTypes.end();
}

MountTable::MountTable() : points_{u"/"} {}

MountTable MountTable::FromMountInfo(std::string_view text) {
  MountTable table;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::string point = Unescape(Field(line, 4));
    if (point.empty() || point[0] != '/') continue;
    uint64_t device = 0;
    // A device that does not parse costs only the device entry; the mount point is still added
    // below.
    if (KernelFileSystemType(TypeField(line)) && ParseDevice(Field(line, 2), device)) {
      table.kernelDevices_.push_back(device);
    }
    // "/media/usb/" and "/media/usb" are one mount point; the root keeps its slash.
    if (point.size() > 1 && point.back() == '/') point.pop_back();
    table.points_.push_back(DecodeBytes(point));
  }
  // Sorting brings duplicates together for unique, such as the root from the constructor and the
  // root's own line, or mounts stacked on one point.
  std::sort(table.points_.begin(), table.points_.end());
  table.points_.erase(std::unique(table.points_.begin(), table.points_.end()), table.points_.end());
  std::vector<uint64_t>& devices = table.kernelDevices_;
  std::sort(devices.begin(), devices.end());
  devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
  return table;
}

const DriveTable& SystemDrives() {
  static const MountTable table = [] {
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    if (!in) return MountTable();
    // Files in /proc report no useful size, so the text is read until the stream ends.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return MountTable::FromMountInfo(text);
  }();
  return table;
}

bool MountTable::IsDriveRoot(std::u16string_view path) const {
  // Only an exact match counts, so a path with a trailing slash is not found, except the root.
  return std::binary_search(points_.begin(), points_.end(), path);
}

std::u16string_view MountTable::RootOf(std::u16string_view path) const {
  std::u16string_view best;
  for (const std::u16string& point : points_) {
    // Every mount point that passes Contains is a prefix of path, so the longest is the innermost:
    // "/media/usb/a" gives "/media/usb" over "/". The result views a string in points_ and must
    // not outlive the table.
    if (point.size() > best.size() && Contains(point, path)) best = point;
  }
  return best;
}

bool MountTable::IsKernelFileSystem(uint64_t device) const {
  return std::binary_search(kernelDevices_.begin(), kernelDevices_.end(), device);
}
