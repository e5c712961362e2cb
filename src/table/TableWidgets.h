#pragma once
// What the table scene is made of, as the scene builder made it: the places cards go, the buttons, the
// hints, the dialogs, the templates of things made on the fly and the meld colours. Built once by
// `GameScene::build` and handed to the table, which only reads it.

#include <functional>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

namespace rummy {
class ChoosePlayersDialog;
class JoinRoomDialog;
class PrivateTableDialog;
class QuitDialog;
class ResultDialog;
class ShareRoomCodeDialog;
}  // namespace rummy

namespace rummy::table {

class DeckView;
class ResultScreen;

struct TableWidgets {
  using ObjectRef = platform::Ref<platform::Object>;
  using Template = std::function<platform::Object&(platform::Object& parent)>;

  DeckView* mCardsDeck = nullptr;

  // Dialogs.
  ResultScreen* mResultScreen = nullptr;
  QuitDialog* mQuitDialog = nullptr;
  ResultDialog* mInfoDialog = nullptr;
  PrivateTableDialog* mPrivateTableDialog = nullptr;
  ChoosePlayersDialog* mChoosePlayerDialog = nullptr;
  JoinRoomDialog* mJoinRoomDialog = nullptr;
  ShareRoomCodeDialog* mShareDialog = nullptr;

  ObjectRef mDealButton, mShowBtn, mDeclareBtn, mGroupBtn, mSortBtn, mSoundToggle;
  // The seats' places: the local hand's container and the other seats' panels.
  ObjectRef mPlayerTarget, mLeftPlayerTarget, mTopPlayerTarget, mRightPlayerTarget;
  ObjectRef mDeck, mDeckBG, mDiscardArea, mJokerTarget, mClosingCard;
  ObjectRef mLocalPlayerProfile;
  ObjectRef mHintToast, mTurnHint;
  ObjectRef mCountdownHint;  // the next-round countdown, a toast on the result screen
  ObjectRef mProgressDlg, mProgressBar;
  ObjectRef mDialogBG;
  ObjectRef mLocalPlayerGlow;
  ObjectRef mPlayerCardsTarget;  // the hand's drop zone
  Template mCoinsTemplate;
  Template mGroupMarkerTemplate;

  // The group markers' colours, by what the group makes.
  platform::Color mNonMeldColor, mPureSequenceColor, mImpureSeqColor, mSetColor, mJokerMeldColor;
};

}  // namespace rummy::table
