#pragma once
// The title screen's controller: shows the local user's picture, name and chips balance and starts the
// offline table (guest play). Login, online tables, private tables and rewarded videos plug in later at
// the guarded call sites below.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Texture.h"
#include "profile/SceneValues.h"

namespace rummy {

class ResultDialog;
class ProfilePickerDialog;
class ChoosePlayersDialog;

class TitleSceneScript : public platform::Component {
 public:
  static constexpr std::string_view PREF_CURRENCY = "chips";
  static constexpr std::string_view PROFILE_PIC = "profile";
  static constexpr std::string_view TABLE_SCENE = "GameScene4P";
  static constexpr int THRESHOLD = 15;

  // Leaves the application (the window backend sets it; the back key with no dialog open calls it).
  static inline std::function<void()> mQuitApplication;

  // What the scene load handed over (the table's saved balance), and what the table is handed.
  SceneValues mValues;

  // Fields (scene objects are set by the scene builder).
  std::int64_t mChips = 0;
  std::string mName;
  std::string mAvatarUrl;
  int mProfileIndex = 0;
  std::vector<platform::Sprite> mProfilePics;
  platform::Ref<platform::Object> mProfilePic;  // an Image
  platform::Ref<platform::Object> mCoinText;    // a Text
  platform::Ref<platform::Object> mLocalPlayerProfile;
  platform::Ref<platform::Object> mHintToast;  // a Toast with a FadeGroup
  platform::Ref<platform::Object> mProgressDlg;
  platform::Ref<platform::Object> mDialogBG;
  ResultDialog* mResultDialog = nullptr;
  ProfilePickerDialog* mProfilePicker = nullptr;
  ChoosePlayersDialog* mChoosePlayerDialog = nullptr;
  bool mRewarded = false;

  // Button handlers.
  void onPlayAsGuest();
  void showProfilePickerDialog();
  void hideProfilePicker();
  void onProfilePictureSelected(int index);
  void onInfoDialogOK();
  void onBack();

  void readStoredValues();
  void updateLocalPlayerInfo();
  std::int64_t getPlayerChips();
  void hideProgress();
  void showHint(std::string text, double seconds);
  void saveProfilePic();

 protected:
  void awake() override;
  void start() override;
  void onEnable() override;
  void update() override;

 private:
  void showBalance();
  void writeBalance();
  platform::Sprite stockPicture(int index) const;
  platform::Sequence hintSequence(std::string text, double seconds);
};

}  // namespace rummy
