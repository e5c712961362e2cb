// The table's profile operations: the local user at its seat, the seats' downloaded pictures, the
// uploads of the local balance, and the interstitial between games.

#include "ads/AdHelper.h"
#include "login/UserSession.h"
#include "online/OnlineSession.h"
#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/core/SoundSource.h"
#include "platform/net/Url.h"
#include "profile/Constants.h"
#include "profile/ProfilePicture.h"
#include "table/GameManager.h"

namespace rummy::table {

using login::UserSession;

namespace {

// A seat picture comes from a peer or from the server's profiles: it is fetched only from where the
// server lets profiles point (https, or the server itself), never from any address a peer names.
bool mayFetchPicture(std::string_view address) {
  auto url = platform::parseUrl(address);
  if (!url) return false;
  if (url->secure) return true;
  auto server = platform::parseUrl(Constants::SERVER_URL);
  return server && !server->secure && server->hostHeader() == url->hostHeader();
}

}  // namespace

bool GameManager::isLoggedIn() const {
  const UserSession* user = UserSession::myInstance.get();
  return user && user->loggedIn();
}

// ---- the local user ----------------------------------------------------------------------------------

void GameManager::seatLocalUser(SeatView& local) {
  local.mName = "You";
  local.mChips = getPlayerChips();
  local.mProfPicId = mProfileIndex;
  local.mPicSprite = stockPicture(mProfileIndex);
  const UserSession* user = UserSession::playing();
  if (!user) return;
  local.mFacebookID = user->userId();
  local.mAvatarUrl = user->avatarUrl();
  if (user->picture().valid())
    local.mPicSprite = user->picture();
  else
    startSequence(loadSeatImage(local.mID, local.mAvatarUrl));
}

std::string GameManager::loggedInName() const {
  const UserSession* user = UserSession::playing();
  return user ? user->name() : std::string();
}

void GameManager::onUserChanged() {
  SeatView* local = localPlayer();
  const UserSession* user = UserSession::playing();
  if (!local || !user) return;
  // A profile that comes after the seats were made: the round plays its balance, unless the round's
  // chips have moved already (that round stays the device's; the next one seats the user).
  if (local->mFacebookID != user->userId()) {
    if (mGameFinished || local->mChips != mRoundStartChips) return;
    local->mChips = getPlayerChips();
    mRoundStartChips = local->mChips;
    local->mFacebookID = user->userId();
    local->mAvatarUrl = user->avatarUrl();
    // A table already under way learns who this user is.
    if (playsOnline() && mSession->mNumOfActivePlayers > 1) sendPlayerProfile();
  }
  if (user->picture().valid())
    local->mPicSprite = user->picture();
  else
    startSequence(loadSeatImage(local->mID, local->mAvatarUrl));
  if (local->mProfile && local->mProfile->activeSelf()) fillProfilePanel(*local);
}

void GameManager::uploadUserInfoToServer() {
  SeatView* local = localPlayer();
  UserSession* user = UserSession::playing();
  if (!local || !user || !Constants::isNetworkReachable() || local->mFacebookID != user->userId()) return;
  user->setBalance(local->mChips);
  user->upload();
}

// ---- seat pictures -----------------------------------------------------------------------------------

platform::Sequence GameManager::fetchSeatPicture(std::string url) {
  const std::string address = seatPictureAddress(url);
  if (address.empty() || !mayFetchPicture(address)) co_return;
  if (mSeatPictures.contains(address)) {
    // Asked before: this waits for that download, if it is still on its way.
    while (true) {
      auto pending = mSeatPictures.find(address);
      if (pending == mSeatPictures.end() || pending->second.valid()) co_return;
      co_await platform::nextFrame();
    }
  }
  mSeatPictures[address] = {};
  auto picture = std::make_shared<std::optional<platform::Sprite>>();
  co_await downloadProfilePicture(engine(), address, picture);
  if (*picture)
    mSeatPictures[address] = **picture;
  else
    mSeatPictures.erase(address);
}

platform::Sequence GameManager::loadSeatImage(int seatID, std::string url) {
  const std::string address = seatPictureAddress(url);
  co_await fetchSeatPicture(address);
  auto fetched = mSeatPictures.find(address);
  if (fetched == mSeatPictures.end() || !fetched->second.valid()) co_return;
  const platform::Sprite picture = fetched->second;
  SeatView* seat = findPlayer(seatID);
  // The seat may have changed hands (a new round) while the picture came.
  if (!seat || seatPictureAddress(seat->mAvatarUrl) != address) co_return;
  seat->mPicSprite = picture;
  // The user's own picture stays for the next rounds and goes back to the title screen.
  if (seat->isLocal())
    if (UserSession* user = UserSession::myInstance.get()) user->setPicture(seat->mFacebookID, picture);
  if (!seat->mProfile) co_return;
  if (platform::Object* image = seat->mProfile->find("picture/image"))
    image->getComponent<platform::Image>()->setSprite(picture);
  seat->mProfile->setActive(true);
}

// ---- the interstitial between games ------------------------------------------------------------------

bool GameManager::showInterstitialBeforeNextGame() {
  ads::AdHelper* adverts = ads::AdHelper::myInstance.get();
  if (!adverts || !adverts->interstitialLoaded()) return false;
  if (auto* source = object().getComponent<platform::SoundSource>()) source->pause();
  adverts->ShowInterstitial();
  return true;
}

void GameManager::onInterstitialClosed() {
  if (auto* source = object().getComponent<platform::SoundSource>()) source->resume();
  // A round's sequence: leaving the table before it runs ends it with the round.
  startRoundSequence(delayedCall(INTERSTITIAL_PAUSE, [this] { startNextGame(); }));
}

}  // namespace rummy::table
