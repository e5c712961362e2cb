#pragma once
// The controller of the table scene "GameScene4P": one per scene, reached through `mInstance`. The round
// model (`TableRound`) knows where every card is, whose turn it is and what each seat declared; this
// class sends it the seats' moves, and its presenter (`TablePresenter`) shows what came of them. The view
// operations the presenter uses (card movements, seat panels, buttons, hints) are this class's.
//
// Index of the operations, by the file that holds them:
//   GameManagerRound.cpp        scene start, seats, next round, clearing the table
//   GameManagerHints.cpp        the hint toast and the progress dialog
//   GameManagerRoundModel.cpp   the round object and its model, the door every move goes through
//   GameManagerCardViews.cpp    the card views of the round and the questions asked of the model for them
//   GameManagerDealing.cpp      the deal, card movements out of the closed deck, draggable switches
//   GameManagerTurns.cpp        whose turn it is, the turn timers and glows, the time-out auto play
//   GameManagerComputer.cpp     the computer seats' turns
//   GameManagerHand.cpp         the local user's taps, drags, discards, sort and groups
//   GameManagerShowdown.cpp     show, declarations, the results' start, countdown
//   TablePresenter.cpp          every event of the round shown: the deal, moves, declarations, results
//   GameManagerPause.cpp        background, back key, quitting
//   GameManagerPreferences.cpp  stored preferences, chips and sound
//   GameManagerProfile.cpp      the logged-in user's profile, seat pictures, uploads, the interstitial
//   GameManagerOnline.cpp       an online table: the session, seating, the peers' moves, its failures
//   GameManagerRoomDialogs.cpp  a private table's dialogs: create or join, the seat count, the code

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "hand/HandTable.h"
#include "online/Seating.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"
#include "platform/core/Tween.h"
#include "profile/Dialogs.h"
#include "profile/SceneValues.h"
#include "rules/Deck.h"
#include "rules/Meld.h"
#include "rules/MeldState.h"
#include "table/CardView.h"
#include "table/DeckView.h"
#include "table/LocalTableSession.h"
#include "table/PeerTableSession.h"
#include "table/SeatView.h"
#include "table/TablePresenter.h"
#include "table/TableRound.h"

namespace rummy::online {
class OnlineSession;
}

namespace rummy {
class ChoosePlayersDialog;
class JoinRoomDialog;
class PrivateTableDialog;
class QuitDialog;
class ResultDialog;
class ShareRoomCodeDialog;
}  // namespace rummy

namespace rummy::table {

class ResultScreen;
class Timer;

class GameManager : public platform::Component, public hand::HandTable, public RoomDialogHost {
 public:
  using Sequence = platform::Sequence;
  using Object = platform::Object;
  using ObjectRef = platform::Ref<platform::Object>;

  // ---- class-wide state (survives scene loads) ---------------------------------------------------------
  static constexpr const char* PROFILE_PIC = "profile";
  static inline GameManager* mInstance = nullptr;
  // A fixed seed for the shuffles and the computer seats' think times (headless runs); the clock when
  // unset.
  static inline std::optional<std::uint64_t> mSeed;
  // Tables started in this process.
  static inline std::uint64_t mTablesStarted = 0;

  // ---- constants ---------------------------------------------------------------------------------------
  static constexpr int NUM_OF_CARDS = 13;
  static constexpr int COUNT_DOWN = 5;
  // A hint fades in, and out, over this long.
  static constexpr double HINT_FADE_SECONDS = 1.0;
  static constexpr int CARD_DEAL_SOUND = 0;
  static constexpr int CARD_DRAW_SOUND = 1;
  static constexpr int CARD_DROP_SOUND = 2;
  static constexpr int YOU = 0;
  static constexpr const char* PREFERENCE_TURN = "turn";
  static constexpr const char* PREF_CURRENCY = "chips";
  static constexpr const char* PREFERENCE_NUM_OF_GAMES = "games";
  static constexpr const char* PREF_IS_FIRST_GAME = "firstgame";
  static constexpr const char* PREFERENCE_SOUND = "sound";
  static inline const std::vector<std::string> playerNames{"You", "Player #2", "Player #3", "Player #4"};

  // What the scene load handed over (mode, seats, picture, saved balance), and what leaving hands back.
  SceneValues mValues;

