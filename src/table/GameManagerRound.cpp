// Scene start, seats, the next round and clearing the table.

#include <algorithm>
#include <chrono>

#include "ads/AdHelper.h"
#include "art/ArtCatalogue.h"
#include "art/ArtTextures.h"
#include "login/UserSession.h"
#include "platform/core/Image.h"

#include "online/OnlineSession.h"
#include "platform/core/Engine.h"
#include "platform/core/FadeGroup.h"
#include "platform/core/Log.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Text.h"
#include "platform/core/Toast.h"
#include "platform/core/Tween.h"
#include "profile/Constants.h"
#include "profile/Dialogs.h"
#include "profile/Preferences.h"
#include "profile/TitleScene.h"
#include "table/GameManager.h"
#include "table/ResultScreen.h"
#include "table/Timer.h"

namespace rummy::table {

using platform::Object;

// ---- lifecycle ---------------------------------------------------------------------------------------

void GameManager::awake() {
  // A second instance only marks itself and asks to be destroyed. The mark is there in case its
  // other lifecycle calls still come: onEnable, start and update return at once when they see it.
  if (mInstance && mInstance != this) {
    mDuplicate = true;
    object().destroy();
    return;
  }
  mInstance = this;
  mValues = SceneValues::handed(engine().scenes());
  // A fixed seed still shuffles anew at each table of the run (after a title screen), the same every run.
  const std::uint64_t seed =
      (mSeed ? *mSeed
             : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())) +
      0x9e3779b97f4a7c15ull * mTablesStarted++;
  // The generator takes a 32-bit seed, so the upper half of the 64-bit value is folded into the
  // lower; without this, a difference in the upper bits alone would give the same shuffle.
  mRandomGen.seed(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32)));
}

void GameManager::onEnable() {
  if (mDuplicate) return;
  // Every handler captures this, so each handle goes into mSubscriptions, which onDisable empties.
  // A subscription made here without being stored there would fall outside that pairing.
  mSubscriptions.push_back(CardView::mMoveComplete.subscribe([this](CardView* c) { onCardDealComplete(c); }));
  mSubscriptions.push_back(
      CardView::mOpponentMoveComplete.subscribe([this](CardView* c) { onOpponentCardDealComplete(c); }));
  mSubscriptions.push_back(
      CardView::mRotationComplete.subscribe([this](CardView* c) { onRotationComplete(c); }));
  mSubscriptions.push_back(ads::AdHelper::onInterstitialClosed.subscribe([this] { onInterstitialClosed(); }));
  mSubscriptions.push_back(engine().pauseChanged.subscribe([this](bool isPaused) { handlePause(isPaused); }));
  mSubscriptions.push_back(login::UserSession::mChanged.subscribe([this] { onUserChanged(); }));
}

void GameManager::onDisable() {
  mSubscriptions.clear();
}

void GameManager::onDestroy() {
  // A destroyed duplicate comes through here too and must not clear the pointer to the table that
  // is still running.
  if (mInstance == this) mInstance = nullptr;
}

void GameManager::start() {
  if (mDuplicate) return;
  mGameBegun = false;
  getPlayerChips();
  // With nothing stored the sound is on, as the default is 1; any stored value other than 1 means
  // off.
  mIsSoundEnabled = Preferences::store().getInt(PREFERENCE_SOUND, 1) == 1;
  setSoundToggle();
  // The flag belongs to the card class, not to one card, so it may still hold the value that an
  // earlier table left.
  CardView::mSelectable = false;
  // The user is the session's; only a profile that failed to come is asked again.
  if (login::UserSession* user = login::UserSession::myInstance.get()) user->ensureProfile();
  switch (mValues.mGameMode) {
    case Constants::OFFLINE:
      // Offline play has four seats, whatever number the last scene handed over. Deck and seats
      // must both exist before onDeal, because beginRound reads the deck's order and the number of
      // seats.
      mValues.mStartingLineup = 4;
      mValues.mTotalPlayers = mValues.mStartingLineup;
      createDeck();
      createPlayers();
      startSequence(delayedCall(0.3, [this] { onDeal(); }));
      break;
    case Constants::MULTIPLAYER:
    case Constants::PRIVATE_TABLE:
      // No deck is made here: online, the deal begins in updateCardIndices, when the card order
      // arrives.
      startOnline();
      break;
    default:
      break;
  }
}

void GameManager::update() {
  if (mDuplicate) return;
  // The back key closes an advert that covers the table (the advert sees it too), nothing else.
  if (engine().input().backKeyDown() && !ads::AdHelper::fullScreenShowing()) onBack();
}

