#pragma once
// The three card sounds, synthesised as mono 16-bit PCM: a quick flick when a card is dealt, a longer
// slide when a card is drawn into the hand, and a soft snap when a card lands on the pile.

#include <memory>
#include <vector>

#include "platform/core/Audio.h"

namespace rummy::art {

class CardSounds {
 public:
  static platform::AudioClip deal();
  static platform::AudioClip draw();
  static platform::AudioClip drop();
  // The table's three clips in the order of its sound indices: deal 0, draw 1, drop 2. Made once and
  // shared.
  static const std::vector<std::shared_ptr<const platform::AudioClip>>& tableClips();
};

}  // namespace rummy::art