  // ---- round state -------------------------------------------------------------------------------------
  std::vector<SeatView> mPlayers;
  std::vector<SeatView> mFakePlayers;
  DeckView* mCardsDeck = nullptr;
  std::vector<CardRef> mSelectedCards;
  std::vector<ObjectRef> mGroupImgs;
  bool mShowMode = false;
  bool mGameBegun = false;
  bool mGameFinished = false;
  bool mDealing = false;
  bool animated = false;
  bool mPlayerTimeOut = false;
  int mCountdown = COUNT_DOWN;
  int mHand = 0;
  int mNumOfGames = 0;
  int mIsLaunchGame = 0;
  int mProfileIndex = 0;
  double mBgTimeOut = 30.0;
  std::mt19937 mRandomGen;
  bool mIsSoundEnabled = true;
  // The round at the table: the model every move goes through, and the owner of the round's sequences
  // (destroyed with the next round, which ends them). Null before the first deal.
  platform::Ref<TableRound> mRound;

  // ---- dialogs and scene references (set by the scene builder) -----------------------------------------
  ResultScreen* mResultScreen = nullptr;
  QuitDialog* mQuitDialog = nullptr;
  ResultDialog* mInfoDialog = nullptr;
  PrivateTableDialog* mPrivateTableDialog = nullptr;
  ChoosePlayersDialog* mChoosePlayerDialog = nullptr;
  JoinRoomDialog* mJoinRoomDialog = nullptr;
  ShareRoomCodeDialog* mShareDialog = nullptr;

  ObjectRef mDealButton, mShowBtn, mDeclareBtn, mGroupBtn, mSortBtn, mSoundToggle;
  ObjectRef mPlayerTarget, mLeftPlayerTarget, mTopPlayerTarget, mRightPlayerTarget;
  ObjectRef mDeck, mDeckBG, mDiscardArea, mJokerTarget, mClosingCard;
  ObjectRef mLocalPlayerProfile;
  ObjectRef mHintToast, mTurnHint;
  ObjectRef mCountdownHint;  // the next-round countdown, a toast on the result screen
  ObjectRef mProgressDlg, mProgressBar;
  ObjectRef mDialogBG;
  ObjectRef mLocalPlayerGlow;
  ObjectRef mPlayerCardsTarget;  // the hand's drop zone
  std::function<Object&(Object& parent)> mCoinsTemplate;
  std::function<Object&(Object& parent)> mGroupMarkerTemplate;

  // Meld colours (`createColor`).
  platform::Color mNonMeldColor, mPureSequenceColor, mImpureSeqColor, mSetColor, mJokerMeldColor;

  // ---- lifecycle ---------------------------------------------------------------------------------------
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  // ---- the round model (GameManagerRoundModel.cpp) -----------------------------------------------------
  // The order the next deal uses: shuffled here, or the master's. The round is made from it.
  rummy::Deck mNextDeal;
  TablePresenter mPresenter{*this};
  // Puts the next deal in the given order of the unshuffled list; false (and unchanged) if it is none.
  bool orderNextDeal(const std::vector<int>& indices);
  // Makes the round object of a new deal (ending the old one and its sequences) and its model, and deals:
  // the deal's events, for the table to show.
  round::Outcome beginRound();
  void endRound();
  // Sends a move to the round; the table shows what the returned events say.
  round::Outcome roundSend(const round::Command& command);
  // Whether the round would accept the move now (asked before a user's move is made).
  bool roundAllows(const round::Command& command) const;
  const round::Round* roundModel() const { return mRound && mRound->hasModel() ? &mRound->model() : nullptr; }
  // The seat's state in the round, or null without a round.
  const round::SeatState* seatState(int seatID) const;
  int roundPoints(int seatID) const;
  // Starts a sequence that belongs to the current round: the next round ends it.
  void startRoundSequence(Sequence sequence);

  // ---- round (GameManagerRound.cpp) --------------------------------------------------------------------
  void createPlayers();
  void allotSeats();
  void createDeck();
  std::vector<int> getShuffledCardIndices();
  void updateCardIndices(const std::vector<int>& indices);
  void onDeal();
  void createNewGame();
  void createPlatformSpecificNewGame();
  void startNextGame();
  void quitRoom() { createNewGame(); }
  void resetAndDestroyAll();
  void resetTable();
  void hidePlayers() override;
  void removePlayer(int playerID);
  void showHint(const std::string& text, double duration);
  void hideHint();
  void showProgress(const std::string& text) override;
  void hideProgress();
  void loadTitleScene();
  void createColor();
  SeatView* localPlayer();
  SeatView* findPlayer(int playerID);
  bool isOnlineMode() const;
  bool isLoggedIn() const;

