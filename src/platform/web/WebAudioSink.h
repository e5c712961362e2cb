#pragma once
// Plays clips through Web Audio (page/backend.js's AudioVoices): each clip becomes an AudioBuffer the first
// time it plays, each voice a buffer source. A page may not start sound before the user's first touch, so
// the context is resumed then. Without Web Audio nothing plays.

#include <cstdint>
#include <map>
#include <memory>

#include "platform/core/Audio.h"

namespace rummy::platform {

class WebAudioSink : public AudioSink {
 public:
  WebAudioSink();
  ~WebAudioSink() override;
  // False when the browser has no Web Audio: nothing will play.
  bool isAvailable() const { return mAvailable; }

  void play(std::uint64_t voice, std::shared_ptr<const AudioClip> clip, float volume) override;
  void stop(std::uint64_t voice) override;
  void stopAll() override;

 private:
  bool mAvailable = false;
  bool mOpen = false;  // the context exists (from the first sound on)
  // Clips sent to the browser, kept alive so that an address is never reused for another clip.
  std::map<const AudioClip*, std::shared_ptr<const AudioClip>> mClips;
};

}  // namespace rummy::platform
