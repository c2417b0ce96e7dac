#pragma once
// A file opened for a check: it owns the library's context, and with it the file and its
// correction file, from the open to the close, and answers what the verdict asks of it.
#include <array>
#include <cstdint>
#include <string_view>

#include "verify/WavpackFile.h"

/// Header sample count meaning "unknown" (the library's -1).
inline constexpr uint64_t kUnknownSampleCount = UINT64_MAX;

class CheckedFile {
 public:
  CheckedFile() = default;
  /// Takes over a context opened elsewhere (tests, fuzzing).
  explicit CheckedFile(WavpackContext* context) : context_(context) {}
  ~CheckedFile() { Close(); }
  CheckedFile(CheckedFile&& other) noexcept : context_(other.Release()) {}
  CheckedFile& operator=(CheckedFile&& other) noexcept;
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;

  /// Closes what is open, then opens `path` as OpenForCheck does. False with the reason in
  /// `openError` when it cannot be opened.
  bool Open(std::u16string_view path, char (&openError)[256], ReadReport* report = nullptr,
            StreamReader reader = nullptr);
  /// Closes the file and its correction file; nothing when none is open.
  void Close();
  /// Gives up the context without closing it.
  WavpackContext* Release();

  bool IsOpen() const { return context_ != nullptr; }
  /// The library's context, for decoding; null when none is open.
  WavpackContext* Context() const { return context_; }

  /// The file is of the format older than version 4.
  bool OldFormat() const;
  /// The length the header gives, in samples per channel, or kUnknownSampleCount.
  uint64_t HeaderSamples() const;
  /// The digest the file stores; false when it stores none or it cannot be read.
  bool StoredDigest(std::array<uint8_t, 16>& digest) const;
  /// Blocks that failed their checksum or were missing so far.
  int BlockErrors() const;
  /// A correction file was handed to the library (`report` says so) and the library does not
  /// use it (an empty file, say): only the lossy part of the audio is checked.
  bool CorrectionUnused(const ReadReport& report) const;

 private:
  WavpackContext* context_ = nullptr;
};

/// The version of the WavPack library the program runs with.
const char* WavpackLibraryVersion();
