#pragma once
// The result screen: one row per seat (last seat first) with its picture, name, seat number, the chips
// won or lost and its declared melds laid out as small cards.

#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "round/Events.h"
#include "table/SeatView.h"

namespace rummy::table {

class GameManager;

class ResultScreen : public platform::Component {
 public:
  static constexpr float CARD_SCALE = 0.6f;
  static constexpr float CARD_STEP = 40.0f;
  static constexpr float MELD_GAP = 72.0f;
  static constexpr float CARD_Y = -40.0f;

  std::vector<SeatView*> mPlayers;
  platform::Ref<platform::Object> mResultScreen;
  platform::Ref<platform::Object> mPlayersView;
  // Makes one row inside the container, with the children "winnerBg", "localPlayer" ("profileMask" /
  // "profile", "namebg" / "name"), "points", "chipsInfo" / "chips" and "cardsTarget".
  std::function<platform::Object&(platform::Object& container)> mRowTemplate;
  GameManager* mGame = nullptr;
  bool isShowing = false;
  std::vector<platform::Ref<platform::Object>> mPlayerRows;

  // The rows of the settlement: the winner's gain, every other seat's loss.
  void setPlayers(std::vector<SeatView>& players, const round::RoundSettled& settled);
  void setCards(SeatView& player, platform::Object& row);
  void hide();
};

}  // namespace rummy::table
