/*
 * Checks the samples that RenderTones makes from a list of tones, each a frequency in Hz and a
 * length in milliseconds. Length, pitch and amplitude are checked separately, with the pitch read
 * from the number of sign changes.
 */
#include "platform/Sound.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int SignChanges(const std::vector<int16_t>& samples) {
  int changes = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    if ((samples[i] < 0) != (samples[i - 1] < 0)) ++changes;
  }
  return changes;
}

TEST(RenderTonesTest, SquareWaveOfTheRightLengthAndPitch) {
  struct Row {
    const char* what;
    std::vector<Tone> tones;
    unsigned rate;
    size_t samples;
    int signChanges;
  };
  // At 8000 samples a second, 100 Hz has a half wave of 40 samples, so 800 samples hold 20 half
  // waves and 19 changes between them. The split tone gives the same 19 only if the phase carries
  // over from one tone to the next.
  const Row rows[] = {
      {"100 Hz for 100 ms", {{100, 100}}, 8000, 800, 19},
      {"the alert pair", {{50, 10}, {51, 10}}, 48000, 960, 2},
      {"a whole alert", std::vector<Tone>(48, Tone{50, 10}), 48000, 23040, 47},
      {"split tone stays one wave", {{100, 50}, {100, 50}}, 8000, 800, 19},
      {"nothing for no time", {{440, 0}, {440, -5}}, 8000, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<int16_t> s = RenderTones(row.tones.data(), row.tones.size(), row.rate);
    EXPECT_EQ(s.size(), row.samples);
    EXPECT_EQ(SignChanges(s), row.signChanges);
    for (int16_t v : s) ASSERT_TRUE(v == 8192 || v == -8192) << v;
  }
  // A frequency of 0 is a rest: 10 ms at 8000 samples a second must still yield 80 samples, all
  // zero.
  const Tone rest{0, 10};
  const std::vector<int16_t> silence = RenderTones(&rest, 1, 8000);
  EXPECT_EQ(silence, std::vector<int16_t>(80, 0));
}

}  // namespace
