#include "platform/Sound.h"

namespace {

// A quarter of full scale: a square wave is loud for its amplitude.
constexpr int16_t kAmplitude = 8192;

}  // namespace

std::vector<int16_t> RenderTones(const Tone* tones, size_t count, unsigned rate) {
  std::vector<int16_t> samples;
  double phase = 0;  // in cycles, kept across tones so that no click sits between them
  for (size_t t = 0; t < count; ++t) {
    const Tone& tone = tones[t];
    if (tone.ms <= 0) continue;
    const uint64_t n = static_cast<uint64_t>(tone.ms) * rate / 1000;
    const double step = tone.hz > 0 ? static_cast<double>(tone.hz) / rate : 0;
    for (uint64_t i = 0; i < n; ++i) {
      if (tone.hz <= 0) {
        samples.push_back(0);
        continue;
      }
      samples.push_back(phase < 0.5 ? kAmplitude : static_cast<int16_t>(-kAmplitude));
      phase += step;
      phase -= static_cast<int64_t>(phase);
    }
  }
  return samples;
}
