#include "verify/WavpackFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wavpack/wavpack.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "support/text/Utf.h"

// Offsets of files beyond 4 GiB must survive the reader's ftello/fseeko.
static_assert(sizeof(off_t) == 8, "the WavPack reader needs a 64-bit off_t");

namespace {

constexpr char kCantOpen[] = "can't open file";
constexpr char kCantOpenCorrection[] = "can't open correction file";

// One file the library reads; its address is the library's file id. The library closes it
// through the reader's close callback, on WavpackCloseFile and also when it refuses a file while
// opening. After the open each one frees itself when closed; during the open OpenForCheck still
// needs it and cleans up itself.
struct OpenFile {
  FILE* file = nullptr;
  bool opening = true;
};

FILE* FileOf(void* id) { return static_cast<OpenFile*>(id)->file; }

int32_t ReadBytes(void* id, void* data, int32_t count) {
  if (count <= 0) return 0;
  return static_cast<int32_t>(std::fread(data, 1, static_cast<size_t>(count), FileOf(id)));
}

int32_t WriteBytes(void*, void*, int32_t) { return 0; }

int64_t GetPos(void* id) { return ftello(FileOf(id)); }

int SetPosAbs(void* id, int64_t pos) { return fseeko(FileOf(id), pos, SEEK_SET); }

int SetPosRel(void* id, int64_t delta, int mode) { return fseeko(FileOf(id), delta, mode); }

int PushBackByte(void* id, int c) { return std::ungetc(c, FileOf(id)); }

int64_t GetLength(void* id) {
  struct stat st;
  if (fstat(fileno(FileOf(id)), &st) != 0) return 0;
  return st.st_size;
}

// Only regular files are opened, and those can always seek.
int CanSeek(void*) { return 1; }

int TruncateHere(void*) { return -1; }

int Close(void* id) {
  auto* member = static_cast<OpenFile*>(id);
  const int result = member->file ? std::fclose(member->file) : 0;
  member->file = nullptr;
  if (!member->opening) delete member;
  return result;
}

WavpackStreamReader64 fileReader = {ReadBytes,    WriteBytes, GetPos,  SetPosAbs,    SetPosRel,
                                    PushBackByte, GetLength,  CanSeek, TruncateHere, Close};

// Opens a regular file for reading. Non-blocking first, so that a FIFO or device that carries
// the name can never stall the caller; such a file is refused.
FILE* OpenRegularFile(const std::string& bytes) {
  if (bytes.find('\0') != std::string::npos) return nullptr;
  const int fd = ::open(bytes.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* file = fdopen(fd, "rb");
  if (!file) ::close(fd);
  return file;
}

void SetError(char (&openError)[256], const char* text) {
  std::strncpy(openError, text, sizeof openError - 1);
  openError[sizeof openError - 1] = '\0';
}

}  // namespace

int CheckOpenFlags() { return OPEN_WVC | OPEN_ALT_TYPES | OPEN_DSD_NATIVE; }

WavpackContext* OpenForCheck(std::u16string_view path, char (&openError)[256]) {
  openError[0] = '\0';
  // The exact bytes go to open(), which has no special names: "-" is a file like any other.
  const std::string bytes = EncodeBytes(path);
  FILE* wv = OpenRegularFile(bytes);
  if (!wv) {
    SetError(openError, kCantOpen);
    return nullptr;
  }
  auto* wvFile = new (std::nothrow) OpenFile{wv};
  FILE* wvc = OpenRegularFile(bytes + "c");
  struct stat wvcStat;
  if (!wvc && ::lstat((bytes + "c").c_str(), &wvcStat) == 0) {
    // A correction file that is there but cannot be read must not quietly turn a lossless
    // check into a lossy one that skips the digest.
    std::fclose(wv);
    delete wvFile;
    SetError(openError, kCantOpenCorrection);
    return nullptr;
  }
  auto* wvcFile = wvc ? new (std::nothrow) OpenFile{wvc} : nullptr;
  if (!wvFile || (wvc && !wvcFile)) {
    std::fclose(wv);
    if (wvc) std::fclose(wvc);
    delete wvFile;
    delete wvcFile;
    SetError(openError, "not enough memory");
    return nullptr;
  }

  WavpackContext* context =
      WavpackOpenFileInputEx64(&fileReader, wvFile, wvcFile, openError, CheckOpenFlags(), 0);
  openError[sizeof openError - 1] = '\0';
  for (OpenFile* member : {wvFile, wvcFile}) {
    if (!member) continue;
    if (context) {
      // From now on WavpackCloseFile closes and frees it. One the library already let go of
      // stays allocated, as the library might still call back with it.
      member->opening = false;
    } else {
      if (member->file) std::fclose(member->file);
      delete member;
    }
  }
  if (!context && openError[0] == '\0') SetError(openError, kCantOpen);
  return context;
}
