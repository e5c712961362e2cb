#include "profile/TitleSceneScript.h"

#include <nlohmann/json.hpp>

#include "ads/AdHelper.h"
#include "platform/core/Ease.h"
#include "platform/core/Engine.h"
#include "platform/core/FadeGroup.h"
#include "platform/core/Image.h"
#include "platform/core/Text.h"
#include "platform/core/Toast.h"
#include "platform/core/Tween.h"
#include "profile/ChipBalance.h"
#include "profile/Constants.h"
#include "profile/Dialogs.h"
#include "profile/DisplayName.h"
#include "profile/GuestProfile.h"
#include "profile/LoginDialog.h"
#include "profile/Preferences.h"
#include "profile/ProfilePicture.h"
#include "rules/Chips.h"
#include "webclient/ProfileList.h"
#include "webclient/ServerCommands.h"
#include "webclient/WebClient.h"

namespace rummy {

using ads::AdHelper;
using login::SocialLogin;
using platform::Object;

namespace {

void setText(Object* o, const std::string& text) {
  if (!o) return;
  if (auto* label = o->getComponent<platform::Text>()) label->setText(text);
}

void setPicture(Object* o, const platform::Sprite& sprite) {
  if (!o || !sprite.valid()) return;
  if (auto* image = o->getComponent<platform::Image>()) image->sprite = sprite;
}

SocialLogin* socialLogin() {
  return SocialLogin::myInstance.get();
}

}  // namespace

// ---- scene lifetime ----------------------------------------------------------------------------------

void TitleSceneScript::awake() {
  mValues = SceneValues::handed(engine().scenes());
}

void TitleSceneScript::onEnable() {
  mAdSubscriptions.push_back(AdHelper::onRewardAdComplete.subscribe([this] { onRewardAdCompleted(); }));
  mAdSubscriptions.push_back(AdHelper::onRewardAdLaoded.subscribe([this] { onRewardAdLoaded(); }));
  mAdSubscriptions.push_back(AdHelper::onRewardAdClosed.subscribe([this] { onRewardAdClosed(); }));
  if (AdHelper* adverts = AdHelper::myInstance.get(); adverts && adverts->rewardAdLoaded) {
    if (mRewardsButton) mRewardsButton->setActive(true);
    startWobble();
  }
  if (mValues.mUserChips != 0) {
    mChips = mValues.mUserChips;
    showBalance();
  }
}

void TitleSceneScript::onDisable() {
  mAdSubscriptions.clear();
}

void TitleSceneScript::start() {
  // The engine routes one pointer only: multi-touch is off for the title as for every scene.
  if (!mResultDialog) mResultDialog = object().getComponent<ResultDialog>();
  if (!mProfilePicker) mProfilePicker = object().getComponent<ProfilePickerDialog>();
  if (!mChoosePlayerDialog) mChoosePlayerDialog = object().getComponent<ChoosePlayersDialog>();
  if (!mLoginDialog) mLoginDialog = object().getComponent<LoginDialog>();
  SocialLogin* login = socialLogin();
  if (login && !login->isInitialized()) {
    initFB();
  } else if (isLoggedIn()) {
    mName = login->firstName();
    if (!mValues.mLocalPlayerSprite.valid())
      getFBUserInfo();
    else
      setPicture(mProfilePic.get(), mValues.mLocalPlayerSprite);
    setLoginLabel(true);
  }
  readStoredValues();
  updateLocalPlayerInfo();
}

void TitleSceneScript::update() {
  if (engine().input().backKeyDown() && !AdHelper::fullScreenShowing()) onBack();
}

bool TitleSceneScript::isLoggedIn() const {
  SocialLogin* login = socialLogin();
  return login && login->isLoggedIn();
}

// ---- stored values -----------------------------------------------------------------------------------

void TitleSceneScript::readStoredValues() {
  platform::SettingsStore& store = Preferences::store();
  // A new device gets a guest's own name and picture before it shows any.
  GuestProfile::ensure(store);
  if (store.hasKey(PREF_CURRENCY)) {
    std::int64_t chips = ChipBalance::readStored(store, PREF_CURRENCY);
    if (chips < ChipBalance::LOW_BALANCE) chips = ChipBalance::BONUS;
    mChips = chips;
    showBalance();
    writeBalance();
  } else {
    // Nothing stored yet: show the balance the table will give (the default), rather than 0.
    mChips = ChipBalance::parse(ChipBalance::DEFAULT_TEXT);
    showBalance();
  }
  if (store.hasKey(PROFILE_PIC)) {
    int index = store.getInt(PROFILE_PIC);
    // A stored index outside the stock pictures is ignored: the picture stays the default one.
    if (index >= 0 && static_cast<std::size_t>(index) < mProfilePics.size()) {
      mProfileIndex = index;
      mValues.mLocalPlayerSprite = stockPicture(index);
      setPicture(mProfilePic.get(), mValues.mLocalPlayerSprite);
    }
  }
}

std::int64_t TitleSceneScript::getPlayerChips() {
  std::int64_t chips = ChipBalance::readStored(Preferences::store(), PREF_CURRENCY);
  if (chips < ChipBalance::LOW_BALANCE) {
    chips = Chips::add(chips, ChipBalance::BONUS);
    showHint("Congratulations, you got a bonus of " + std::to_string(ChipBalance::BONUS) + " chips", 5);
  }
  return chips;
}

void TitleSceneScript::writeBalance() {
  platform::SettingsStore& store = Preferences::store();
  store.setText(PREF_CURRENCY, std::to_string(mChips));
  store.save();
}

void TitleSceneScript::saveProfilePic() {
  platform::SettingsStore& store = Preferences::store();
  store.setInt(PROFILE_PIC, mProfileIndex);
  store.save();
}

// ---- what the screen shows ---------------------------------------------------------------------------

void TitleSceneScript::showBalance() {
  setText(mCoinText.get(), "$" + std::to_string(mChips));
}

void TitleSceneScript::setLoginLabel(bool loggedIn) {
  setText(mFbTitle.get(), loggedIn ? "LOGOUT" : "LOGIN");
}

void TitleSceneScript::updateLocalPlayerInfo() {
  hideProgress();
  Object* panel = mLocalPlayerProfile.get();
  if (!panel) return;
  setText(panel->find("namebg/name"), DisplayName::local(mName));
  setText(panel->find("scorebg/score"), "$ " + std::to_string(mChips));
  if (mValues.mLocalPlayerSprite.valid())
    setPicture(panel->find("profileMask/profile"), mValues.mLocalPlayerSprite);
  panel->setActive(true);
}

void TitleSceneScript::hideProgress() {
  if (Object* dialog = mProgressDlg.get()) dialog->setActive(false);
}

void TitleSceneScript::showHint(std::string text, double seconds) {
  startSequence(hintSequence(std::move(text), seconds));
}

platform::Sequence TitleSceneScript::hintSequence(std::string text, double seconds) {
  Object* hint = mHintToast.get();
  if (!hint) co_return;
  if (auto* toast = hint->getComponent<platform::Toast>()) toast->setText(text);
  if (auto* fade = hint->getComponent<platform::FadeGroup>()) fade->setAlpha(1);
  hint->setActive(true);
  co_await platform::wait(seconds);
  co_await platform::wait(0.5);
  if (Object* still = mHintToast.get()) still->setActive(false);
}

platform::Sprite TitleSceneScript::stockPicture(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= mProfilePics.size()) return {};
  return mProfilePics[index];
}