// Both parameters are taken by value because they must live in the coroutine's frame: a reference
// to the caller's temporary lambda would dangle after the first wait.
platform::Sequence GameManager::delayedCall(double seconds, std::function<void()> action) {
  co_await platform::wait(seconds);
  action();
}

// ---- seats -------------------------------------------------------------------------------------------

platform::Sprite GameManager::stockPicture(int profileIndex) {
  const int count = static_cast<int>(Constants::PROFILE_TO_AVATAR_MAP.size());
  // An index outside the map takes the nearest end instead of failing: -3 gives the first avatar,
  // and anything past the end gives the last. The map must not be empty, or the upper bound would
  // lie below the lower one.
  const auto index = static_cast<std::size_t>(std::clamp(profileIndex, 0, count - 1));
  return art::ArtTextures::sprite(art::TablePictures::avatar(Constants::PROFILE_TO_AVATAR_MAP[index]));
}

void GameManager::createPlayers() {
  mPlayers.clear();
  // Clearing before resizing gives fresh seats with nothing left of the last round. It also
  // invalidates any SeatView pointer obtained earlier from findPlayer or localPlayer.
  mPlayers.resize(static_cast<std::size_t>(mValues.mTotalPlayers));
  for (int i = 0; i < mValues.mTotalPlayers; ++i) {
    SeatView& seat = mPlayers[static_cast<std::size_t>(i)];
    seat.mIsAI = true;
    // IDs count from 1 while the vector counts from 0, so mPlayers[2] is player 3 in seat 3.
    seat.mID = i + 1;
    seat.mSeatID = i + 1;
    seat.mHasNetPlayer = true;
    if (i == YOU) {
      seat.mIsAI = false;
      seat.mNetPlayer = {true, 1, "You"};
      seatLocalUser(seat);
    } else if (mValues.mGameMode != Constants::FAKE_MULTIPLAYER || mFakePlayers.size() <= 2) {
      const std::string& name = playerNames[static_cast<std::size_t>(i)];
      seat.mNetPlayer = {false, i + 1, name};
      seat.mName = name;
      seat.mPicSprite = stockPicture(i + 1);
    } else {
      // The fetched list has no entry for the local user, so seat index 1 takes entry 0. A full
      // table of four reads entries 0 to 2, which is why the branch above demands more than two.
      const SeatView& fetched = mFakePlayers[static_cast<std::size_t>(i - 1)];
      seat.mNetPlayer = {false, i + 1, fetched.mName};
      seat.mName = fetched.mName;
      seat.mFacebookID = fetched.mFacebookID;
      seat.mAvatarUrl = fetched.mAvatarUrl;
      seat.mPicSprite = fetched.mPicSprite;
    }
  }
  mRoundStartChips = mPlayers.empty() ? 0 : mPlayers[YOU].mChips;
  allotSeats();
}

// Ties each seat to its place and panel on the screen. The list is in seat order, so entry 0 is
// seat 1. Two players sit opposite each other, three use left and right, and four go left, top,
// right. Any other total leaves the list empty, and then all three side panels are hidden.
void GameManager::allotSeats() {
  std::vector<ObjectRef> positions;
  if (mValues.mTotalPlayers == 2) positions = {mWidgets.mPlayerTarget, mWidgets.mTopPlayerTarget};
  if (mValues.mTotalPlayers == 3)
    positions = {mWidgets.mPlayerTarget, mWidgets.mLeftPlayerTarget, mWidgets.mRightPlayerTarget};
  if (mValues.mTotalPlayers == 4)
    positions = {mWidgets.mPlayerTarget, mWidgets.mLeftPlayerTarget, mWidgets.mTopPlayerTarget,
                 mWidgets.mRightPlayerTarget};
  for (std::size_t k = 0; k < positions.size(); ++k) {
    SeatView* seat = nullptr;
    // Seats are matched by mSeatID, not by their position in mPlayers, so the vector's order does
    // not matter here.
    for (SeatView& p : mPlayers)
      if (p.mSeatID == static_cast<int>(k) + 1) seat = &p;
    if (!seat) continue;
    seat->mSeatPosition = positions[k];
    // Seat 1's position is the container of the hand, which is no profile panel, so its name,
    // timer and glow come from the separate local profile.
    Object* panel = k == 0 ? mWidgets.mLocalPlayerProfile.get() : positions[k].get();
    seat->mProfile = panel;
    if (!panel) continue;
    if (Object* timer = panel->findChild("timer")) {
      seat->mTimer = timer->getComponent<Timer>();
      // The timer is given the player's mID, the same number that startTimer and stopTimer look
      // seats up by.
      if (seat->mTimer) seat->mTimer->setSeat(seat->mID);
    }
    seat->mGlow = panel->findChild("turnglow");
    Object* left = panel->findChild("selected");
    if (k > 0) seat->leftTexture = left;
    if (left) left->setActive(false);
  }
  // Side panels without a seat are switched off: with two players the top panel stays and the left
  // and right ones go.
  for (const ObjectRef& position :
       {mWidgets.mLeftPlayerTarget, mWidgets.mTopPlayerTarget, mWidgets.mRightPlayerTarget}) {
    if (!position) continue;
    bool used = false;
    for (const ObjectRef& p : positions) used = used || p.get() == position.get();
    position->setActive(used);
  }
}

