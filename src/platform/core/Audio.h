#pragma once
// Sound: clips are mono 16-bit PCM in memory (the game synthesises its own); a backend's `AudioSink`
// mixes and plays them. `Audio` is the engine's switchboard: the global mute, and the sink (none in the
// headless backend, so nothing is heard there).

#include <cstdint>
#include <memory>
#include <vector>

namespace rummy::platform {

struct AudioClip {
  int sampleRate = 44100;
  std::vector<std::int16_t> samples;  // mono
  double seconds() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0; }
};

// Plays clips on voices; a voice plays one clip at a time and a new clip on it replaces the old one.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void play(std::uint64_t voice, std::shared_ptr<const AudioClip> clip, float volume) = 0;
  virtual void stop(std::uint64_t voice) = 0;
  virtual void stopAll() = 0;
  // Called once per frame on the main thread.
  virtual void frame() {}
};

class Audio {
 public:
  void setSink(AudioSink* sink) { mSink = sink; }
  AudioSink* sink() const { return mSink; }

  bool muted() const { return mMuted; }
  // Muting silences what plays now and everything started while muted.
  void setMuted(bool muted);

  std::uint64_t newVoice() { return ++mNextVoice; }
  void play(std::uint64_t voice, std::shared_ptr<const AudioClip> clip, float volume);
  void stop(std::uint64_t voice);

 private:
  AudioSink* mSink = nullptr;
  bool mMuted = false;
  std::uint64_t mNextVoice = 0;
};

}  // namespace rummy::platform