void TitleSceneScript::showNoNetwork() {
  if (Object* background = mDialogBG.get()) background->setActive(true);
  if (mResultDialog) mResultDialog->show();
}

// ---- play --------------------------------------------------------------------------------------------

void TitleSceneScript::onPlayAsGuest() {
  mValues.mIsGuest = true;
  mValues.mGameMode = Constants::OFFLINE;
  mValues.mTotalPlayers = 4;
  engine().scenes().loadScene(TABLE_SCENE, mValues);
}

void TitleSceneScript::onPlayMultiplayer() {
  if (!Constants::isNetworkReachable()) return showNoNetwork();
  mValues.mIsGuest = false;
  mValues.mGameMode = Constants::MULTIPLAYER;
  if (Object* background = mDialogBG.get()) background->setActive(true);
  if (mChoosePlayerDialog) mChoosePlayerDialog->show();
}

void TitleSceneScript::onPlayersChosen(int players) {
  mValues.mTotalPlayers = players;
  mValues.mStartingLineup = players;
  if (!Constants::isNetworkReachable()) return showNoNetwork();
  engine().scenes().loadScene(TABLE_SCENE, mValues);
}

void TitleSceneScript::onPlayWithFriends() {
  if (!Constants::isNetworkReachable()) return showNoNetwork();
  mValues.mIsGuest = false;
  mValues.mGameMode = Constants::PRIVATE_TABLE;
  engine().scenes().loadScene(TABLE_SCENE, mValues);
}

