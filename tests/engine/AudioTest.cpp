/*
 * Plays sound sources into a sink that records calls instead of making sound. Clips are recognised
 * by address and voices by number. The test runs one engine through replacing, range checks, mute
 * and pause, and its count of recorded plays carries over from step to step, so their order
 * matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/SoundSource.h"

using namespace rummy::platform;

namespace {

class RecordingSink : public AudioSink {
 public:
  struct Played {
    std::uint64_t voice;
    const AudioClip* clip;
  };
  std::vector<Played> played;
  std::vector<std::uint64_t> stopped;
  int stopAllCalls = 0;
  void play(std::uint64_t voice, std::shared_ptr<const AudioClip> clip, float) override {
    played.push_back({voice, clip.get()});
  }
  void stop(std::uint64_t voice) override { stopped.push_back(voice); }
  void stopAll() override { ++stopAllCalls; }
};

std::shared_ptr<const AudioClip> clip(int samples) {
  auto c = std::make_shared<AudioClip>();
  c->samples.assign(static_cast<std::size_t>(samples), 100);
  return c;
}

}  // namespace

TEST(Audio, ASourcePlaysOneClipOfItsListOnItsOwnVoiceAndMuteSilencesIt) {
  Engine engine;
  RecordingSink sink;
  engine.audio().setSink(&sink);
  auto& source = engine.createObject("sounds").addComponent<SoundSource>();
  source.clips = {clip(10), clip(20), clip(30)};
  auto& other = engine.createObject("other").addComponent<SoundSource>();
  other.clips = {clip(5)};
  source.play(1);
  source.play(2);  // replaces: the same voice
  other.play(0);
  source.play(7);  // out of range: nothing
  ASSERT_EQ(sink.played.size(), 3u);
  EXPECT_EQ(sink.played[0].clip, source.clips[1].get());
  EXPECT_EQ(sink.played[1].voice, sink.played[0].voice);
  EXPECT_NE(sink.played[2].voice, sink.played[0].voice);
  EXPECT_EQ(source.lastPlayed(), 2);
  engine.audio().setMuted(true);
  EXPECT_EQ(sink.stopAllCalls, 1);
  source.play(0);
  // The count stays at three because a play while muted never reaches the sink, and unmuting does
  // not replay it later.
  EXPECT_EQ(sink.played.size(), 3u);
  engine.audio().setMuted(false);
  source.pause();
  source.play(0);
  EXPECT_EQ(sink.played.size(), 3u);
  source.resume();
  source.play(0);
  EXPECT_EQ(sink.played.size(), 4u);
  // The sink is declared after the engine and so is destroyed first; detaching it keeps the engine
  // from holding a dangling pointer during its own teardown.
  engine.audio().setSink(nullptr);
}
