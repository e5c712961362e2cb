/*
 * Plays clips through one audio voice per source, requested on the first audible play; a voice of
 * 0 means none was requested yet.
 */
#include "platform/core/SoundSource.h"

#include "platform/core/Engine.h"

namespace rummy::platform {

std::uint64_t SoundSource::voice() {
  if (mVoice == 0) mVoice = engine().audio().newVoice();
  return mVoice;
}

void SoundSource::play(std::size_t clipIndex) {
  if (clipIndex >= clips.size() || !clips[clipIndex]) return;
  // Recorded before the pause check, so `lastPlayed()` also reports a clip requested while paused.
  mLastPlayed = static_cast<int>(clipIndex);
  if (mPaused) return;
  engine().audio().play(voice(), clips[clipIndex], volume);
}

void SoundSource::stop() {
  if (mVoice != 0) engine().audio().stop(mVoice);
}

void SoundSource::pause() {
  mPaused = true;
  stop();
}

void SoundSource::resume() {
  // The stopped clip does not restart; a new `play` is needed.
  mPaused = false;
}

void SoundSource::onDestroy() {
  stop();
}

}  // namespace rummy::platform
