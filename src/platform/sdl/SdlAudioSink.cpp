/*
 * Keeps a list of voices that play and stop edit and the audio callback reads. Starting a clip
 * adds a voice and wakes the device; the callback moves each voice forward as it mixes; frame()
 * has to be called regularly to drop finished voices and put the device back to sleep.
 */
#include "platform/sdl/SdlAudioSink.h"

#include <algorithm>
#include <string>

#include "platform/core/Log.h"

namespace rummy::platform {

SdlAudioSink::SdlAudioSink() {
  if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    logWarning(std::string("no audio: ") + SDL_GetError());
    return;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &SdlAudioSink::callback;
  want.userdata = this;
  // Only the frequency may differ from the request, so mix() can count on 16-bit mono output,
  // while the real rate is read back from `have`.
  mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (mDevice == 0) {
    logWarning(std::string("no audio device: ") + SDL_GetError());
    return;
  }
  mRate = have.freq;
}

SdlAudioSink::~SdlAudioSink() {
  // Closing comes before the members are destroyed, so no callback can still be reading mVoices.
  if (mDevice) SDL_CloseAudioDevice(mDevice);
}

void SdlAudioSink::callback(void* self, Uint8* stream, int length) {
  static_cast<SdlAudioSink*>(self)->mix(reinterpret_cast<std::int16_t*>(stream),
                                        length / static_cast<int>(sizeof(std::int16_t)));
}

void SdlAudioSink::mix(std::int16_t* out, int samples) {
  // Runs on SDL's audio thread with the device locked.
  for (int i = 0; i < samples; ++i) {
    float sum = 0;
    for (Voice& v : mVoices) {
      auto index = static_cast<std::size_t>(v.position);
      // A finished voice is silent but stays listed until frame() erases it, which keeps that work
      // off the audio thread.
      if (index >= v.clip->samples.size()) continue;
      sum += static_cast<float>(v.clip->samples[index]) * v.volume;
      v.position += v.step;
    }
    out[i] = static_cast<std::int16_t>(std::clamp(sum, -32768.0f, 32767.0f));
  }
}

void SdlAudioSink::play(std::uint64_t voice, std::shared_ptr<const AudioClip> clip, float volume) {
  if (!mDevice || !clip || clip->samples.empty() || clip->sampleRate <= 0) return;
  SDL_LockAudioDevice(mDevice);
  std::erase_if(mVoices, [&](const Voice& v) { return v.id == voice; });
  // A 22050 Hz clip on a 44100 Hz device gets step 0.5, so each clip sample is output twice.
  double step = static_cast<double>(clip->sampleRate) / mRate;
  mVoices.push_back({voice, std::move(clip), 0.0, step, std::clamp(volume, 0.0f, 1.0f)});
  SDL_UnlockAudioDevice(mDevice);
  if (mPaused) {
    SDL_PauseAudioDevice(mDevice, 0);
    mPaused = false;
  }
}

void SdlAudioSink::stop(std::uint64_t voice) {
  if (!mDevice) return;
  SDL_LockAudioDevice(mDevice);
  std::erase_if(mVoices, [&](const Voice& v) { return v.id == voice; });
  SDL_UnlockAudioDevice(mDevice);
}

void SdlAudioSink::stopAll() {
  if (!mDevice) return;
  SDL_LockAudioDevice(mDevice);
  mVoices.clear();
  SDL_UnlockAudioDevice(mDevice);
}

void SdlAudioSink::frame() {
  if (!mDevice || mPaused) return;
  // Voices that played to their end go; with none left the device sleeps.
  SDL_LockAudioDevice(mDevice);
  std::erase_if(
      mVoices, [](const Voice& v) { return static_cast<std::size_t>(v.position) >= v.clip->samples.size(); });
  bool idle = mVoices.empty();
  SDL_UnlockAudioDevice(mDevice);
  if (idle) {
    SDL_PauseAudioDevice(mDevice, 1);
    mPaused = true;
  }
}

}  // namespace rummy::platform
