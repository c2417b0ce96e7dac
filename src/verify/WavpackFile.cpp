#include "verify/WavpackFile.h"

#include <wavpack/wavpack.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "platform/BackgroundRead.h"
#include "platform/FileStream.h"
#include "platform/Utf.h"
#include "verify/PieceReader.h"

namespace {

constexpr char kCantOpen[] = "can't open file";

bool IsUpper(char16_t ch) { return ch >= u'A' && ch <= u'Z'; }

char16_t Folded(char16_t ch) { return IsUpper(ch) ? static_cast<char16_t>(ch - u'A' + u'a') : ch; }

// One file the library reads; its address is the library's file id. The library closes it
// through the reader's close callback, on WavpackCloseFile and also when it refuses a file while
// opening. After the open each one frees itself when closed; during the open OpenForCheck still
// needs it and cleans up itself.
struct OpenFile final : PieceSource {
  std::FILE* file = nullptr;
  std::unique_ptr<BackgroundRead> background;  // made when a piece is first read ahead
  std::optional<PieceReader> pieces;           // while `file` is open
  CheckedStream which = CheckedStream::File;
  StreamReader reader = nullptr;
  ReadReport* report = nullptr;
  bool opening = true;
  std::optional<std::u16string> failure;  // the first failed read
  // A correction file is looked for on the library's first use of it, which only a hybrid file
  // makes: until then `pendingFor` holds the checked file's path.
  std::optional<std::u16string> pendingFor;
  std::optional<std::u16string> refused;  // a correction file there that could not be opened

  void Take(std::FILE* opened) {
    file = opened;
    // A correction file is read alongside its file: half the piece keeps four hybrid files at
    // once within 48 MiB of buffers.
    pieces.emplace(*this, StreamFileSize(file),
                   which == CheckedStream::File ? kPieceBytes : kPieceBytes / 2);
  }
  int CloseStream() {
    pieces.reset();
    background.reset();
    const int result = file ? std::fclose(file) : 0;
    file = nullptr;
    return result;
  }

  size_t ReadAt(int64_t offset, void* data, size_t count, std::u16string& failed) override {
    return reader ? reader(which, file, offset, data, count, failed)
                  : ReadStreamAt(file, offset, data, count, failed);
  }
  // A test's reader reads only while its caller waits.
  bool StartReadAt(int64_t offset, void* data, size_t count) override {
    if (reader) return false;
    if (!background) background = OpenBackgroundRead(file);
    return background && background->Start(offset, data, count);
  }
  bool ReadOver() override { return !background || background->Over(); }
  size_t FinishRead(std::u16string& failed) override {
    return background ? background->Finish(failed) : 0;
  }
  double CachedShare() override { return StreamCachedShare(file); }
  void Release(int64_t offset, int64_t length) override { ReleaseCached(file, offset, length); }
  uint64_t Volume() override { return StreamVolume(file); }
};

// Finds and opens the correction file the first time the library touches it.
OpenFile* FileOf(void* id) {
  auto* member = static_cast<OpenFile*>(id);
  if (member->pendingFor) {
    const std::u16string path = std::move(*member->pendingFor);
    member->pendingFor.reset();
    for (const std::u16string& name : CorrectionFileNames(path)) {
      OpenedToRead opened = OpenFileToRead(name);
      if (opened.outcome == OpenOutcome::Opened) {
        member->Take(opened.file);
        if (member->report) {
          member->report->correctionOpened = true;
          member->report->correctionPath = name;
        }
        break;
      }
      if (opened.outcome == OpenOutcome::Refused) {
        member->refused = std::move(opened.reason);
        break;
      }
    }
  }
  return member->file ? member : nullptr;
}

int32_t ReadBytes(void* id, void* data, int32_t count) {
  OpenFile* member = FileOf(id);
  if (count <= 0 || member == nullptr) return 0;
  std::u16string failure;
  const size_t n = member->pieces->Read(data, static_cast<size_t>(count), failure);
  if (!failure.empty() && !member->failure) {
    member->failure = failure;
    if (member->report) {
      auto& slot = member->which == CheckedStream::File ? member->report->fileFailure
                                                        : member->report->correctionFailure;
      slot = std::move(failure);
    }
  }
  return static_cast<int32_t>(n);
}

int32_t WriteBytes(void*, void*, int32_t) { return 0; }

int64_t GetPos(void* id) {
  OpenFile* member = FileOf(id);
  return member ? member->pieces->Position() : -1;
}

int SetPosAbs(void* id, int64_t pos) {
  OpenFile* member = FileOf(id);
  return member && member->pieces->Seek(pos) ? 0 : -1;
}

int SetPosRel(void* id, int64_t delta, int mode) {
  OpenFile* member = FileOf(id);
  if (member == nullptr) return -1;
  const int64_t base = mode == SEEK_CUR   ? member->pieces->Position()
                       : mode == SEEK_END ? StreamFileSize(member->file)
                                          : 0;
  return member->pieces->Seek(base + delta) ? 0 : -1;
}

// The library only ever puts back the byte it has just read.
int PushBackByte(void* id, int c) {
  OpenFile* member = FileOf(id);
  return member && c != EOF && member->pieces->Unread() ? c : EOF;
}

int64_t GetLength(void* id) {
  OpenFile* member = FileOf(id);
  return member ? StreamFileSize(member->file) : 0;
}

// Only regular files are opened, and those can always seek.
int CanSeek(void*) { return 1; }

int TruncateHere(void*) { return -1; }

int Close(void* id) {
  auto* member = static_cast<OpenFile*>(id);
  const int result = member->CloseStream();
  if (!member->opening) delete member;
  return result;
}

WavpackStreamReader64 fileReader = {ReadBytes,    WriteBytes, GetPos,  SetPosAbs,    SetPosRel,
                                    PushBackByte, GetLength,  CanSeek, TruncateHere, Close};

// Where the audio begins, read through the library's own reader; the read position is put back
// where the library left it.
FileStart StartOf(OpenFile* wv, bool knownGood) {
  const int64_t resume = fileReader.get_pos(wv);
  const FileStart start = FindFileStart(
      [wv](uint64_t offset, void* data, size_t count) -> size_t {
        if (fileReader.set_pos_abs(wv, static_cast<int64_t>(offset)) != 0) return 0;
        const int32_t n = fileReader.read_bytes(wv, data, static_cast<int32_t>(count));
        return n > 0 ? static_cast<size_t>(n) : 0;
      },
      knownGood);
  fileReader.set_pos_abs(wv, resume);
  return start;
}

void SetError(char (&openError)[256], const std::string& text) {
  const size_t n = std::min(text.size(), sizeof openError - 1);
  std::memcpy(openError, text.data(), n);
  openError[n] = '\0';
}

}  // namespace

