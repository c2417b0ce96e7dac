#pragma once
// Tones through the sound card, standing in for the PC speaker's beep.
#include <cstddef>
#include <cstdint>
#include <vector>

struct Tone {
  int hz;
  int ms;
};

/// Plays the tones one after another through ALSA's "default" device and returns when they
/// have been played. Without a device it is silent; the device is looked for once per run.
void PlayTones(const Tone* tones, size_t count);

/// Square-wave samples (16-bit mono at `rate` per second) for the tones, one continuous wave
/// across tone changes; a tone of 0 Hz or less is silence.
std::vector<int16_t> RenderTones(const Tone* tones, size_t count, unsigned rate);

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
