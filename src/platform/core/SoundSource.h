#pragma once
// A sound source on an object: holds a list of clips and plays one of them by index, replacing whatever
// it played before. Silent while the engine's audio is muted.

#include <memory>
#include <vector>

#include "platform/core/Audio.h"
#include "platform/core/Component.h"

namespace rummy::platform {

class SoundSource : public Component {
 public:
  std::vector<std::shared_ptr<const AudioClip>> clips;
  float volume = 1.0f;

  // Out-of-range indexes play nothing.
  void play(std::size_t clipIndex);
  void stop();
  // Pausing stops the sound and makes `play` silent until resumed.
  void pause();
  void resume();
  bool paused() const { return mPaused; }
  // The index of the last clip started, or -1.
  int lastPlayed() const { return mLastPlayed; }

 protected:
  void onDestroy() override;

 private:
  std::uint64_t voice();
  std::uint64_t mVoice = 0;
  int mLastPlayed = -1;
  bool mPaused = false;
};

}  // namespace rummy::platform
