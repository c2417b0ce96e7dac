/*
 * Renders tones to 16-bit mono samples and plays them synchronously through ALSA. The device is
 * opened by the first non-empty request and stays open between requests, each of which prepares
 * it, writes all samples and drains it. Failures are silent: playing just ends early.
 */
#include "platform/linux/Sound.h"

#include <alsa/asoundlib.h>

namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kLatencyUs = 100000;
constexpr int kMaxRecoveries = 3;

// ALSA reports its troubles on stderr by default, right into the console display.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  static const bool silenced = [] {
    snd_lib_error_set_handler(IgnoreAlsaError);
    return true;
  }();
  (void)silenced;
}

}  // namespace

TonePlayer::TonePlayer(const char* device) : device_(device) {}

TonePlayer::~TonePlayer() {
  if (pcm_) snd_pcm_close(static_cast<snd_pcm_t*>(pcm_));
}

bool TonePlayer::EnsureOpen() {
  if (pcm_) return true;
  // The attempt is counted before opening, so after one failure later calls return here without
  // touching the device.
  if (openAttempts_ > 0) return false;
  ++openAttempts_;
  SilenceAlsa();
  snd_pcm_t* pcm = nullptr;
  // Non-blocking open: a busy device must not hold up the run; playing itself then blocks.
  if (snd_pcm_open(&pcm, device_, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
  // Back to blocking mode, so that writes wait for room in the buffer.
  if (snd_pcm_nonblock(pcm, 0) < 0 ||
      snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                         kLatencyUs) < 0) {
    snd_pcm_close(pcm);
    return false;
  }
  pcm_ = pcm;
  return true;
}

void TonePlayer::Play(const Tone* tones, size_t count) {
  if (count == 0 || !EnsureOpen()) return;
  const std::vector<int16_t> samples = RenderTones(tones, count, kRate);
  auto* pcm = static_cast<snd_pcm_t*>(pcm_);
  // The last drain left the device stopped.
  if (snd_pcm_prepare(pcm) < 0) return;
  size_t done = 0;
  int recoveries = 0;
  while (done < samples.size()) {
    const snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples.data() + done, samples.size() - done);
    if (n < 0) {
      // Errors are counted over the whole call, not per write: three may be recovered from, the
      // fourth gives up.
      if (++recoveries > kMaxRecoveries || snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) {
        return;
      }
      continue;
    }
    // A write may take fewer frames than offered; with one channel a frame is one sample, so the
    // count advances the index directly.
    done += static_cast<size_t>(n);
  }
  // Waits until the queued samples have been heard.
  snd_pcm_drain(pcm);
}

void PlayTones(const Tone* tones, size_t count) {
  static TonePlayer player("default");
  player.Play(tones, count);
}
