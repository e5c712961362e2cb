/*
 * Forwards sound calls to the sink, if there is one, and applies the mute.
 */
#include "platform/core/Audio.h"

namespace rummy::platform {

void Audio::setMuted(bool muted) {
  mMuted = muted;
  if (muted && mSink) mSink->stopAll();
}

void Audio::play(std::uint64_t voice, std::shared_ptr<const AudioClip> clip, float volume) {
  // A start refused here is not queued, so unmuting does not bring it back.
  if (mMuted || !mSink || !clip || clip->samples.empty()) return;
  mSink->play(voice, std::move(clip), volume);
}

void Audio::stop(std::uint64_t voice) {
  if (mSink) mSink->stop(voice);
}

}  // namespace rummy::platform
