/*
 * Runs the title screen: it shows the balance, name and picture, opens the dialogs, starts the
 * table scene, and handles login and rewarded videos. A guest's values come from the settings
 * store and a logged-in user's from `UserSession`; `mChips` holds whichever of the two balances is
 * on show. `start` reads the store first and then calls `showUser`, which is also the answer to
 * each change in the session. The play handlers fill `mValues` and hand them to the table scene.
 */
#include "profile/TitleSceneScript.h"

#include "ads/AdHelper.h"
#include "login/UserSession.h"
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

namespace rummy {

using ads::AdHelper;
using login::SocialLogin;
using login::UserSession;
using platform::Object;

namespace {

// A missing object, or one without a text, is skipped, so callers can pass the result of a lookup
// straight in.
void setText(Object* o, const std::string& text) {
  if (!o) return;
  if (auto* label = o->getComponent<platform::Text>()) label->setText(text);
}

// An invalid sprite leaves the picture that is already shown, so a failed lookup never blanks it.
void setPicture(Object* o, const platform::Sprite& sprite) {
  if (!o || !sprite.valid()) return;
  if (auto* image = o->getComponent<platform::Image>()) image->sprite = sprite;
}

// Null while there is no social login, which callers have to check.
SocialLogin* socialLogin() {
  return SocialLogin::myInstance.get();
}

}  // namespace

// ---- scene lifetime ----------------------------------------------------------------------------------

void TitleSceneScript::awake() {
  // Coming back from another scene may bring values along, and they remain the base for the next
  // game: each play handler overwrites only the fields it needs.
  mValues = SceneValues::handed(engine().scenes());
}

// The callbacks capture this script, so their subscriptions are kept as members and dropped in
// `onDisable`.
void TitleSceneScript::onEnable() {
  mAdSubscriptions.push_back(AdHelper::onRewardAdComplete.subscribe([this] { onRewardAdCompleted(); }));
  mAdSubscriptions.push_back(AdHelper::onRewardAdLaoded.subscribe([this] { onRewardAdLoaded(); }));
  mAdSubscriptions.push_back(AdHelper::onRewardAdClosed.subscribe([this] { onRewardAdClosed(); }));
  // A video that finished loading before this scene subscribed will not announce itself again, so
  // the flag is checked as well as the event.
  if (AdHelper* adverts = AdHelper::myInstance.get(); adverts && adverts->rewardAdLoaded) {
    if (mRewardsButton) mRewardsButton->setActive(true);
    startWobble();
  }
  mUserSubscription = UserSession::mChanged.subscribe([this] { showUser(); });
}

void TitleSceneScript::onDisable() {
  mAdSubscriptions.clear();
  mUserSubscription.reset();
}

// The scene builder normally sets the dialog references; the lookups are a fallback for dialogs on
// the same object.
void TitleSceneScript::start() {
  // The engine routes one pointer only: multi-touch is off for the title as for every scene.
  if (!mResultDialog) mResultDialog = object().getComponent<ResultDialog>();
  if (!mProfilePicker) mProfilePicker = object().getComponent<ProfilePickerDialog>();
  if (!mChoosePlayerDialog) mChoosePlayerDialog = object().getComponent<ChoosePlayersDialog>();
  if (!mLoginDialog) mLoginDialog = object().getComponent<LoginDialog>();
  // The guest's values go first, because `showUser` then puts a logged-in user's balance and
  // picture over them. The other way round the guest's balance would stay on show.
  readStoredValues();
  // A profile that failed to come is asked again; one that came costs nothing.
  if (UserSession* user = UserSession::myInstance.get()) user->ensureProfile();
  showUser();
}

void TitleSceneScript::update() {
  // While an advert fills the screen the back key is not acted on here, so it cannot close a
  // dialog or quit the game underneath.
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
    // A balance that is too low is replaced by the bonus, not added to it, and is written back
    // below. `getPlayerChips` differs: it adds the bonus to what is left.
    if (chips < ChipBalance::LOW_BALANCE) chips = ChipBalance::BONUS;
    mChips = chips;
    showBalance();
    writeBalance();
  } else {
    // Nothing stored yet: show the balance the table will give (the default), rather than 0.
    mChips = ChipBalance::parse(ChipBalance::DEFAULT_TEXT);
    // Only shown: the key stays absent from the store, so the next start comes through this branch
    // again unless something else writes a balance.
    showBalance();
  }
  if (store.hasKey(PROFILE_PIC)) {
    int index = store.getInt(PROFILE_PIC);
    // A stored index outside the stock pictures is ignored: the picture stays the default one.
    if (index >= 0 && static_cast<std::size_t>(index) < mProfilePics.size()) {
      // The sign is tested before the cast to an unsigned type, which would turn a negative index
      // into a huge one.
      mProfileIndex = index;
      setPicture(mProfilePic.get(), localPicture());
    }
  }
}

