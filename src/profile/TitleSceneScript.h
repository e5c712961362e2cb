#pragma once
// The title screen's controller: the local user's picture, name and chips balance; guest play, online
// play with a seat count, play with friends; the login button (the run's social login, local or
// Facebook); the picture picker; the rewarded video button with its wobble and its 500 chips; hints;
// and the back key. A logged-in user is shown as the `UserSession` holds it (name, server balance,
// picture); a guest as the device's store keeps it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "login/SocialLogin.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Texture.h"
#include "profile/SceneValues.h"

namespace rummy {

class ResultDialog;
class ProfilePickerDialog;
class ChoosePlayersDialog;
class LoginDialog;

class TitleSceneScript : public platform::Component {
 public:
  static constexpr std::string_view PREF_CURRENCY = "chips";
  static constexpr std::string_view PROFILE_PIC = "profile";
  static constexpr std::string_view TABLE_SCENE = "GameScene4P";
  static constexpr int THRESHOLD = 15;
  static constexpr std::int64_t REWARD_CHIPS = 500;
  static constexpr double REWARD_HINT_SECONDS = 3;
  static constexpr std::string_view REWARD_HINT = "You have been rewarded 500 coins";

  // Leaves the application (the window backend sets it; the back key with no dialog open calls it).
  static inline std::function<void()> mQuitApplication;

  // What the scene load handed over, and what the table is handed.
  SceneValues mValues;

  // Fields (scene objects are set by the scene builder).
  std::int64_t mChips = 0;  // the balance shown: the session's for a logged-in user, else the stored one
  int mProfileIndex = 0;
  std::vector<platform::Sprite> mProfilePics;
  platform::Ref<platform::Object> mProfilePic;  // an Image
  platform::Ref<platform::Object> mCoinText;    // a Text
  platform::Ref<platform::Object> mFbTitle;     // the login button's label, a Text
  platform::Ref<platform::Object> mLocalPlayerProfile;
  platform::Ref<platform::Object> mRewardsButton;
  platform::Ref<platform::Object> mVideoImage;  // the icon on the video button that wobbles
  platform::Ref<platform::Object> mHintToast;   // a Toast with a FadeGroup
  platform::Ref<platform::Object> mProgressDlg;
  platform::Ref<platform::Object> mDialogBG;
  ResultDialog* mResultDialog = nullptr;
  ProfilePickerDialog* mProfilePicker = nullptr;
  ChoosePlayersDialog* mChoosePlayerDialog = nullptr;
  LoginDialog* mLoginDialog = nullptr;
  bool mRewarded = false;

  // Button handlers.
  void onPlayAsGuest();
  void onPlayMultiplayer();
  void onPlayersChosen(int players);
  void onPlayWithFriends();
  void onPlayViaFacebook();
  void showProfilePickerDialog();
  void hideProfilePicker();
  void onProfilePictureSelected(int index);
  void showReward();
  void onInfoDialogOK();
  void onBack();
  void logOut();

  void readStoredValues();
  void updateLocalPlayerInfo();
  std::int64_t getPlayerChips();
  // Shows the session's user (the login label, its name, balance and picture), and downloads the
  // picture when the user has none yet.
  void showUser();
  void uploadUserInfoToServer();
  void CallFBLogin();
  void onFacebookLogin(const login::LoginResult& result);
  void onFBLoginSuccess();
  void hideProgress();
  void showHint(std::string text, double seconds);
  void saveProfilePic();
  platform::Sequence loadImage(std::string url);

  // Advert events.
  void onRewardAdCompleted();
  void onRewardAdLoaded();
  void onRewardAdClosed();

  bool isLoggedIn() const;
  bool wobbling() const { return mWobbling; }

 protected:
  void awake() override;
  void start() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  void showBalance();
  void writeBalance();
  void setLoginLabel(bool loggedIn);
  void showNoNetwork();
  void startWobble();
  platform::Sprite stockPicture(int index) const;
  // The user's downloaded picture when logged in and there is one, else the chosen stock picture.
  platform::Sprite localPicture() const;
  platform::Sequence hintSequence(std::string text, double seconds);
  platform::Sequence wobble(double delay);

  std::vector<platform::Subscription> mAdSubscriptions;
  platform::Subscription mUserSubscription;
  bool mWobbling = false;
  bool mLoadingPicture = false;
};

}  // namespace rummy