  // ---- dealing (GameManagerDealing.cpp) ----------------------------------------------------------------
  Sequence dealCard(int seatID, CardRef card);
  Sequence dealToAI(CardRef card, int seatID, double duration);
  Sequence dealOpenCard(CardRef card);
  Sequence dealJoker(CardRef card);
  Sequence markJokers();
  void dealTopCard();
  void placeAtClosedDeck(platform::Object& cardObject);
  void makeCardsDraggable(SeatView& player, bool state);
  void makeCardsDraggable(CardRef card, bool state, bool delay = false) override;
  void makeDiscardAndDeckCardsDraggable(bool state);
  void onCardDealComplete(CardView* card);
  void onOpponentCardDealComplete(CardView* card);
  void onRotationComplete(CardView* card);
  void rotateCard(CardRef card);
  platform::Vec3 slotPosition(int slot) const;

  // ---- card views (GameManagerCardViews.cpp) -----------------------------------------------------------
  // The view of a card of this round, or null while the table has not shown it yet.
  CardView* cardView(const rummy::Card& card) const;
  // The card's view, made the first time the table shows the card.
  CardView& showCard(const rummy::Card& card);
  // The views of a seat's hand in the round's order (the cards the table has shown so far).
  std::vector<CardRef> handViews(int seatID) const;
  CardRef deckTopView() const;
  CardRef openCardView() const;
  CardRef showCardView() const;
  bool isLocalHandCard(const CardView& card) const;
  // The card wears the joker icon: the cut joker is turned up and the card has its face value.
  bool marksJoker(const rummy::Card& card) const;
  // Destroys every card view of the round at once.
  void destroyCardViews();

  // ---- turns (GameManagerTurns.cpp) --------------------------------------------------------------------
  void setTurn();
  void setPlayerTurn(int playerID);
  // Shows the turn the round passed on, after a moment for the local seat's discard.
  Sequence changeTurn(int playerID);
  // The seat's ring and glow; the ring draws the turn from the round's deadline.
  void startTimer(int playerID);
  void stopTimer(int playerID);
  void stopAllTimers();
  void showPlayerTurnGlow(SeatView& player, bool state = true);
  // Shows the automatic turn the round made when the local user's turn ran out (`outcome`: its events):
  // the take, then the discard.
  Sequence playYourTurnonTimeOut(round::Outcome outcome);

  // ---- computer seats (GameManagerComputer.cpp) --------------------------------------------------------
  Sequence playAiTurn(int id);
  void discardAICard(int id);
  Sequence showOrDiscardAI(int id);
  Sequence discardAI(int id);

  // ---- the local hand (GameManagerHand.cpp) ------------------------------------------------------------
  void selectCard(CardRef card) override;
  bool takeDeckTop(CardRef card) override;
  bool takeOpenCard(CardRef card, int slot) override;
  bool discardFromHand(CardRef card) override;
  void moveInHand(CardRef card, int slot) override;
  // Online, the local seat's take or discard, once shown, goes to the other peers.
  void relayLocalMove(const round::CardMoved& moved);
  void moveCardToDiscardArea(CardRef card) override;
  void moveCardBackToDeck(CardRef card) override;
  void discardCard(CardRef card);
  void closeCard(CardRef card);
  Sequence sortAndSwapCardPositions();
  void onSort();
  void sort();
  void onGroup();
  void group();
  platform::Color getMeldColor(MeldState state) const;

  // HandTable, for the cards' drag handlers.
  Object* handContainer() override { return mPlayerTarget.get(); }
  Object* dropZone() override { return mPlayerCardsTarget.get(); }
  hand::DragSource dragSource(const CardView& card) const override;
  int handSize() const override;
  bool mayTake() const override;
  bool playerTimedOut() const override { return mPlayerTimeOut; }
  void clearPlayerTimedOut() override { mPlayerTimeOut = false; }
  bool showMode() const override { return mShowMode; }
  void playSound(int which);

