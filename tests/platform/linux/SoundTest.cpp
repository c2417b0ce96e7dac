#include "platform/linux/Sound.h"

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
  fflush(stderr);
  char path[] = "/tmp/qb-stderr-XXXXXX";
  const int file = ::mkstemp(path);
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

TEST(TonePlayerTest, MissingDeviceIsSilentAndNotTriedAgain) {
  TonePlayer player("quillbrook_no_such_device");
  const Tone tones[] = {{50, 10}, {51, 10}};
  const std::string err = CaptureStderr([&] {
    player.Play(tones, 2);
    player.Play(tones, 2);
  });
  EXPECT_EQ(err, "");  // ALSA would say "Unknown PCM" here
  EXPECT_FALSE(player.IsOpen());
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
