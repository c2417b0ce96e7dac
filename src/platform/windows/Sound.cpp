#include "platform/Sound.h"

#include "platform/windows/WinApi.h"

// The system's own tone call: it returns when the tone has been played.
void PlayTones(const Tone* tones, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (tones[i].ms <= 0) continue;
    if (tones[i].hz <= 0) {
      Sleep(static_cast<DWORD>(tones[i].ms));
    } else {
      Beep(static_cast<DWORD>(tones[i].hz), static_cast<DWORD>(tones[i].ms));
    }
  }
}
