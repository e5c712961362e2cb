#pragma once
// The three card sounds, synthesised as mono 16-bit PCM: a quick flick when a card is dealt, a longer
// slide when a card is drawn into the hand, and a soft snap when a card lands on the pile.

#include <cstdint>
#include <vector>

namespace rummy::art {

struct PcmClip {
  int sampleRate = 44100;
  std::vector<std::int16_t> samples;  // mono
};

class CardSounds {
 public:
  static PcmClip deal();
  static PcmClip draw();
  static PcmClip drop();
};

}  // namespace rummy::art
