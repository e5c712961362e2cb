#pragma once
// The table side of a seat: who sits there and what the scene shows of it (network identity, panel,
// timer, glow, picture). Its cards, groups, melds, points and flags are the round model's.

#include <cstdint>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Texture.h"

namespace rummy::table {

class Timer;

// The user behind a seat. Offline the table makes these itself; the online controller fills them from
// the room's users.
struct NetPlayer {
  bool isLocal = false;
  int actorNumber = 0;
  std::string nickName;
};

class SeatView {
 public:
  int mID = 0;
  int mSeatID = 0;
  bool mIsAI = true;
  // The seat the table shows as having the turn: it follows the round's turn once the moves before it
  // have been shown.
  bool mIsTurn = false;
  std::string mName;
  std::string mAvatarUrl;
  std::int64_t mChips = 0;
  int mProfPicId = 0;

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
};

}  // namespace rummy::table