  // ---- show and settlement (GameManagerShowdown.cpp) ---------------------------------------------------
  void onShow();
  void onDeclare();
  void setShowModeForPlayer();
  void verifyShow();
  void declarePlayerCards(int playerId);
  void declareFakePlayerMelds();
  // The seat left alone won by default: the results, a moment later.
  Sequence declareWinner();
  // Starts the results of the round's settlement, once.
  void announceResults();
  // The result screen is up: the countdown to the next round begins.
  void onResultsDeclared();
  void setChips();
  void startCountdown();
  Sequence showCountdown();
  void onHideInfoDialog();

  // ---- profile and adverts (GameManagerProfile.cpp) ----------------------------------------------------
  // The user is the `UserSession`'s (a logged-in user whose profile came) or the device's guest; the
  // table asks nothing about it and reads it when it seats the local user.
  // Seconds between an interstitial's close and the next game.
  static constexpr double INTERSTITIAL_PAUSE = 0.5;
  // Seats the local user: "You", its balance (`getPlayerChips`), its picture and, logged in, its id and
  // picture address.
  void seatLocalUser(SeatView& local);
  // The logged-in user's first name, or empty for a guest (and before a login's profile came).
  std::string loggedInName() const;
  // The session's user changed (its profile or picture came): the local seat follows, and a round not
  // yet settled plays the balance that came.
  void onUserChanged();
  void uploadUserInfoToServer();
  // Shows seat `seatID`'s picture from `url` (trimmed, its query replaced) once it has downloaded, if the
  // seat still has that address. Only https addresses and the game server's own are fetched.
  Sequence loadSeatImage(int seatID, std::string url);
  // Downloads the picture at `url` for the seats to come (a stored profile's, fetched before a filled
  // table seats it); a picture already here or on its way is not asked again.
  Sequence fetchSeatPicture(std::string url);
  // Pictures this table downloaded, by address (an invalid one is on its way): a later round shows them
  // at once.
  std::unordered_map<std::string, platform::Sprite> mSeatPictures;
  // True when an interstitial was shown; the next game then starts from its close.
  bool showInterstitialBeforeNextGame();
  void onInterstitialClosed();

  // ---- pause and quitting (GameManagerPause.cpp) -------------------------------------------------------
  // The service keeps a silent connection this much longer than the absence the local seat survives.
  static constexpr double BACKGROUND_KEEP_ALIVE_GRACE = 5.0;
  void handlePause(bool isPaused);
  // Online, while a round runs: going away hands the local seat to the computer (the others see
  // "switchtoai", the master role passes on); coming back changes nothing the others see.
  void setPlayerState(bool isPaused);
  // Back after `away` seconds: too long an absence ends the table for this device with its dialog (true).
  bool endTableAfterAbsence(double away);
  void onBack();
  void quitApp() override;
  Sequence quit();

  // ---- preferences (GameManagerPreferences.cpp) --------------------------------------------------------
  std::int64_t getPlayerChips();
  void savePlayerPreferences();
  void setSoundToggle();
  void onSoundSettingChanged();
  void saveSoundPreferences();

  // ---- online play (GameManagerOnline.cpp) -------------------------------------------------------------
  // The session of an online table, on this object; null offline.
  online::OnlineSession* mSession = nullptr;
  // Who runs the round at this table (TableSession.h): this device alone, or the peers.
  LocalTableSession mLocalTable{*this};
  PeerTableSession mPeerTable{*this};
  // The session of the table as the mode plays it.
  TableSession& tableSession();
  // Online and the session is there: moves travel to the other peers.
  bool playsOnline() const;
  void startOnline();
  void createRoom();
  void updateJoinedPlayers(const std::vector<online::OnlineSeat>& seats);
  void setFirstTurn(int playerID);
  void onPlayerDeclare(int playerID, const std::vector<Meld>& melds);
  void announceIfSettled();
  // Another peer's moves for a seat, sent to the round like local ones; refused, they change nothing.
  void addDeckCard(int seatID);
  void addDiscardCardToPlayer(int seatID);
  void dropACard(int seatID, const rummy::Card& card);
  void startFakeMultiPlayerGame();
  // Asks the game server for profiles for the computer seats of a filled or part-filled table.
  void fetchFakePlayers();
  // An answer with at least one profile replaces the list; anything else keeps it.
  void onFetchFakePlayers(const std::string& result);
  void onPrivateJoinRoomFailed(bool joinee);
  void onConnectionFailed();
  void onDisconnectedFromServer(int players);
  void opponentLeftTable(int playerID);
  void onBecameMaster();
  // A user put out for a wrong show sent its melds: the seat's show card goes face down, and the melds
  // wait for the user's departure (`removePlayer`).
  void setPlayerMelds(int playerID, const std::vector<Meld>& melds);
  // Another peer's seat showed: the card its melds leave out goes face down. False when the round refused.
  bool dropShowCard(int playerID, const std::vector<Meld>& melds);
  // Leaves the room one second from now, telling the others why.
  Sequence disconnectPhoton(std::string reason);
  std::unordered_map<int, std::vector<Meld>> mWrongShowMelds;
  void updatePlayerInfo(int playerId, const std::string& name, int picID, const std::string& avatarUrl,
                        bool fromPhoton);
  // The local seat's profile (and, on the master, the computer seats') to the other peers.
  void sendPlayerProfile();
  // The name the other peers see: a logged-in user's first name, else the guest's own (GuestProfile).
  std::string publicName() const;
  // The table's shown texts of an online table's failures, for the tests and the headless runner.
  static inline platform::Event<GameManager*, std::string> mOnlineNotice;

