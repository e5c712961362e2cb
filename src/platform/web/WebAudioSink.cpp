/*
 * Plays clips by passing samples, clip ids and voice numbers to the page's RummyWeb.voices. That
 * object exists only after web_audio_open succeeds, which play attempts on the first usable clip;
 * mOpen therefore guards stop, stopAll and the destructor. A clip's samples cross to the page
 * before its first voice starts, and later plays send just the id.
 */
#include "platform/web/WebAudioSink.h"

#include <emscripten.h>

namespace rummy::platform {

namespace {

EM_JS(int, web_audio_available, (),
      { return typeof window != 'undefined' && (window.AudioContext || window.webkitAudioContext) ? 1 : 0; });

// Opening a context costs a quarter of a second on some machines, and a page may not start sound before
// the user's first touch anyway: it is opened for the first sound.
EM_JS(int, web_audio_open, (), {
  var Context = window.AudioContext || window.webkitAudioContext;
  try {
    RummyWeb.voices = new RummyWeb.AudioVoices(new Context());
  } catch (e) {
    return 0;
  }
  var resume = function() {
    var context = RummyWeb.voices.context;
    if (context.state == 'suspended') context.resume();
  };
  [ 'touchend', 'mousedown', 'keydown' ].forEach(
      function(type) { document.addEventListener(type, resume, true); });
  return 1;
});

EM_JS(void, web_audio_close, (), {
  RummyWeb.voices.stopAll();
  RummyWeb.voices.context.close();
  RummyWeb.voices = null;
});

EM_JS(int, web_audio_has_clip, (double clip), { return RummyWeb.voices.hasClip(clip) ? 1 : 0; });

// HEAP16 is indexed in 16-bit units, so the byte address is halved: 1000 becomes index 500.
// `count` is in samples, not bytes.
EM_JS(void, web_audio_add_clip, (double clip, int rate, const std::int16_t* samples, int count),
      { RummyWeb.voices.addClip(clip, rate, HEAP16.subarray(samples >> 1, (samples >> 1) + count)); });

EM_JS(void, web_audio_play, (double voice, double clip, double volume),
      { RummyWeb.voices.play(voice, clip, volume); });
EM_JS(void, web_audio_stop, (double voice), { RummyWeb.voices.stop(voice); });
EM_JS(void, web_audio_stop_all, (), { RummyWeb.voices.stopAll(); });

// The clip's address serves as its id in JavaScript. A double holds whole numbers exactly up to
// 2^53, so a 32-bit wasm address passes unchanged.
double clipId(const AudioClip* clip) {
  return static_cast<double>(reinterpret_cast<std::uintptr_t>(clip));
}

}  // namespace

WebAudioSink::WebAudioSink() : mAvailable(web_audio_available() != 0) {}

WebAudioSink::~WebAudioSink() {
  if (mOpen) web_audio_close();
}

void WebAudioSink::play(std::uint64_t voice, std::shared_ptr<const AudioClip> clip, float volume) {
  if (!mAvailable || !clip || clip->sampleRate <= 0) return;
  if (!mOpen) {
    mOpen = web_audio_open() != 0;
    // A failed opening also clears mAvailable, so later plays stop at the first check and do not
    // try to open a context again.
    mAvailable = mOpen;
    if (!mOpen) return;
  }
  const double id = clipId(clip.get());
  // mClips tells whether this sink has sent the clip, hasClip whether the page still holds it. If
  // either says no, the samples are sent again.
  if (!mClips.count(clip.get()) || !web_audio_has_clip(id)) {
    web_audio_add_clip(id, clip->sampleRate, clip->samples.data(), static_cast<int>(clip->samples.size()));
    mClips[clip.get()] = clip;
  }
  web_audio_play(static_cast<double>(voice), id, volume);
}

void WebAudioSink::stop(std::uint64_t voice) {
  if (mOpen) web_audio_stop(static_cast<double>(voice));
}

void WebAudioSink::stopAll() {
  if (mOpen) web_audio_stop_all();
}

}  // namespace rummy::platform
