#include "art/CardSounds.h"

#include <algorithm>
#include <cmath>

namespace rummy::art {
namespace {

constexpr int RATE = 44100;
constexpr float PI = 3.14159265f;

// A fixed-seed generator: the sounds are the same on every run.
class Noise {
 public:
  float next() {
    mState = mState * 1664525u + 1013904223u;
    return static_cast<float>(mState >> 8) / 8388608.0f - 1.0f;
  }

 private:
  std::uint32_t mState = 0x2545f491u;
};

// A state-variable band-pass filter whose centre frequency may move while it runs.
class BandPass {
 public:
  float process(float in, float centreHz, float q) {
    float f = 2.0f * std::sin(PI * std::min(centreHz, RATE * 0.45f) / RATE);
    mLow += f * mBand;
    float high = in - mLow - mBand / q;
    mBand += f * high;
    return mBand;
  }

 private:
  float mLow = 0, mBand = 0;
};

platform::AudioClip toClip(const std::vector<float>& wave, float peak) {
  float maxAbs = 1e-6f;
  for (float v : wave) maxAbs = std::max(maxAbs, std::abs(v));
  platform::AudioClip clip;
  clip.sampleRate = RATE;
  clip.samples.reserve(wave.size());
  for (float v : wave)
    clip.samples.push_back(static_cast<std::int16_t>(std::lround(v / maxAbs * peak * 32767.0f)));
  return clip;
}

// Filtered noise shaped by an attack and an exponential decay, the centre frequency gliding from
// `fromHz` to `toHz`.
std::vector<float> burst(float seconds, float attack, float decay, float fromHz, float toHz, float q) {
  int n = static_cast<int>(seconds * RATE);
  std::vector<float> out(n);
  Noise noise;
  BandPass filter;
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / RATE;
    float envelope = (t < attack ? t / attack : std::exp(-(t - attack) / decay));
    // Fade the very end so the clip never clicks when it stops.
    envelope *= std::min(1.0f, (seconds - t) / 0.005f);
    float hz = fromHz + (toHz - fromHz) * (t / seconds);
    out[i] = filter.process(noise.next(), hz, q) * envelope;
  }
  return out;
}

}  // namespace

platform::AudioClip CardSounds::deal() {
  return toClip(burst(0.09f, 0.004f, 0.022f, 5200, 2600, 1.4f), 0.7f);
}

platform::AudioClip CardSounds::draw() {
  std::vector<float> slide = burst(0.17f, 0.03f, 0.05f, 1800, 4200, 1.1f);
  return toClip(slide, 0.6f);
}

platform::AudioClip CardSounds::drop() {
  std::vector<float> snap = burst(0.12f, 0.002f, 0.018f, 2400, 1200, 1.6f);
  // A low knock under the snap: the card meeting the felt.
  for (size_t i = 0; i < snap.size(); ++i) {
    float t = static_cast<float>(i) / RATE;
    snap[i] += 0.35f * std::sin(2 * PI * 170 * t) * std::exp(-t / 0.025f);
  }
  return toClip(snap, 0.75f);
}

const std::vector<std::shared_ptr<const platform::AudioClip>>& CardSounds::tableClips() {
  static const std::vector<std::shared_ptr<const platform::AudioClip>> clips{
      std::make_shared<const platform::AudioClip>(deal()),
      std::make_shared<const platform::AudioClip>(draw()),
      std::make_shared<const platform::AudioClip>(drop())};
  return clips;
}

}  // namespace rummy::art