void GameManager::fillProfilePanel(SeatView& player) {
  Object* panel = player.mProfile.get();
  if (!panel) return;
  panel->setActive(true);
  if (Object* name = panel->findChild("name")) setLabel(name, player.isLocal() ? "You" : player.mName);
  if (Object* picture = panel->find("picture/image"))
    if (auto* image = picture->getComponent<platform::Image>()) image->setSprite(player.mPicSprite);
  if (Object* chips = panel->findChild("chips")) {
    // Only the local user's chips are shown; for the other seats the label is emptied as well as
    // hidden.
    setLabel(chips, player.isLocal() ? "$" + std::to_string(player.mChips) : "");
    chips->setActive(player.isLocal());
  }
  // Another seat's own picture, from a remote user's or a stored profile, replaces its stock one.
  if (!player.isLocal()) startSequence(loadSeatImage(player.mID, player.mAvatarUrl));
}

// The result points into mPlayers, so it must not be kept across createPlayers or startNextGame.
// It is null while no local seat exists.
SeatView* GameManager::localPlayer() {
  for (SeatView& p : mPlayers)
    if (p.isLocal()) return &p;
  return nullptr;
}

SeatView* GameManager::findPlayer(int playerID) {
  for (SeatView& p : mPlayers)
    if (p.mID == playerID) return &p;
  return nullptr;
}

bool GameManager::isOnlineMode() const {
  return mValues.mGameMode == Constants::MULTIPLAYER || mValues.mGameMode == Constants::PRIVATE_TABLE;
}

// ---- deck ------------------------------------------------------------------------------------------------

void GameManager::createDeck() {
  mNextDeal.createDeck();
  // The shuffle is a list of indices applied to the ordered deck, so local and online deals both
  // go through orderNextDeal.
  orderNextDeal(getShuffledCardIndices());
}

std::vector<int> GameManager::getShuffledCardIndices() {
  return rummy::Deck::shuffleIndices(mNextDeal.mDeck, mRandomGen);
}

void GameManager::updateCardIndices(const std::vector<int>& indices) {
  // The master's order reorders the unshuffled list, which is the same on every peer.
  mNextDeal.createDeck();
  // The order must be set before beginRound, which copies the deck into the new round's setup.
  orderNextDeal(indices);
  setButton(mWidgets.mDealButton, false);
  hideProgress();
  sendPlayerProfile();
  startRoundSequence(mPresenter.presentDeal(beginRound().events));
}

void GameManager::onDeal() {
  setButton(mWidgets.mDealButton, false);
  // beginRound runs first, as part of the argument, so the new round is already in mRound when
  // startRoundSequence hands it the deal's animation.
  startRoundSequence(mPresenter.presentDeal(beginRound().events));
}

// ---- next round --------------------------------------------------------------------------------------

void GameManager::createNewGame() {
  if (mWidgets.mResultScreen && mWidgets.mResultScreen->isShowing) mWidgets.mResultScreen->hide();
  mNumOfGames += 1;
  mIsLaunchGame = 1;
  // announceResults returns early while this is set, so it is reset for the next round's results.
  animated = false;
  createPlatformSpecificNewGame();
}

void GameManager::createPlatformSpecificNewGame() {
  mNumOfGames = -1;
  savePlayerPreferences();
  // With an interstitial loaded the next game waits for it to close (onInterstitialClosed).
  if (!showInterstitialBeforeNextGame()) startNextGame();
}