// ---- login -------------------------------------------------------------------------------------------

void TitleSceneScript::initFB() {
  SocialLogin* login = socialLogin();
  if (!login) return;
  login->init([self = platform::Ref<TitleSceneScript>(this)] {
    if (self) self->OnFBInitComplete();
  });
}

void TitleSceneScript::OnFBInitComplete() {
  hideProgress();
  if (!isLoggedIn()) return;
  setLoginLabel(true);
  getFBUserInfo();
}

void TitleSceneScript::onPlayViaFacebook() {
  mValues.mIsGuest = false;
  const bool reachable = Constants::isNetworkReachable();
  if (!reachable) return showNoNetwork();
  if (isLoggedIn())
    logOut();
  else
    CallFBLogin();
}

void TitleSceneScript::CallFBLogin() {
  SocialLogin* login = socialLogin();
  if (!login || !mLoginDialog) return;
  login->logIn(*mLoginDialog, [this](const login::LoginResult& result) { onFacebookLogin(result); });
}

void TitleSceneScript::onFacebookLogin(const login::LoginResult& result) {
  if (result.cancelled) return;
  if (!result.error.empty()) {
    // Nothing changes; the user only learns why.
    showHint("Login failed: " + result.error, 3);
    return;
  }
  if (result.rawResult.empty()) return;
  onFBLoginSuccess();
}

void TitleSceneScript::onFBLoginSuccess() {
  setLoginLabel(true);
  getFBUserInfo();
}

void TitleSceneScript::logOut() {
  if (SocialLogin* login = socialLogin()) login->logOut();
  setLoginLabel(false);
  // The guest's own values come back: the stored balance and stock picture, no name.
  mName.clear();
  mAvatarUrl.clear();
  mFacebookID.clear();
  mValues.mLocalPlayerSprite = stockPicture(mProfileIndex);
  setPicture(mProfilePic.get(), mValues.mLocalPlayerSprite);
  readStoredValues();
  updateLocalPlayerInfo();
}

void TitleSceneScript::getFBUserInfo() {
  SocialLogin* login = socialLogin();
  if (!login) return;
  login->graphRequestMe(*this, [this](const login::GraphResult& result) { FBUserInfoAPIcallback(result); });
}

void TitleSceneScript::FBUserInfoAPIcallback(const login::GraphResult& result) {
  if (!result.error.empty()) {
    hideProgress();
    // A token the provider refused has logged the user out.
    if (!isLoggedIn()) setLoginLabel(false);
    return;
  }
  nlohmann::json body = nlohmann::json::parse(result.rawResult, nullptr, false);
  if (body.is_object() && body.contains("first_name") && body["first_name"].is_string())
    mName = body["first_name"].get<std::string>();
  SocialLogin* login = socialLogin();
  if (!login) return;
  login->rememberFirstName(mName);
  updateLocalPlayerInfo();
  WebClient::ensureCreated(engine()).GET(getPlayerUrl(Constants::SERVER_URL, login->userId()), *this,
                                         [this](const std::string& text) { onPlayerInfoRecvd(text); });
}

void TitleSceneScript::onPlayerInfoRecvd(const std::string& text) {
  auto profiles = readProfileList(text);
  SocialLogin* login = socialLogin();
  if (!profiles || !login || !login->isLoggedIn()) return;
  mAvatarUrl = login->pictureUrl(TITLE_PROFILE_QUERY);
  bool loadPicture = true;
  if (profiles->empty()) {
    mFacebookID = login->userId();
  } else {
    // The server keeps 64-bit balances; the whole value is read.
    mChips = profiles->front().score;
    mFacebookID = profiles->front().id.empty() ? login->userId() : profiles->front().id;
    if (mValues.mUserChips != 0) {
      mChips = mValues.mUserChips;
      loadPicture = false;
    }
  }
  showBalance();
  updateLocalPlayerInfo();
  if (loadPicture) startSequence(loadImage(mAvatarUrl));
}

void TitleSceneScript::uploadUserInfoToServer() {
  if (!Constants::isNetworkReachable() || !isLoggedIn()) return;
  WebClient::ensureCreated(engine()).POST(Constants::SERVER_URL,
                                          setPlayerProfileForm(mName, mFacebookID, mAvatarUrl, mChips));
}

