/*
 * Owns one WavPack context and answers questions about the open file. Open, Close, Release and
 * move assignment keep context_ either null or solely owned here, while the query methods hand it
 * straight to the library and so belong after a successful Open.
 */
#include "verify/CheckedFile.h"

#include <wavpack/wavpack.h>

CheckedFile& CheckedFile::operator=(CheckedFile&& other) noexcept {
  if (this != &other) {
    // The old file is closed before the new context is taken; the self-test keeps an assignment to
    // itself from closing it.
    Close();
    context_ = other.Release();
  }
  return *this;
}

bool CheckedFile::Open(std::u16string_view path, char (&openError)[256], ReadReport* report,
                       StreamReader reader) {
  Close();
  context_ = OpenForCheck(path, openError, report, reader);
  return context_ != nullptr;
}

void CheckedFile::Close() {
  if (context_ != nullptr) WavpackCloseFile(context_);
  // Cleared so that a second Close does nothing.
  context_ = nullptr;
}

WavpackContext* CheckedFile::Release() {
  WavpackContext* context = context_;
  context_ = nullptr;
  return context;
}

bool CheckedFile::OldFormat() const { return WavpackGetVersion(context_) < 4; }

uint64_t CheckedFile::HeaderSamples() const {
  const int64_t n = WavpackGetNumSamples64(context_);
  // The library reports an unknown length as a negative count.
  return n < 0 ? kUnknownSampleCount : static_cast<uint64_t>(n);
}

bool CheckedFile::StoredDigest(std::array<uint8_t, 16>& digest) const {
  return WavpackGetMD5Sum(context_, digest.data()) != 0;
}

int CheckedFile::BlockErrors() const { return WavpackGetNumErrors(context_); }

bool CheckedFile::CorrectionUnused(const ReadReport& report) const {
  const int mode = WavpackGetMode(context_);
  // True when a correction file was opened for a hybrid file but the library's mode does not show
  // it in use.
  return report.correctionOpened && (mode & MODE_HYBRID) && !(mode & MODE_WVC);
}

const char* WavpackLibraryVersion() { return WavpackGetLibraryVersionString(); }