  // DialogHost: the dimmed background behind the dialogs.
  Object* dialogBackground() override { return mDialogBG.get(); }

  // ---- a private table's dialogs (GameManagerRoomDialogs.cpp) ------------------------------------------
  // The user chose to create a table (else to join one by its code).
  bool mCreateRoom = false;
  // The code of the table this user created, as the share dialog shows it.
  std::string mJoinRoomCode;
  // A private table started without a code: the dimmed background and the create-or-join dialog.
  void showPrivateTableDialog();
  void setCreateRoom(bool create) override { mCreateRoom = create; }
  // Create: the seat count chooser, then the table.
  void onChooseCreate() override;
  void onPlayersChosen(int players);
  void onCreateRoom();
  // Join: the code entry, then the table of that code.
  void onJoinRoom() override;
  void joinRoom(const std::string& code) override;
  // The seat chooser's or the code entry's CANCEL: back to the choice of create or join.
  void onRoomChoiceCancelled();
  void showPrivateRoomCode(const std::string& roomCode);
  // The invitation with the code, through the platform's share sheet; the dialog says what became of it.
  void shareRoomCode() override;
  void closeShareDialog();
  // Hides every room dialog that is showing (the table failed, or it starts).
  void hideRoomDialogs();
  // The shop page (or any page) that the invitation links to; a setting of the run.
  static inline std::string mStoreLink;

  // ---- what the headless runner and the tests observe --------------------------------------------------
  // Raised when the result screen has been filled (after the local chips were settled).
  static inline platform::Event<GameManager*> mResultsDeclared;
  // Raised when a round stops at the wrong first show of the local user.
  static inline platform::Event<GameManager*> mRoundStopped;
  // Chips of the local seat when its round began, and the change the settlement made since.
  std::int64_t mRoundStartChips = 0;

 private:
  friend class TablePresenter;
  Sequence showHintSequence(std::string text, double duration);
  // Ends the hint sequence under way, if any (its fades and its hiding).
  void stopHint();
  Sequence showHintFade(ObjectRef object, float alpha = 1.0f);
  Sequence fadeOutHint(ObjectRef object, float alpha = 0.0f);
  Sequence fadeHint(ObjectRef object, float from, float to);
  Sequence makeCardsDraggableLater(CardRef card, bool state);
  Sequence delayedCall(double seconds, std::function<void()> action);
  void setButton(const ObjectRef& button, bool visible);
  void setLabel(Object* object, const std::string& text);
  void fillProfilePanel(SeatView& player);
  static platform::Sprite stockPicture(int profileIndex);
  void layGroupMarkers(const std::vector<std::vector<rummy::Card>>& groups, int handSize);
  int localSeatID() const;
  // The online session on this object, made the first time it is needed.
  online::OnlineSession& session();

  // The card views of the round, by card code.
  std::unordered_map<std::string, CardRef> mCardViews;
  std::vector<platform::Subscription> mSubscriptions;
  std::vector<std::pair<ObjectRef, platform::TweenHandle>> mGlowSpins;
  bool mDuplicate = false;
};

}  // namespace rummy::table