platform::Sequence TitleSceneScript::loadImage(std::string url) {
  if (url.empty()) co_return;
  auto picture = std::make_shared<std::optional<platform::Sprite>>();
  co_await downloadProfilePicture(engine(), titlePictureAddress(url), picture);
  // A picture that arrives after a logout is no longer this user's.
  if (!*picture || !isLoggedIn()) co_return;
  mValues.mLocalPlayerSprite = **picture;
  if (Object* panel = mLocalPlayerProfile.get())
    setPicture(panel->find("profileMask/profile"), mValues.mLocalPlayerSprite);
  setPicture(mProfilePic.get(), mValues.mLocalPlayerSprite);
}

// ---- pictures ----------------------------------------------------------------------------------------

void TitleSceneScript::showProfilePickerDialog() {
  if (Object* background = mDialogBG.get()) background->setActive(true);
  if (mProfilePicker) mProfilePicker->show(mProfileIndex);
}

void TitleSceneScript::hideProfilePicker() {
  if (mProfilePicker) mProfilePicker->hide();
  if (Object* background = mDialogBG.get()) background->setActive(false);
}

void TitleSceneScript::onProfilePictureSelected(int index) {
  platform::Sprite picture = stockPicture(index);
  if (!picture.valid()) return;
  setPicture(mProfilePic.get(), picture);
  mProfileIndex = index;
  if (mProfilePicker) mProfilePicker->selectPic(index);
  mValues.mLocalPlayerSprite = picture;
  saveProfilePic();
}

// ---- rewarded video ----------------------------------------------------------------------------------

void TitleSceneScript::onRewardAdLoaded() {
  if (mRewardsButton) mRewardsButton->setActive(true);
  // The wobble draws the eye to the button the first time it appears on this screen.
  startWobble();
}

void TitleSceneScript::showReward() {
  AdHelper* adverts = AdHelper::myInstance.get();
  if (!adverts) return;
  adverts->ShowRewardAd();
  if (mRewardsButton) mRewardsButton->setActive(false);
}

void TitleSceneScript::onRewardAdCompleted() {
  mRewarded = true;
}

void TitleSceneScript::onRewardAdClosed() {
  if (!mRewarded) return;
  const std::int64_t base = isLoggedIn() ? mChips : getPlayerChips();
  mChips = Chips::add(base, REWARD_CHIPS);
  showHint(std::string(REWARD_HINT), REWARD_HINT_SECONDS);
  writeBalance();
  if (isLoggedIn() && Constants::isNetworkReachable()) uploadUserInfoToServer();
  showBalance();
  updateLocalPlayerInfo();
  mRewarded = false;
}

void TitleSceneScript::startWobble() {
  if (mWobbling) return;
  mWobbling = true;
  startSequence(wobble(0.3));
}

platform::Sequence TitleSceneScript::wobble(double delay) {
  struct Turn {
    float degrees;
    double seconds;
    bool bounce;
  };
  static constexpr Turn TURNS[] = {{-15, 0.3, false}, {15, 0.1, false}, {-10, 0.1, true}, {10, 0.1, false},
                                   {-5, 0.2, true},   {5, 0.2, true},   {0, 0.1, true}};
  while (true) {
    co_await platform::wait(delay);
    for (const Turn& turn : TURNS) {
      if (Object* icon = mVideoImage.get()) {
        auto tween = platform::tweenRotate(*icon, {0, 0, turn.degrees}, turn.seconds);
        if (turn.bounce) tween.setEase(platform::Ease::InOutBounce);
      }
      co_await platform::wait(turn.seconds);
    }
    delay = 0.7;
  }
}

// ---- dialogs and the back key ------------------------------------------------------------------------

void TitleSceneScript::onInfoDialogOK() {
  if (mResultDialog) mResultDialog->hide();
  if (Object* background = mDialogBG.get()) background->setActive(false);
}

void TitleSceneScript::onBack() {
  Object* background = mDialogBG.get();
  if (mLoginDialog && mLoginDialog->isShowing) {
    mLoginDialog->onCancel();
    return;
  }
  if (mProfilePicker && mProfilePicker->isShowing) {
    mProfilePicker->hide();
  } else if (mResultDialog && mResultDialog->isShowing) {
    mResultDialog->hide();
  } else if (mChoosePlayerDialog && mChoosePlayerDialog->isShowing) {
    mChoosePlayerDialog->hide();
  } else {
    if (mQuitApplication) mQuitApplication();
    return;
  }
  if (background) background->setActive(false);
}

}  // namespace rummy
