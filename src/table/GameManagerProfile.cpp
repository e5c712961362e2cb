// The table's profile operations: the logged-in user's first name and server profile at table start,
// the seats' downloaded pictures, the uploads of the local balance, and the interstitial between games.

#include <nlohmann/json.hpp>

#include "ads/AdHelper.h"
#include "login/SocialLogin.h"
#include "online/OnlineSession.h"
#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/core/SoundSource.h"
#include "profile/Constants.h"
#include "profile/ProfilePicture.h"
#include "table/GameManager.h"
#include "webclient/ProfileList.h"
#include "webclient/ServerCommands.h"
#include "webclient/WebClient.h"

namespace rummy::table {

using login::SocialLogin;

bool GameManager::isLoggedIn() const {
  SocialLogin* login = SocialLogin::myInstance.get();
  return login && login->isLoggedIn();
}

// ---- the logged-in user ------------------------------------------------------------------------------

void GameManager::getFBUserInfo() {
  SocialLogin* login = SocialLogin::myInstance.get();
  if (!login) return;
  login->graphRequestMe(*this, [this](const login::GraphResult& result) { FBUserInfoAPIcallback(result); });
}

void GameManager::FBUserInfoAPIcallback(const login::GraphResult& result) {
  if (!result.error.empty()) {
    hideProgress();
    return;
  }
  nlohmann::json body = nlohmann::json::parse(result.rawResult, nullptr, false);
  if (body.is_object() && body.contains("first_name") && body["first_name"].is_string())
    mPlayerName = body["first_name"].get<std::string>();
  if (SeatView* local = localPlayer(); local && local->mName.empty()) local->mName = "You";
  SocialLogin* login = SocialLogin::myInstance.get();
  if (!login) return;
  WebClient::ensureCreated(engine()).GET(getPlayerUrl(Constants::SERVER_URL, login->userId()), *this,
                                         [this](const std::string& text) { onPlayerInfoRecvd(text); });
}

void GameManager::onPlayerInfoRecvd(const std::string& text) {
  auto profiles = readProfileList(text);
  SocialLogin* login = SocialLogin::myInstance.get();
  if (!profiles || !login || !login->isLoggedIn()) return;
  // The balance the table plays with is the stored one; the server's copy only names the user here.
  mFacebookID = profiles->empty() || profiles->front().id.empty() ? login->userId() : profiles->front().id;
  mAvatarUrl = login->pictureUrl(TABLE_PROFILE_QUERY);
  SeatView* local = localPlayer();
  if (!local) return;
  applyServerProfile(*local);
  if (!mValues.mLocalPlayerSprite.valid()) startSequence(loadSeatImage(local->mID, mAvatarUrl));
  // A table already under way learns who this user is.
  if (playsOnline() && mSession->mNumOfActivePlayers > 1) sendPlayerProfile();
}

void GameManager::applyServerProfile(SeatView& local) const {
  if (mFacebookID.empty() || !isLoggedIn()) return;
  local.mFacebookID = mFacebookID;
  local.mAvatarUrl = mAvatarUrl;
}

void GameManager::uploadUserInfoToServer() {
  SeatView* local = localPlayer();
  if (!local || !Constants::isNetworkReachable() || local->mFacebookID.empty()) return;
  // The seat shows "You"; the server keeps the user's own first name.
  const std::string& name = mPlayerName.empty() ? local->mName : mPlayerName;
  WebClient::ensureCreated(engine()).POST(
      Constants::SERVER_URL,
      setPlayerProfileForm(name, local->mFacebookID, local->mAvatarUrl, local->mChips));
}

// ---- seat pictures -----------------------------------------------------------------------------------

platform::Sequence GameManager::loadSeatImage(int seatID, std::string url) {
  const std::string address = seatPictureAddress(url);
  if (address.empty()) co_return;
  auto picture = std::make_shared<std::optional<platform::Sprite>>();
  co_await downloadProfilePicture(engine(), address, picture);
  if (!*picture) co_return;
  SeatView* seat = findPlayer(seatID);
  if (!seat || !seat->mProfile) co_return;
  if (platform::Object* image = seat->mProfile->find("picture/image")) {
    image->getComponent<platform::Image>()->setSprite(**picture);
    seat->mPicSprite = **picture;
  }
  // The user's own picture stays for the next rounds and goes back to the title screen.
  if (seat->isLocal()) mValues.mLocalPlayerSprite = **picture;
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
