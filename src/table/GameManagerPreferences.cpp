// The table's stored preferences: chips, the sound switch and the three bookkeeping keys. The stored
// chips are the guest's: a logged-in user plays and keeps the balance of its `UserSession`.

#include "login/UserSession.h"
#include "platform/core/Engine.h"
#include "platform/core/SoundSource.h"
#include "platform/store/SettingsStore.h"
#include "profile/ChipBalance.h"
#include "profile/GuestProfile.h"
#include "profile/Preferences.h"
#include "table/GameManager.h"

namespace rummy::table {

std::int64_t GameManager::getPlayerChips() {
  platform::SettingsStore& store = Preferences::store();
  const login::UserSession* user = login::UserSession::playing();
  std::int64_t chips = user ? user->balance() : ChipBalance::readStored(store, PREF_CURRENCY);
  if (chips < ChipBalance::LOW_BALANCE) {
    chips = Chips::add(chips, ChipBalance::BONUS);
    showHint("Congratulations, you got a bonus of " + std::to_string(ChipBalance::BONUS) + " chips", 5);
  }
  // A table started without the title screen (an invitation's link) still seats the guest's own picture.
  GuestProfile::ensure(store);
  if (store.hasKey(PROFILE_PIC)) mProfileIndex = store.getInt(PROFILE_PIC, 0);
  return chips;
}

void GameManager::savePlayerPreferences() {
  platform::SettingsStore& store = Preferences::store();
  store.setInt(PREFERENCE_TURN, mHand);
  store.setInt(PREFERENCE_NUM_OF_GAMES, mNumOfGames);
  store.setInt(PREF_IS_FIRST_GAME, mIsLaunchGame);
  if (const SeatView* local = localPlayer()) {
    login::UserSession* user = login::UserSession::playing();
    if (user && local->mFacebookID == user->userId())
      user->setBalance(local->mChips);
    else
      store.setText(PREF_CURRENCY, std::to_string(local->mChips));
  }
  store.save();
}

void GameManager::setSoundToggle() {
  if (!mSoundToggle) return;
  if (platform::Object* on = mSoundToggle->findChild("sound")) on->setActive(mIsSoundEnabled);
  if (platform::Object* off = mSoundToggle->findChild("mute")) off->setActive(!mIsSoundEnabled);
}

// The flip comes first, because both the toggle's picture and the stored value are taken from the
// flag.
void GameManager::onSoundSettingChanged() {
  mIsSoundEnabled = !mIsSoundEnabled;
  setSoundToggle();
  saveSoundPreferences();
}

void GameManager::saveSoundPreferences() {
  Preferences::store().setInt(PREFERENCE_SOUND, mIsSoundEnabled ? 1 : 0);
  Preferences::store().save();
}

void GameManager::playSound(int which) {
  // The range check precedes the cast to size_t, which would turn -1 into a huge index.
  if (!mIsSoundEnabled || which < CARD_DEAL_SOUND || which > CARD_DROP_SOUND) return;
  if (auto* source = object().getComponent<platform::SoundSource>())
    source->play(static_cast<std::size_t>(which));
}

}  // namespace rummy::table