void GameManager::startNextGame() {
  // This comes before the seats and deck are rebuilt, so that nothing of the old round runs on
  // against the new ones.
  resetAndDestroyAll();
  setButton(mWidgets.mTurnHint, false);
  mNextDeal.createDeck();
  for (const ObjectRef& area :
       {mWidgets.mDeckBG, mWidgets.mDeck, mWidgets.mDiscardArea, mWidgets.mJokerTarget})
    if (area) area->setActive(true);
  setButton(mWidgets.mSortBtn, false);
  setButton(mWidgets.mGroupBtn, false);
  hideHint();
  // removePlayer lowers the total but not the starting line-up: a table of four that lost one
  // player stands at 3 here and goes back to 4.
  mValues.mTotalPlayers = mValues.mStartingLineup;
  mPlayers.clear();
  mGameBegun = false;
  hidePlayers();
  if (mWidgets.mLocalPlayerProfile) mWidgets.mLocalPlayerProfile->setActive(false);
  // An online round meets afresh: a new search (a filled table's next round too), or the same private code.
  if (mSession && mValues.mGameMode != Constants::OFFLINE) {
    if (mValues.mGameMode == Constants::PRIVATE_TABLE) {
      mPeerTable.link().setRematch(true);
      mSession->leaveRoom();
    } else {
      mSession->disconnect("", true);
    }
    // The wait belongs to the manager, not to a round: resetAndDestroyAll has ended the round, and
    // startRoundSequence does nothing without one.
    startSequence(delayedCall(1.0, [this] { createRoom(); }));
    return;
  }
  createPlayers();
  orderNextDeal(getShuffledCardIndices());
  onDeal();
}

// ---- clearing the table ------------------------------------------------------------------------------

void GameManager::resetAndDestroyAll() {
  // Whatever the old round still had under way (a computer turn, the countdown) ends with it, and so do
  // its cards, wherever they lie (a card lifted by a drag that never ended included).
  endRound();
  destroyCardViews();
  for (ObjectRef& marker : mGroupImgs)
    if (marker) marker->destroyImmediate();
  mGroupImgs.clear();
  mHandController.clearSelection();
  // While this is set setPlayerTurn returns at once, so a value left over from a show would block
  // the next round's turns.
  mShowMode = false;
}

// Hides the card areas, buttons and group markers but destroys nothing; startNextGame switches the
// areas on again.
void GameManager::resetTable() {
  setButton(mWidgets.mTurnHint, false);
  for (const ObjectRef& area :
       {mWidgets.mDeckBG, mWidgets.mDeck, mWidgets.mDiscardArea, mWidgets.mJokerTarget})
    if (area) area->setActive(false);
  setButton(mWidgets.mSortBtn, false);
  setButton(mWidgets.mGroupBtn, false);
  setButton(mWidgets.mShowBtn, false);
  setButton(mWidgets.mDeclareBtn, false);
  for (ObjectRef& marker : mGroupImgs)
    if (marker) marker->setActive(false);
}

void GameManager::hidePlayers() {
  for (SeatView& seat : mPlayers)
    if (seat.mProfile) seat.mProfile->setActive(false);
}

void GameManager::removePlayer(int playerID) {
  SeatView* seat = findPlayer(playerID);
  if (!seat) return;
  // The wrong show's melds came before the departure; without them (or if they no longer fit the hand)
  // the seat is dropped all the same.
  auto melds = mWrongShowMelds.extract(playerID);
  // extract took the entry out of the map, so these melds are tried once at most. mapped() may be
  // read only when an entry was found.
  const bool withMelds = !melds.empty();
  round::Outcome outcome =
      withMelds ? roundSend(round::DropSeat{playerID, melds.mapped()}) : round::Outcome{};
  // A refused drop with melds is tried again without them. Only if that is refused too does the
  // seat stay and the total remain as it was.
  if (!withMelds || !outcome.accepted()) outcome = roundSend(round::DropSeat{playerID});
  if (!outcome.accepted()) return;
  mValues.mTotalPlayers -= 1;
  mPresenter.present(outcome);
}

void GameManager::loadTitleScene() {
  // The values travel with the scene change, and the next table's awake takes up what it is
  // handed.
  engine().scenes().loadScene(std::string(TitleScene::NAME), mValues);
}

void GameManager::setButton(const ObjectRef& button, bool visible) {
  if (button) button->setActive(visible);
}

void GameManager::setLabel(Object* object, const std::string& text) {
  if (!object) return;
  if (auto* label = object->getComponent<platform::Text>()) label->setText(text);
}

}  // namespace rummy::table