// Returns the device's balance, topped up when it is low, but neither stores it nor changes
// `mChips`; the caller has to do both or the bonus is lost.
std::int64_t TitleSceneScript::getPlayerChips() {
  std::int64_t chips = ChipBalance::readStored(Preferences::store(), PREF_CURRENCY);
  if (chips < ChipBalance::LOW_BALANCE) {
    chips = Chips::add(chips, ChipBalance::BONUS);
    showHint("Congratulations, you got a bonus of " + std::to_string(ChipBalance::BONUS) + " chips", 5);
  }
  return chips;
}

// Saves `mChips` as the device's balance, so call it only while `mChips` holds the guest's chips.
// With a user logged in it can hold the server balance, which would overwrite the guest's.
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

// Refreshes the whole panel from the current state, so `mChips` has to be up to date before the
// call. The progress dialog is taken down first, even when there is no panel to fill.
void TitleSceneScript::updateLocalPlayerInfo() {
  hideProgress();
  Object* panel = mLocalPlayerProfile.get();
  if (!panel) return;
  const UserSession* user = UserSession::myInstance.get();
  // A guest passes an empty name, which `DisplayName::local` turns into "YOU"; the drawn guest
  // name does not appear here.
  setText(panel->find("namebg/name"), DisplayName::local(user && user->loggedIn() ? user->name() : ""));
  setText(panel->find("scorebg/score"), "$ " + std::to_string(mChips));
  setPicture(panel->find("profileMask/profile"), localPicture());
  panel->setActive(true);
}

void TitleSceneScript::hideProgress() {
  if (Object* dialog = mProgressDlg.get()) dialog->setActive(false);
}

void TitleSceneScript::showHint(std::string text, double seconds) {
  startSequence(hintSequence(std::move(text), seconds));
}

// The text is taken by value because a coroutine can outlive its caller's string.
platform::Sequence TitleSceneScript::hintSequence(std::string text, double seconds) {
  Object* hint = mHintToast.get();
  if (!hint) co_return;
  if (auto* toast = hint->getComponent<platform::Toast>()) toast->setText(text);
  if (auto* fade = hint->getComponent<platform::FadeGroup>()) fade->setAlpha(1);
  hint->setActive(true);
  co_await platform::wait(seconds);
  // The hint stays half a second beyond the time asked for: one of 3 seconds is up for 3.5.
  co_await platform::wait(0.5);
  // Fetched again after the waits, since the object may have gone in the meantime.
  if (Object* still = mHintToast.get()) still->setActive(false);
}

// Gives an invalid sprite for an index outside the list, which `setPicture` ignores and
// `onProfilePictureSelected` refuses.
platform::Sprite TitleSceneScript::stockPicture(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= mProfilePics.size()) return {};
  return mProfilePics[index];
}

