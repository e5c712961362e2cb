/*
 * Shows the settled round by building one row per seat and moving the table's own card views into
 * it, then takes it all down again. `setPlayers` fills the texts and picture of each row and calls
 * `setCards` for its melds. `hide` destroys the rows, so it has to run before the next
 * `setPlayers`, or the old rows stay beside the new ones.
 */
#include "table/ResultScreen.h"

#include "ads/AdHelper.h"
#include "platform/core/Image.h"
#include "platform/core/Text.h"
#include "profile/DisplayName.h"
#include "table/DeckView.h"
#include "table/GameManager.h"

namespace rummy::table {

using platform::Object;

namespace {
void setText(Object* object, const std::string& text, platform::Color color) {
  // Callers pass lookup results straight in, so a row without that child simply goes without the
  // text.
  if (!object) return;
  if (auto* label = object->getComponent<platform::Text>()) {
    label->setText(text);
    label->color = color;
  }
}
}  // namespace

void ResultScreen::setPlayers(std::vector<SeatView>& players, const round::RoundSettled& settled) {
  if (mResultScreen) mResultScreen->setActive(true);
  // The banner leaves the results free; it comes back when they are hidden.
  if (auto* adverts = ads::AdHelper::myInstance.get()) adverts->showBanner(false);
  // Set before the early return below, so `hide` brings the banner back even when no rows could be
  // built.
  isShowing = true;
  mPlayers.clear();
  // These point into the caller's vector, which must not grow or shrink while they are in use.
  for (auto it = players.rbegin(); it != players.rend(); ++it) mPlayers.push_back(&*it);
  if (!mPlayersView || !mRowTemplate || !mGame) return;
  for (SeatView* seat : mPlayers) {
    Object& row = mRowTemplate(*mPlayersView);
    setText(row.find("localPlayer/namebg/name"), seat->isLocal() ? "You" : DisplayName::cut(seat->mName),
            platform::colors::WHITE);
    if (Object* picture = row.find("localPlayer/profileMask/profile"))
      if (auto* image = picture->getComponent<platform::Image>()) image->setSprite(seat->mPicSprite);
    setText(row.findChild("points"), std::to_string(seat->mID), platform::colors::WHITE);
    Object* chips = row.find("chipsInfo/chips");
    Object* winnerBg = row.findChild("winnerBg");
    if (seat->mID == settled.winner) {
      setText(chips, "+$" + std::to_string(settled.winnings), platform::Color::rgba8(79, 14, 14, 255));
      if (winnerBg) winnerBg->setActive(true);
    } else {
      // Seat numbers start at 1 and `points` at 0: seat 3 reads `points[2]`. Seat 0 wraps to a
      // huge index, fails the bound and shows a loss of 0, as does a seat beyond the list.
      const std::size_t index = static_cast<std::size_t>(seat->mID - 1);
      const int lost = index < settled.points.size() ? settled.points[index] : 0;
      setText(chips, "-$" + std::to_string(lost), platform::colors::WHITE);
      if (winnerBg) winnerBg->setActive(false);
    }
    row.setActive(true);
    setCards(*seat, row);
    mPlayerRows.push_back(&row);
  }
}

void ResultScreen::setCards(SeatView& player, Object& row) {
  Object* target = row.findChild("cardsTarget");
  if (!target) return;
  CardView::mSelectable = true;
  float x = 0;
  // What the seat declared, as the round holds it.
  const round::SeatState* state = mGame ? mGame->seatState(player.mID) : nullptr;
  // With no seat state the list is empty, so the loop that uses `mGame` is never entered.
  const std::vector<Meld> melds = state ? state->melds : std::vector<Meld>{};
  for (std::size_t m = 0; m < melds.size(); ++m) {
    // The gap is added to the normal step. Three cards sit at 40, 80 and 120, and the next meld
    // starts at 120 + 72 + 40 = 232.
    if (m > 0) x += MELD_GAP;
    for (const rummy::Card& value : melds[m].getAllCards()) {
      CardView* found = mGame->cardView(value);
      // Advances before the view is checked, so a card without a view leaves an empty place.
      x += CARD_STEP;
      if (!found) continue;
      CardView& card = *found;
      Object& object = card.object();
      object.setParent(target, false);
      object.setLocalPosition({x, CARD_Y, 0});
      object.setLocalRotation({0, 0, 0});
      object.setLocalScale(CARD_SCALE);
      object.setActive(true);
      DeckView::turnFaceUp(card);
      card.setSelected(false);
      card.mIsDraggable = false;
      if (mGame->marksJoker(card.mCard)) card.showJokerIcon();
    }
  }
  // Leaves taps off for all cards, including those now lying in the rows.
  CardView::mSelectable = false;
}

void ResultScreen::hide() {
  // Hiding a screen that isn't showing must not bring up the banner.
  if (isShowing)
    if (auto* adverts = ads::AdHelper::myInstance.get()) adverts->showBanner(true);
  isShowing = false;
  if (mResultScreen) mResultScreen->setActive(false);
  for (platform::Ref<Object>& row : mPlayerRows)
    if (row) row->destroyImmediate();
  mPlayerRows.clear();
  mPlayers.clear();
}

}  // namespace rummy::table
