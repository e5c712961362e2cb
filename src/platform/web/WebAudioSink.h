#pragma once
// Plays clips through Web Audio (page/backend.js's AudioVoices): each clip becomes an AudioBuffer the first
// time it plays, each voice a buffer source. A page may not start sound before the user's first touch, so
// the context is resumed then. Without Web Audio the sink is closed and nothing plays.

#include <cstdint>
#include <map>
#include <memory>

#include "platform/core/Audio.h"

namespace rummy::platform {

class WebAudioSink : public AudioSink {
 public:
  WebAudioSink();
  ~WebAudioSink() override;
  bool isOpen() const { return mOpen; }

  void play(std::uint64_t voice, std::shared_ptr<const AudioClip> clip, float volume) override;
  void stop(std::uint64_t voice) override;
  void stopAll() override;

 private:
  bool mOpen = false;
  // Clips sent to the browser, kept alive so that an address is never reused for another clip.
  std::map<const AudioClip*, std::shared_ptr<const AudioClip>> mClips;
};

}  // namespace rummy::platform
