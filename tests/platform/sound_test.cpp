/*
 * Tests how tones are rendered to samples and how they are played through ALSA when the device is
 * missing, silent or not configured. RenderTones is checked by length, sign changes and amplitude.
 * The playing tests redirect stderr around the calls, because they require that the sound library
 * prints nothing, and they use the player's count of open attempts to see that one attempt serves
 * repeated plays.
 */
#include "platform/Sound.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace {

// Everything written to stderr while `body` runs.
template <class Body>
std::string CaptureStderr(Body body) {
  // The flushes on both sides of the body keep earlier buffered text out of the file and get the
  // body's text into it before descriptor 2 is restored.
  fflush(stderr);
  char path[] = "/tmp/qb-stderr-XXXXXX";
  const int file = ::mkstemp(path);
  // Redirecting the descriptor rather than a C++ stream also catches what a C library writes to
  // stderr.
  const int saved = ::dup(2);
  ::dup2(file, 2);
  body();
  fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ::unlink(path);
  return text;
}

// A square wave of n half waves has n - 1 sign changes. Zero counts as positive here.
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
  // 100 Hz for 100 ms is 10 periods, so 20 half waves and 19 changes, in 8000 * 0.1 = 800 samples.
  // In the alert pair the phase runs on between tones: 50 Hz flips after 480 samples, and 51 Hz
  // flips again about 471 samples later, just before sample 960. Restarting the phase at each tone
  // would change these counts.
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
  // Frequency 0 is a rest: it still takes its time, 8000 * 10 / 1000 = 80 samples, but all of them
  // are zero.
  const Tone rest{0, 10};
  const std::vector<int16_t> silence = RenderTones(&rest, 1, 8000);
  EXPECT_EQ(silence, std::vector<int16_t>(80, 0));
}

TEST(TonePlayerTest, MissingDeviceIsSilentAndNotTriedAgain) {
  TonePlayer player("quillbrook_no_such_device");
  const Tone tones[] = {{50, 10}, {51, 10}};
  const std::string err = CaptureStderr([&] {
    player.Play(tones, 2);
    player.Play(tones, 2);
  });
  EXPECT_EQ(err, "");  // ALSA would say "Unknown PCM" here
  EXPECT_FALSE(player.IsOpen());
  // The second Play adds no attempt, so the failure of the first is remembered.
  EXPECT_EQ(player.OpenAttempts(), 1);
}

TEST(TonePlayerTest, DeviceIsOpenedOnceAndKept) {
  // ALSA's null device takes the samples like a card would, without a sound.
  TonePlayer player("null");
  EXPECT_EQ(player.OpenAttempts(), 0);  // nothing happens before the first tone
  const Tone tones[] = {{50, 10}, {51, 10}};
  const std::string err = CaptureStderr([&] {
    player.Play(tones, 2);
    player.Play(tones, 2);
  });
  EXPECT_EQ(err, "");
  EXPECT_TRUE(player.IsOpen());
  EXPECT_EQ(player.OpenAttempts(), 1);
}

TEST(PlayTonesTest, WithoutADefaultDeviceNothingReachesStderr) {
  // An empty configuration has no "default" device, whatever this machine has.
  char path[] = "/tmp/qb-alsa-XXXXXX";
  ::close(::mkstemp(path));
  const char* saved = std::getenv("ALSA_CONFIG_PATH");
  // The value is copied before setenv replaces it, as the pointer from getenv may not survive the
  // change.
  const std::string savedValue = saved ? saved : "";
  ::setenv("ALSA_CONFIG_PATH", path, 1);
  const Tone tones[] = {{50, 10}, {51, 10}};
  const std::string err = CaptureStderr([&] { PlayTones(tones, 2); });
  if (saved) {
    ::setenv("ALSA_CONFIG_PATH", savedValue.c_str(), 1);
  } else {
    ::unsetenv("ALSA_CONFIG_PATH");
  }
  ::unlink(path);
  EXPECT_EQ(err, "");
}

}  // namespace
