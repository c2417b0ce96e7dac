#pragma once
// Tones through an ALSA playback device.
#include <cstddef>

#include "platform/Sound.h"

/// One playback device, opened on first use and kept; a device that fails to open is never
/// tried again.
class TonePlayer {
 public:
  explicit TonePlayer(const char* device);
  ~TonePlayer();
  TonePlayer(const TonePlayer&) = delete;
  TonePlayer& operator=(const TonePlayer&) = delete;

  void Play(const Tone* tones, size_t count);
  bool IsOpen() const { return pcm_ != nullptr; }
  /// How often opening the device was tried (0 or 1).
  int OpenAttempts() const { return openAttempts_; }

 private:
  bool EnsureOpen();

  const char* device_;
  void* pcm_ = nullptr;
  int openAttempts_ = 0;
};
