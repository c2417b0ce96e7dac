#pragma once
// Tones through the sound card, standing in for the PC speaker's beep.
#include <cstddef>
#include <cstdint>
#include <vector>

struct Tone {
  int hz;
  int ms;
};

/// Plays the tones one after another through the system's default sound device and returns
/// when they have been played. Without a device it is silent; the device is looked for once per
/// run.
void PlayTones(const Tone* tones, size_t count);

/// Square-wave samples (16-bit mono at `rate` per second) for the tones, one continuous wave
/// across tone changes; a tone of 0 Hz or less is silence.
std::vector<int16_t> RenderTones(const Tone* tones, size_t count, unsigned rate);
