#include "platform/FileStream.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>

#include "platform/windows/ErrorText.h"
#include "platform/windows/SystemPath.h"
#include "platform/windows/WinApi.h"

namespace {

// A handle that is a regular file on a disk: not a folder, a device, a pipe or a link. Other
// reparse points (deduplicated, compressed or cloud files) are the files themselves.
bool IsRegularFile(HANDLE file) {
  FILE_ATTRIBUTE_TAG_INFO info;
  if (GetFileType(file) != FILE_TYPE_DISK ||
      !GetFileInformationByHandleEx(file, FileAttributeTagInfo, &info, sizeof info)) {
    return false;
  }
  if (info.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return false;
  return !(info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
         !IsReparseTagNameSurrogate(info.ReparseTag);
}

// The runtime's stream over a handle; the stream owns the handle from here on.
std::FILE* StreamOf(HANDLE file, bool write) {
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file),
                                 _O_BINARY | (write ? _O_WRONLY : _O_RDONLY));
  if (fd < 0) {
    CloseHandle(file);
    return nullptr;
  }
  std::FILE* stream = _fdopen(fd, write ? "wb" : "rb");
  if (stream == nullptr) _close(fd);
  return stream;
}

HANDLE HandleOf(std::FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

}  // namespace

std::FILE* OpenRegularFile(std::u16string_view path, FileAccess access, std::u16string* failure) {
  const auto fail = [failure](DWORD error) -> std::FILE* {
    if (failure) *failure = ErrorText(error);
    return nullptr;
  };
  std::wstring system;
  if (!SystemPath(path, system)) return fail(ERROR_INVALID_NAME);
  const bool write = access != FileAccess::Read;
  HANDLE file;
  if (write) {
    // The name itself is opened, never a link's target; a link found there is refused below.
    file = CreateFileW(system.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                       access == FileAccess::CreateNew ? CREATE_NEW : OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  } else {
    file = CreateFileW(system.c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) return fail(GetLastError());
  // An existing file is emptied only once it is known to be a regular one.
  const bool regular = IsRegularFile(file);
  if (!regular || (write && !SetEndOfFile(file))) {
    // What is no regular file is refused as the system refuses a folder.
    const DWORD error = regular ? GetLastError() : ERROR_ACCESS_DENIED;
    CloseHandle(file);
    return fail(error);
  }
  std::FILE* stream = StreamOf(file, write);
  return stream ? stream : fail(ERROR_TOO_MANY_OPEN_FILES);
}

OpenedToRead OpenFileToRead(std::u16string_view path) {
  OpenedToRead result;
  std::wstring system;
  if (path.empty() || !SystemPath(path, system)) return result;
  HANDLE file = CreateFileW(
      system.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Only a file that is there and regular was refused; a folder is no file.
    const DWORD attributes = GetFileAttributesW(system.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD lookup = GetLastError();
      if (lookup == ERROR_FILE_NOT_FOUND || lookup == ERROR_PATH_NOT_FOUND ||
          lookup == ERROR_INVALID_NAME || lookup == ERROR_CANT_RESOLVE_FILENAME) {
        return result;
      }
    } else if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
      result.outcome = OpenOutcome::NotAFile;
      return result;
    } else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
               (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
      return result;  // a link that leads nowhere
    }
    result.outcome = OpenOutcome::Refused;
    result.reason = ErrorText(error);
    return result;
  }
  if (!IsRegularFile(file)) {
    CloseHandle(file);
    result.outcome = OpenOutcome::NotAFile;
    return result;
  }
  result.file = StreamOf(file, false);
  if (result.file == nullptr) {
    result.outcome = OpenOutcome::Refused;
    result.reason = ErrorText(ERROR_TOO_MANY_OPEN_FILES);
    return result;
  }
  result.outcome = OpenOutcome::Opened;
  return result;
}

size_t ReadStreamAt(std::FILE* file, int64_t offset, void* data, size_t count,
                    std::u16string& failure) {
  // A read that fails returns nothing of what it could read; from the first failure on the bytes
  // are asked for a page at a time, so that all before the fault come back.
  constexpr size_t kPage = 4096;
  const HANDLE handle = HandleOf(file);
  size_t done = 0;
  bool stepping = false;
  while (done < count) {
    // The offset goes with each call, so the handle's own position does not matter.
    OVERLAPPED at = {};
    const uint64_t from = static_cast<uint64_t>(offset) + done;
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    const DWORD ask =
        static_cast<DWORD>(std::min<size_t>(count - done, stepping ? kPage : 1u << 30));
    DWORD got = 0;
    if (!ReadFile(handle, static_cast<char*>(data) + done, ask, &got, &at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      if (!stepping && ask > kPage) {
        stepping = true;
        continue;
      }
      failure = ErrorText(error);
      break;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

// Files to read are opened with FILE_FLAG_SEQUENTIAL_SCAN, the cache's only hint for them.
double StreamCachedShare(std::FILE*) { return 0; }

void ReleaseCached(std::FILE*, int64_t, int64_t) {}

uint64_t StreamVolume(std::FILE* file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(HandleOf(file), &info)) return 0;
  return static_cast<uint64_t>(info.dwVolumeSerialNumber) + 1;
}

std::FILE* CreateFileStream(std::u16string_view path) {
  std::wstring system;
  if (!SystemPath(path, system)) return nullptr;
  HANDLE file = CreateFileW(system.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return StreamOf(file, true);
}

bool CommitToDisk(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  return FlushFileBuffers(HandleOf(file)) != 0;
}

int64_t StreamFileSize(std::FILE* file) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(HandleOf(file), &size)) return 0;
  return size.QuadPart;
}

bool RemoveFile(std::u16string_view path) {
  std::wstring system;
  return SystemPath(path, system) && DeleteFileW(system.c_str()) != 0;
}
