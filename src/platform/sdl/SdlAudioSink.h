#pragma once
// Plays clips through an SDL audio device: a callback mixes the voices (under SDL's audio-device lock,
// the only place the audio thread meets the main thread). The device is paused while nothing plays, so
// an idle game wakes no audio thread.

#include <SDL.h>

#include <memory>
#include <vector>

#include "platform/core/Audio.h"

namespace rummy::platform {

class SdlAudioSink : public AudioSink {
 public:
  // Opens the default output device; `isOpen()` is false (and play does nothing) when there is none.
  SdlAudioSink();
  ~SdlAudioSink() override;
  bool isOpen() const { return mDevice != 0; }

  void play(std::uint64_t voice, std::shared_ptr<const AudioClip> clip, float volume) override;
  void stop(std::uint64_t voice) override;
  void stopAll() override;
  void frame() override;

 private:
  struct Voice {
    std::uint64_t id;
    std::shared_ptr<const AudioClip> clip;
    double position;  // in clip samples
    double step;      // clip samples per output sample
    float volume;
  };
  static void callback(void* self, Uint8* stream, int length);
  void mix(std::int16_t* out, int samples);

  SDL_AudioDeviceID mDevice = 0;
  int mRate = 44100;
  std::vector<Voice> mVoices;
  bool mPaused = true;
};

}  // namespace rummy::platform
