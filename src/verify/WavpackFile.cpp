#include "verify/WavpackFile.h"

#include <wavpack/wavpack.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "platform/FileListing.h"
#include "platform/FileStream.h"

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

int64_t GetPos(void* id) { return StreamPosition(FileOf(id)); }

int SetPosAbs(void* id, int64_t pos) { return SeekStream(FileOf(id), pos, SEEK_SET); }

int SetPosRel(void* id, int64_t delta, int mode) { return SeekStream(FileOf(id), delta, mode); }

int PushBackByte(void* id, int c) { return std::ungetc(c, FileOf(id)); }

int64_t GetLength(void* id) { return StreamFileSize(FileOf(id)); }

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

void SetError(char (&openError)[256], const char* text) {
  std::strncpy(openError, text, sizeof openError - 1);
  openError[sizeof openError - 1] = '\0';
}

}  // namespace

int CheckOpenFlags() { return OPEN_WVC | OPEN_ALT_TYPES | OPEN_DSD_NATIVE; }

WavpackContext* OpenForCheck(std::u16string_view path, char (&openError)[256]) {
  openError[0] = '\0';
  // The path goes to the file system as it is, which has no special names: "-" is a file like
  // any other.
  FILE* wv = OpenRegularFile(path, FileAccess::Read);
  if (!wv) {
    SetError(openError, kCantOpen);
    return nullptr;
  }
  auto* wvFile = new (std::nothrow) OpenFile{wv};
  const std::u16string wvcPath = std::u16string(path) + u"c";
  FILE* wvc = OpenRegularFile(wvcPath, FileAccess::Read);
  if (!wvc && ItemExists(wvcPath)) {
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
