#pragma once
// The table side of a seat: the rules seat over card handles, plus what the scene shows of it (network
// identity, panel, timer, glow, picture). `reset` destroys the seat's card objects before it empties the
// lists.

#include <string>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Texture.h"
#include "rules/Player.h"
#include "table/CardView.h"

namespace rummy::table {

class Timer;

// The user behind a seat. Offline the table makes these itself; the online controller fills them from
// the room's users.
struct NetPlayer {
  bool isLocal = false;
  int actorNumber = 0;
  std::string nickName;
};

class SeatView : public rummy::BasicPlayer<CardRef> {
 public:
  NetPlayer mNetPlayer;
  bool mHasNetPlayer = false;
  std::string mFacebookID;
  platform::Sprite mPicSprite;  // the picture shown
  platform::Ref<platform::Object> mSeatPosition;
  platform::Ref<platform::Object> mProfile;
  platform::Ref<Timer> mTimer;
  platform::Ref<platform::Object> mGlow;
  platform::Ref<platform::Object> leftTexture;

  bool isLocal() const { return mHasNetPlayer && mNetPlayer.isLocal; }

  // Destroys at once every card object the seat holds (each once), then empties the lists.
  void reset();
};

}  // namespace rummy::table