// A logged-in user without a picture, for instance while it is still downloading, falls back to
// the stock picture chosen on this device.
platform::Sprite TitleSceneScript::localPicture() const {
  const UserSession* user = UserSession::myInstance.get();
  if (user && user->loggedIn() && user->picture().valid()) return user->picture();
  return stockPicture(mProfileIndex);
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

// Only the first of two steps: the mode is set here, and the table loads once `onPlayersChosen`
// has the number of seats.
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
  // Asked again, because the connection may have dropped while the seat dialog was open.
  if (!Constants::isNetworkReachable()) return showNoNetwork();
  engine().scenes().loadScene(TABLE_SCENE, mValues);
}

// No seat dialog here: the table itself asks whether to create or join a room, unless a room code
// was handed over.
void TitleSceneScript::onPlayWithFriends() {
  if (!Constants::isNetworkReachable()) return showNoNetwork();
  mValues.mIsGuest = false;
  mValues.mGameMode = Constants::PRIVATE_TABLE;
  engine().scenes().loadScene(TABLE_SCENE, mValues);
}

// ---- login -------------------------------------------------------------------------------------------

void TitleSceneScript::onPlayViaFacebook() {
  mValues.mIsGuest = false;
  const bool reachable = Constants::isNetworkReachable();
  if (!reachable) return showNoNetwork();
  // One button serves both ways, and its label follows through `setLoginLabel`.
  if (isLoggedIn())
    logOut();
  else
    CallFBLogin();
}

void TitleSceneScript::CallFBLogin() {
  SocialLogin* login = socialLogin();
  if (!login || !mLoginDialog) return;
  // The login dialog acts as the prompt, and the outcome arrives later through the callback.
  login->logIn(*mLoginDialog, [this](const login::LoginResult& result) { onFacebookLogin(result); });
}

// Cancelling is tested first, so it ends without a message. A result with neither an error nor any
// content is ignored as well.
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
  // The session has the user and asks for its profile; its answer shows through `showUser`.
  showUser();
}

void TitleSceneScript::logOut() {
  // Comes before the refresh below, because `localPicture` asks the session whether a user is
  // still logged in.
  if (SocialLogin* login = socialLogin()) login->logOut();
  setLoginLabel(false);
  // The guest's own values come back: the stored balance and stock picture, no name.
  setPicture(mProfilePic.get(), localPicture());
  readStoredValues();
  // Comes after `readStoredValues`, which has put the device's balance back into `mChips`;
  // earlier, the panel would show the user's.
  updateLocalPlayerInfo();
}

void TitleSceneScript::showUser() {
  const UserSession* user = UserSession::myInstance.get();
  const bool loggedIn = user && user->loggedIn();
  setLoginLabel(loggedIn);
  if (!loggedIn) return updateLocalPlayerInfo();
  if (user->profile() == UserSession::Profile::Failed) hideProgress();
  // Until the profile has arrived, the balance on show stays as it was.
  if (user->ready()) {
    mChips = user->balance();
    showBalance();
  }
  setPicture(mProfilePic.get(), localPicture());
  updateLocalPlayerInfo();
  // This method runs on each change of the session, so the flag keeps a second download from
  // starting beside the first. After a failed download the next change tries again.
  if (user->ready() && !user->picture().valid() && !mLoadingPicture)
    startSequence(loadImage(user->avatarUrl()));
}

void TitleSceneScript::uploadUserInfoToServer() {
  if (!Constants::isNetworkReachable() || !isLoggedIn()) return;
  if (const UserSession* user = UserSession::playing()) user->upload();
}

// An empty address ends the sequence before the flag is set, so nothing has to be undone.
platform::Sequence TitleSceneScript::loadImage(std::string url) {
  if (url.empty()) co_return;
  // Noted before the download, because by its end the session may belong to someone else.
  const std::string userId = UserSession::myInstance->userId();
  mLoadingPicture = true;
  auto picture = std::make_shared<std::optional<platform::Sprite>>();
  // The result slot is shared, so it lives as long as either this sequence or the download holds
  // it.
  co_await downloadProfilePicture(engine(), titlePictureAddress(url), picture);
  mLoadingPicture = false;
  // A picture that arrives after a logout (or another login) is no longer this user's: the session
  // keeps it only for the user it was asked for, and shows it through `showUser`.
  if (*picture)
    if (UserSession* user = UserSession::myInstance.get()) user->setPicture(userId, **picture);
}

