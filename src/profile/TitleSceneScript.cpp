#include "profile/TitleSceneScript.h"

#include "platform/core/Engine.h"
#include "platform/core/FadeGroup.h"
#include "platform/core/Image.h"
#include "platform/core/Text.h"
#include "platform/core/Toast.h"
#include "profile/ChipBalance.h"
#include "profile/Constants.h"
#include "profile/Dialogs.h"
#include "profile/DisplayName.h"
#include "profile/Preferences.h"

namespace rummy {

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

}  // namespace

// ---- scene lifetime ----------------------------------------------------------------------------------

void TitleSceneScript::awake() {
  mValues = SceneValues::handed(engine().scenes());
}

void TitleSceneScript::onEnable() {
  // The rewarded-video button subscribes to the advert controller here once adverts exist.
  if (mValues.mUserChips != 0) {
    mChips = mValues.mUserChips;
    showBalance();
  }
}

void TitleSceneScript::start() {
  if (!mResultDialog) mResultDialog = object().getComponent<ResultDialog>();
  if (!mProfilePicker) mProfilePicker = object().getComponent<ProfilePickerDialog>();
  if (!mChoosePlayerDialog) mChoosePlayerDialog = object().getComponent<ChoosePlayersDialog>();
  // The social login initialises here once it exists; a guest has nothing to fetch.
  readStoredValues();
  updateLocalPlayerInfo();
}

void TitleSceneScript::update() {
  if (engine().input().backKeyDown()) onBack();
}

// ---- stored values -----------------------------------------------------------------------------------

void TitleSceneScript::readStoredValues() {
  platform::SettingsStore& store = Preferences::store();
  if (store.hasKey(PREF_CURRENCY)) {
    std::int64_t chips = ChipBalance::parse(store.getText(PREF_CURRENCY));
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
  std::int64_t chips =
      ChipBalance::parse(Preferences::store().getText(PREF_CURRENCY, ChipBalance::DEFAULT_TEXT));
  if (chips < ChipBalance::LOW_BALANCE) {
    chips += ChipBalance::BONUS;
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

// ---- buttons -----------------------------------------------------------------------------------------

void TitleSceneScript::onPlayAsGuest() {
  mValues.mIsGuest = true;
  mValues.mGameMode = Constants::OFFLINE;
  mValues.mTotalPlayers = 4;
  engine().scenes().loadScene(TABLE_SCENE, mValues);
}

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

void TitleSceneScript::onInfoDialogOK() {
  if (mResultDialog) mResultDialog->hide();
  if (Object* background = mDialogBG.get()) background->setActive(false);
}

void TitleSceneScript::onBack() {
  Object* background = mDialogBG.get();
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
