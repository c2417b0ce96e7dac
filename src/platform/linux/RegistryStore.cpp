#include "platform/RegistryStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Utf.h"
#include "platform/linux/AtomicFile.h"
#include "platform/linux/DataHome.h"
#include "platform/linux/ReadAll.h"

namespace {

// Values are files named "=" + escaped name; key folders never start with "=" or "." (those are
// escaped), so values, keys and temporary files (".tmp-...") can never be mistaken for another.
constexpr char kValuePrefix = '=';
// Far above anything the registry side of this program stores; a bigger file is not a value.
constexpr off_t kMaxValueFile = 1 << 20;

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool FoldedEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

void AppendEscaped(std::string& out, char c) {
  static const char kHex[] = "0123456789ABCDEF";
  const auto u = static_cast<unsigned char>(c);
  out += '%';
  out += kHex[u >> 4];
  out += kHex[u & 15];
}

// '/' would split the name and '%' is the escape itself; everything else is kept as it is.
std::string Escape(std::string_view name, bool keyName) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool reservedStart = keyName && i == 0 && (c == '.' || c == kValuePrefix);
    if (c == '/' || c == '%' || c == '\0' || reservedStart) {
      AppendEscaped(out, c);
    } else {
      out += c;
    }
  }
  return out;
}

std::string TypeName(uint32_t type) {
  switch (type) {
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_DWORD: return "REG_DWORD";
    default: return "REG_" + std::to_string(type);
  }
}

bool ParseTypeName(std::string_view text, uint32_t& type) {
  if (text == "REG_SZ") {
    type = REG_SZ;
    return true;
  }
  if (text == "REG_EXPAND_SZ") {
    type = REG_EXPAND_SZ;
    return true;
  }
  if (text == "REG_DWORD") {
    type = REG_DWORD;
    return true;
  }
  if (text.substr(0, 4) != "REG_" || text.size() == 4 || text.size() > 14) return false;
  uint64_t value = 0;
  for (char c : text.substr(4)) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return false;
  type = static_cast<uint32_t>(value);
  return true;
}

enum class Lookup { Found, Missing, Failed };

// The entry of `folder` whose name equals `wanted` with A-Z folded; the exact name first.
Lookup FindEntry(int folder, const std::string& wanted, std::string& actual) {
  struct stat st;
  if (::fstatat(folder, wanted.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    actual = wanted;
    return Lookup::Found;
  }
  if (errno != ENOENT) return Lookup::Failed;
  // A fresh descriptor: a duplicate would share (and move) the key descriptor's offset.
  const int scan = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (scan < 0) return Lookup::Failed;
  DIR* dir = ::fdopendir(scan);
  if (!dir) {
    ::close(scan);
    return Lookup::Failed;
  }
  Lookup result = Lookup::Missing;
  while (const dirent* entry = ::readdir(dir)) {
    if (FoldedEqual(entry->d_name, wanted)) {
      actual = entry->d_name;
      result = Lookup::Found;
      break;
    }
  }
  ::closedir(dir);
  return result;
}

// Opens (creating when missing) the key folder `name` inside `folder`; never follows a link.
int OpenChild(int folder, const std::string& name) {
  std::string actual;
  switch (FindEntry(folder, name, actual)) {
    case Lookup::Found: break;
    case Lookup::Failed: return -1;
    case Lookup::Missing:
      if (::mkdirat(folder, name.c_str(), 0700) != 0 && errno != EEXIST) return -1;
      actual = name;
      break;
  }
  return ::openat(folder, actual.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

std::u16string RegistryFolderIn(std::u16string_view dataHome) {
  if (dataHome.empty()) return {};
  return std::u16string(dataHome) + u"/quillbrook/registry";
}

bool StoreKey::Open(std::u16string_view storeFolder, RegistryRoot root, std::u16string_view path,
                    bool forWrite) {
  Close();
  const std::u16string store = storeFolder.empty()
                                   ? RegistryFolderIn(DecodeBytes(DataHomeFromEnvironment()))
                                   : std::u16string(storeFolder);
  if (store.empty() || !MakeFolders(store)) return false;
  int folder = ::open(EncodeBytes(store).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;

  std::string names =
      root == RegistryRoot::HKEY_CLASSES_ROOT ? "HKEY_CLASSES_ROOT" : "HKEY_LOCAL_MACHINE";
  if (!path.empty()) names.append("\\").append(EncodeBytes(path));
  std::string_view rest = names;
  while (folder >= 0) {
    const size_t cut = rest.find('\\');
    const std::string_view name = rest.substr(0, cut);
    if (name.empty()) {
      ::close(folder);
      return false;
    }
    const int child = OpenChild(folder, Escape(name, true));
    ::close(folder);
    folder = child;
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  if (folder < 0) return false;
  // A key that cannot take a value is no writable key (read-only file systems included).
  if (forWrite && ::faccessat(folder, ".", W_OK, AT_EACCESS) != 0) {
    ::close(folder);
    return false;
  }
  handle_ = folder;
  return true;
}

bool StoreKey::ReadValue(std::u16string_view name, uint32_t& type, void* data,
                         uint32_t& size) const {
  if (handle_ < 0) return false;
  const int folder = static_cast<int>(handle_);
  std::string actual;
  if (FindEntry(folder, kValuePrefix + Escape(EncodeBytes(name), false), actual) != Lookup::Found) {
    return false;
  }
  const int fd = ::openat(folder, actual.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  std::string content;
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxValueFile &&
                  ReadAll(fd, content, static_cast<size_t>(kMaxValueFile));
  ::close(fd);
  if (!ok) return false;

  const size_t newline = content.find('\n');
  uint32_t storedType;
  if (newline == std::string::npos ||
      !ParseTypeName(std::string_view(content).substr(0, newline), storedType)) {
    return false;
  }
  const size_t length = content.size() - newline - 1;
  if (length > size) return false;
  if (length) std::memcpy(data, content.data() + newline + 1, length);
  type = storedType;
  size = static_cast<uint32_t>(length);
  return true;
}

bool StoreKey::WriteValue(std::u16string_view name, uint32_t type, const void* data,
                          uint32_t size) {
  if (handle_ < 0) return false;
  const int folder = static_cast<int>(handle_);
  const std::string wanted = kValuePrefix + Escape(EncodeBytes(name), false);
  std::string actual;
  switch (FindEntry(folder, wanted, actual)) {
    case Lookup::Found: break;
    case Lookup::Missing: actual = wanted; break;
    case Lookup::Failed: return false;
  }
  std::string content = TypeName(type) + "\n";
  content.append(static_cast<const char*>(data), size);
  return WriteFileAtomicallyAt(folder, actual, content, 0600);
}

void StoreKey::Close() {
  // Linux releases the descriptor even when close reports an error; closing it again could
  // hit a descriptor that has since been reused.
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}