// ---- pictures ----------------------------------------------------------------------------------------

void TitleSceneScript::showProfilePickerDialog() {
  if (Object* background = mDialogBG.get()) background->setActive(true);
  // The index marks the stock picture last chosen, even when a downloaded picture is on show.
  if (mProfilePicker) mProfilePicker->show(mProfileIndex);
}

void TitleSceneScript::hideProfilePicker() {
  if (mProfilePicker) mProfilePicker->hide();
  if (Object* background = mDialogBG.get()) background->setActive(false);
}

void TitleSceneScript::onProfilePictureSelected(int index) {
  platform::Sprite picture = stockPicture(index);
  if (!picture.valid()) return;
  mProfileIndex = index;
  // A logged-in user's pick is its picture on this device too, as a guest's is.
  if (UserSession* user = UserSession::myInstance.get(); user && user->loggedIn())
    user->setPicture(user->userId(), picture);
  // Follows the session's update, since `localPicture` prefers the session's picture and would
  // otherwise return the previous one.
  setPicture(mProfilePic.get(), localPicture());
  if (mProfilePicker) mProfilePicker->selectPic(index);
  // Saved for a logged-in user too, so the pick is still the device's picture after logging out.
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
  // One video, one tap: the button returns when `onRewardAdLoaded` reports the next video.
  if (mRewardsButton) mRewardsButton->setActive(false);
}

// Only notes that the video was watched to its reward; the chips are paid in `onRewardAdClosed`,
// once the advert is gone.
void TitleSceneScript::onRewardAdCompleted() {
  mRewarded = true;
}

void TitleSceneScript::onRewardAdClosed() {
  if (!mRewarded) return;
  // A logged-in user's reward goes to its server balance; the device's chips stay the guest's.
  UserSession* user = UserSession::playing();
  // The guest's sum starts from the stored balance and may include the low-balance bonus from
  // `getPlayerChips`.
  mChips = Chips::add(user ? user->balance() : getPlayerChips(), REWARD_CHIPS);
  showHint(std::string(REWARD_HINT), REWARD_HINT_SECONDS);
  if (user) {
    // Set before the upload, so that the server receives the new balance.
    user->setBalance(mChips);
    if (Constants::isNetworkReachable()) uploadUserInfoToServer();
  } else {
    writeBalance();
  }
  showBalance();
  updateLocalPlayerInfo();
  // Cleared after paying, so a later advert closed early earns nothing.
  mRewarded = false;
}

// Both `onEnable` and `onRewardAdLoaded` call this, and the sequence never ends by itself, so the
// flag keeps it to a single one.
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
  // Swings of 15, 10 and 5 degrees that end at 0. They take 1.1 seconds together, so with the
  // later pause of 0.7 the wobble repeats every 1.8 seconds.
  static constexpr Turn TURNS[] = {{-15, 0.3, false}, {15, 0.1, false}, {-10, 0.1, true}, {10, 0.1, false},
                                   {-5, 0.2, true},   {5, 0.2, true},   {0, 0.1, true}};
  while (true) {
    co_await platform::wait(delay);
    for (const Turn& turn : TURNS) {
      if (Object* icon = mVideoImage.get()) {
        auto tween = platform::tweenRotate(*icon, {0, 0, turn.degrees}, turn.seconds);
        if (turn.bounce) tween.setEase(platform::Ease::InOutBounce);
      }
      // Waits as long as the turn lasts, so the next one starts when this one is done. It also
      // keeps the endless loop pausing when the icon is gone.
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

// Closes one dialog per press and quits only when none is open. The login dialog comes first and
// returns early: cancelling it also ends the login, and it looks after the background itself.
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
    // Optional: without a quit callback the key does nothing here.
    if (mQuitApplication) mQuitApplication();
    return;
  }
  if (background) background->setActive(false);
}

}  // namespace rummy