int CheckOpenFlags() { return OPEN_WVC | OPEN_ALT_TYPES | OPEN_DSD_NATIVE; }

std::vector<std::u16string> CorrectionFileNames(std::u16string_view path) {
  const bool upper = !path.empty() && IsUpper(path.back());
  std::vector<std::u16string> names = {std::u16string(path) + (upper ? u"C" : u"c"),
                                       std::u16string(path) + (upper ? u"c" : u"C")};
  const size_t n = path.size();
  if (n >= 3 && path[n - 3] == u'.' && Folded(path[n - 2]) == u'w' && Folded(path[n - 1]) == u'v') {
    const std::u16string stem(path.substr(0, n - 2));
    for (const char16_t* ending :
         {u"wvc", u"WVC", u"wvC", u"wVc", u"wVC", u"Wvc", u"WvC", u"WVc"}) {
      std::u16string name = stem + ending;
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  return names;
}

WavpackContext* OpenForCheck(std::u16string_view path, char (&openError)[256], ReadReport* report,
                             StreamReader reader) {
  openError[0] = '\0';
  if (report) *report = ReadReport{};
  // The path goes to the file system as it is, which has no special names: "-" is a file like
  // any other.
  std::FILE* wv = OpenRegularFile(path, FileAccess::Read);
  if (!wv) {
    SetError(openError, kCantOpen);
    return nullptr;
  }
  auto* wvFile = new (std::nothrow) OpenFile;
  auto* wvcFile = new (std::nothrow) OpenFile;
  if (!wvFile || !wvcFile) {
    std::fclose(wv);
    delete wvFile;
    delete wvcFile;
    SetError(openError, "not enough memory");
    return nullptr;
  }
  wvFile->Take(wv);
  wvcFile->which = CheckedStream::Correction;
  wvcFile->pendingFor = std::u16string(path);
  for (OpenFile* member : {wvFile, wvcFile}) {
    member->reader = reader;
    member->report = report;
  }

  WavpackContext* context =
      WavpackOpenFileInputEx64(&fileReader, wvFile, wvcFile, openError, CheckOpenFlags(), 0);
  openError[sizeof openError - 1] = '\0';
  const bool hybrid = context && (WavpackGetMode(context) & MODE_HYBRID);
  // Looked for even when the library did not ask, so that one it left alone is still reported.
  if (hybrid) FileOf(wvcFile);
  // A correction file that is there but cannot be read must not quietly turn a lossless check
  // into a lossy one that skips the digest; a file that is not hybrid does without it.
  if (hybrid && wvcFile->refused) {
    SetError(openError, "can't open correction file: " + EncodeBytes(*wvcFile->refused));
    WavpackCloseFile(context);
    context = nullptr;
  } else if (!context && wvFile->failure) {
    // The library's words would blame the file's content for what the disk did.
    SetError(openError, "can't read file: " + EncodeBytes(*wvFile->failure));
  } else if (!context && wvcFile->failure) {
    SetError(openError, "can't read correction file: " + EncodeBytes(*wvcFile->failure));
  }
  for (OpenFile* member : {wvFile, wvcFile}) {
    if (context) {
      // From now on WavpackCloseFile closes and frees it. One the library already let go of
      // stays allocated, as the library might still call back with it.
      member->opening = false;
    } else {
      member->CloseStream();
      delete member;
    }
  }
  if (!context && openError[0] == '\0') SetError(openError, kCantOpen);
  if (context && report && WavpackGetVersion(context) >= 4)
    report->start = StartOf(wvFile, WavpackGetNumErrors(context) == 0);
  return context;
}

WavpackContext* OpenWithoutCorrection(std::u16string_view path, ReadReport* report,
                                      StreamReader reader) {
  if (report) *report = ReadReport{};
  std::FILE* wv = OpenRegularFile(path, FileAccess::Read);
  auto* wvFile = wv ? new (std::nothrow) OpenFile : nullptr;
  if (!wvFile) {
    if (wv) std::fclose(wv);
    return nullptr;
  }
  wvFile->Take(wv);
  wvFile->reader = reader;
  wvFile->report = report;
  char error[80];
  WavpackContext* context = WavpackOpenFileInputEx64(&fileReader, wvFile, nullptr, error,
                                                     CheckOpenFlags() & ~OPEN_WVC, 0);
  if (context) {
    wvFile->opening = false;
  } else {
    wvFile->CloseStream();
    delete wvFile;
  }
  return context;
}
