/*
 * Builds the whole table screen in code: it creates the objects, hangs the components on one
 * controller object and gathers pointers to both in a TableWidgets, which goes to the GameManager
 * as the last step. Objects added later to the same parent lie over earlier ones, so the order
 * runs from felt and table through hints and results to the dimmer and dialogs. Child names such
 * as "timer", "turnglow" and "picture/image" are a contract, because GameManager finds those
 * children by name. Most parts that show only at certain moments are built inactive and switched
 * on by the game.
 */
#include "table/GameScene.h"

#include "art/ArtCatalogue.h"
#include "art/ArtTextures.h"
#include "art/CardFacePainter.h"
#include "art/CardSounds.h"
#include "art/Widgets.h"
#include "hand/HandLayout.h"
#include "login/UserSession.h"
#include "platform/core/BoxCollider2D.h"
#include "platform/core/Button.h"
#include "platform/core/FadeGroup.h"
#include "platform/core/HorizontalLayoutGroup.h"
#include "platform/core/Image.h"
#include "platform/core/SoundSource.h"
#include "platform/core/Text.h"
#include "platform/core/Toast.h"
#include "profile/Dialogs.h"
#include "table/DeckView.h"
#include "table/GameManager.h"
#include "table/ResultScreen.h"
#include "table/TableDialogs.h"
#include "table/Timer.h"

namespace rummy::table {

using art::TablePictures;
using art::Widgets;
using platform::Color;
using platform::Object;
using platform::Vec2;
using platform::Vec3;

namespace {

constexpr Color DIM = Color{0, 0, 0, 0.55f};

// Positions on the 1920 x 1080 canvas (origin at the centre, y up).
constexpr Vec3 LEFT_SEAT{-790, 150, 0};
constexpr Vec3 TOP_SEAT{0, 400, 0};
// The right seat's name plate reaches 185 units right of its centre; it ends 25 units inside the edge.
constexpr Vec3 RIGHT_SEAT{750, 150, 0};
constexpr Vec3 LOCAL_PROFILE{-790, -250, 0};
// Deck and discard pile lie 110 units either side of the centre. The joker's centre is 95 units
// left of the deck's, close enough for the deck to cover part of the turned card.
constexpr Vec3 DECK{-110, 90, 0};
constexpr Vec3 DISCARD{110, 90, 0};
constexpr Vec3 JOKER{-205, 90, 0};
constexpr Vec3 SHOW_CARD{330, 90, 0};
// The hand's cards sit at (x, 80) in their container; this anchor puts them at the bottom, a hand of 13
// centred on the table.
constexpr Vec3 HAND_ANCHOR{-510, -470, 0};

// The result screen: narrow enough to leave the QUIT button and the sound switch free, its rows below the
// header band (a fifth of the panel's height) and above the bottom bar with NEXT GAME and the countdown.
constexpr Vec2 RESULT_PANEL{1480, 1040};
// A fifth of 1040 is 208, so the header band runs from y 520 down to y 312.
constexpr float RESULT_HEADER = RESULT_PANEL.y * 0.2f;
constexpr Vec2 RESULT_ROW{1400, 170};
// Rows are 170 high, which leaves 6 units between neighbours.
constexpr float RESULT_ROW_PITCH = 176;
// The sum is 520 - 208 - 12 - 85 = 215, the centre of the first row, whose top edge then lies 12
// units below the header.
constexpr float RESULT_FIRST_ROW_Y = RESULT_PANEL.y / 2 - RESULT_HEADER - 12 - RESULT_ROW.y / 2;
// Four rows have their centres at 215, 39, -137 and -313, so the last ends at -398. The
// countdown's bubble, 96 high, reaches up to -414, which leaves 16 units; a taller row or a fifth
// one would run into the bar.
constexpr float RESULT_BOTTOM_BAR_Y = -462;

// Uses the object's button if it has one and adds one otherwise. Actions are added, not replaced,
// so a second call on the same object makes a tap run both.
void onTap(Object& object, std::function<void()> action) {
  auto& button = object.getComponent<platform::Button>() ? *object.getComponent<platform::Button>()
                                                         : object.addComponent<platform::Button>();
  button.onClick.add([action = std::move(action)] { action(); });
}

// A seat panel: glow, timer ring, round picture, a plate with name and chips, and the "left" marker.
Object& buildSeatPanel(Object& parent, std::string name, Vec3 position) {
  // The children's names matter: allotSeats looks for "timer", "turnglow" and "selected", and
  // fillProfilePanel for "name", "picture/image" and "chips". Those lookups skip a child they do
  // not find, so a renamed one would just stop being updated.
  Object& panel = parent.addChild(std::move(name));
  panel.setLocalPosition(position);
  panel.setSize({330, 160});
  // The plate is 230 wide and centred at 70, so it reaches from -45 to 185; its left end lies
  // behind the round picture centred at -85.
  Widgets::picture(panel, "plate", TablePictures::SEAT_PANEL, {230, 96}, {70, 0, 0});
  Object& glow = Widgets::picture(panel, "turnglow", TablePictures::GLOW, {230, 230}, {-85, 0, 0});
  glow.getComponent<platform::Image>()->raycastTarget = false;
  glow.getComponent<platform::Image>()->turnsUnseen = true;
  glow.setActive(false);
  Object& timer = panel.addChild("timer");
  timer.setLocalPosition({-85, 0, 0});
  timer.setSize({156, 156});
  // The Timer sits on the holder, where allotSeats looks for it, and is given the ring as a
  // separate child. The ring can therefore start hidden while the holder stays active.
  auto& timerComponent = timer.addComponent<Timer>();
  Object& ring = Widgets::picture(timer, "ring", TablePictures::TIMER_RING, {156, 156});
  auto& ringImage = *ring.getComponent<platform::Image>();
  // A radial fill lets the ring be drawn as an arc, so that it can show how much of the turn is
  // left.
  ringImage.fillMethod = platform::Image::FillMethod::Radial;
  ringImage.raycastTarget = false;
  timerComponent.setRing(ringImage);
  ring.setActive(false);
  Object& picture = panel.addChild("picture");
  picture.setLocalPosition({-85, 0, 0});
  picture.setSize({130, 130});
  // This face is only a first filling: fillProfilePanel puts the seat's own sprite on the image.
  // The frame comes after it and is 14 units wider, so it covers the picture's rim.
  Widgets::picture(picture, "image", TablePictures::avatar("F06"), {124, 124});
  Widgets::picture(picture, "frame", TablePictures::PICTURE_FRAME, {138, 138});
  Widgets::label(panel, "name", "", 32, CREAM, {210, 40}, {72, 18, 0});
  Widgets::label(panel, "chips", "", 30, GOLD, {210, 36}, {72, -22, 0});
  // Stays hidden until a seat is marked as left. allotSeats hides it again for each seat it
  // places, and keeps a pointer to it for the side seats only.
  Object& left =
      Widgets::panel(panel, "selected", Color::rgba8(120, 20, 20, 230), {150, 44}, {-85, -82, 0}, 10);
  Widgets::label(left, "label", "LEFT", 28, platform::colors::WHITE, {150, 44});
  left.setActive(false);
  return panel;
}

Object& buildToast(Object& parent, std::string name, Vec3 position) {
  Object& hint = parent.addChild(std::move(name));
  hint.setLocalPosition(position);
  Object& bubble = Widgets::picture(hint, "bubble", TablePictures::HINT_BUBBLE, {400, 96});
  bubble.getComponent<platform::Image>()->raycastTarget = false;
  Object& label = Widgets::label(hint, "label", "", 38, platform::colors::WHITE, {}, {});
  auto& toast = hint.addComponent<platform::Toast>();
  toast.mSprite = bubble.getComponent<platform::Image>();
  toast.mLabel = label.getComponent<platform::Text>();
  // A toast starts both transparent and inactive, so showing one takes both steps, as
  // showCountdown does when it activates the object and sets the alpha to 1.
  hint.addComponent<platform::FadeGroup>().setAlpha(0);
  hint.setActive(false);
  return hint;
}

// One result row: seat picture and name, seat number, chips won or lost, and the declared cards.
Object& buildResultRow(Object& container) {
  // The index is read before the row is added, so the first row gets 0. The container must hold
  // nothing but rows, or names and positions would shift.
  const int index = static_cast<int>(container.childCount());
  Object& row = container.addChild("row" + std::to_string(index));
  // y runs downwards from the first row: index 2 gives 215 - 2 * 176 = -137.
  row.setLocalPosition({0, RESULT_FIRST_ROW_Y - RESULT_ROW_PITCH * static_cast<float>(index), 0});
  row.setSize(RESULT_ROW);
  Widgets::panel(row, "rowBg", Color{0, 0, 0, 0.28f}, RESULT_ROW, {}, 18);
  // Has the row's full size and lies over the plain background, so switching it on is enough to
  // change the row's colour.
  Widgets::panel(row, "winnerBg", Color::rgba8(255, 214, 102, 235), RESULT_ROW, {}, 18).setActive(false);
  Object& local = row.addChild("localPlayer");
  local.setLocalPosition({-600, 16, 0});
  Object& mask = local.addChild("profileMask");
  mask.setSize({100, 100});
  Widgets::picture(mask, "profile", TablePictures::avatar("F06"), {94, 94});
  Widgets::picture(mask, "frame", TablePictures::PICTURE_FRAME, {106, 106});
  Object& nameBg = Widgets::panel(local, "namebg", Color{0, 0, 0, 0.5f}, {200, 38}, {0, -70, 0}, 10);
  Widgets::label(nameBg, "name", "", 28, CREAM, {196, 36});
  // The seat number, captioned so that it does not read as a rank.
  Widgets::label(row, "seatCaption", "SEAT", 22, CREAM, {80, 28}, {-470, 30, 0});
  Widgets::label(row, "points", "", 40, CREAM, {80, 50}, {-470, -10, 0});
  Object& chipsInfo = row.addChild("chipsInfo");
  chipsInfo.setLocalPosition({-350, 0, 0});
  Widgets::picture(chipsInfo, "coin", TablePictures::COIN, {48, 48}, {-70, 0, 0});
  Widgets::label(chipsInfo, "chips", "", 40, platform::colors::WHITE, {150, 56}, {20, 0, 0});
  // An empty holder, raised 40 units above the row's middle, for the declared cards.
  Object& cards = row.addChild("cardsTarget");
  cards.setLocalPosition({-240, 40, 0});
  row.setActive(false);
  return row;
}

}  // namespace

void GameScene::registerWith(platform::Engine& engine) {
  // Only the builder is registered here; the objects are made when the engine calls it for this
  // scene.
  engine.scenes().registerScene(std::string(NAME), [](platform::Engine& e) { build(e); });
}

void GameScene::build(platform::Engine& engine) {
  // A table started without the title screen (the command line, a page address) seats the kept login's
  // user too.
  login::UserSession::start(engine);
  Object& root = engine.createObject("GameScene4P");
  root.setSize({1920, 1080});

  // The felt is a quarter larger than the canvas each way, so it reaches 240 units past the left
  // and right edges and 135 past the top and bottom.
  Object& felt = Widgets::picture(root, "mBG", TablePictures::FELT, {2400, 1350});
  // Pure backdrops do not take part in hit tests, so they cannot catch a tap or drag meant for
  // something else.
  felt.getComponent<platform::Image>()->raycastTarget = false;
  Object& table = root.addChild("mMainPanel");
  table.setSize({1920, 1080});

  // ---- deck, discard pile, cut joker, show card ------------------------------------------------------
  Object& deckBg = Widgets::panel(table, "mDeckBG", Color{0, 0, 0, 0.22f}, {640, 300}, {-20, 90, 0}, 26);
  deckBg.getComponent<platform::Image>()->raycastTarget = false;
  // The joker's holder is added before the deck so that the deck's slot lies over it, and the
  // quarter turn leaves the cut card sticking out sideways.
  Object& joker = table.addChild("mJokerTarget");
  joker.setLocalPosition(JOKER);
  joker.setLocalRotation({0, 0, 90});
  joker.setSize({art::CARD_WIDTH, art::CARD_HEIGHT});
  Object& deck =
      Widgets::picture(table, "mDeck", TablePictures::CARD_SLOT, {art::CARD_WIDTH, art::CARD_HEIGHT}, DECK);
  deck.getComponent<platform::Image>()->raycastTarget = false;
  Object& discard = Widgets::picture(table, "mDiscardArea", TablePictures::CARD_SLOT,
                                     {art::CARD_WIDTH, art::CARD_HEIGHT}, DISCARD);
  discard.getComponent<platform::Image>()->raycastTarget = false;
  Object& closing = table.addChild("mClosingCard");
  closing.setLocalPosition(SHOW_CARD);
  table.addChild("mAiShowPanel");

  // ---- seats -------------------------------------------------------------------------------------------
  Object& left = buildSeatPanel(table, "mLeftPlayerTarget", LEFT_SEAT);
  Object& top = buildSeatPanel(table, "mTopPlayerTarget", TOP_SEAT);
  Object& right = buildSeatPanel(table, "mRightPlayerTarget", RIGHT_SEAT);
  Object& localProfile = buildSeatPanel(table, "mLocalPlayerProfile", LOCAL_PROFILE);

  // ---- the local hand ----------------------------------------------------------------------------------
  Object& handAnchor = table.addChild("handArea");
  handAnchor.setLocalPosition(HAND_ANCHOR);
  // Measured on the canvas, the zone is centred at (30, -380) and spans x -590 to 650 and y -540
  // to -220, so its lower edge meets the bottom of the canvas. If the anchor moves, this zone
  // moves with it.
  Object& dropZone = handAnchor.addChild("playerCardsTarget");
  dropZone.setLocalPosition({540, 90, 0});
  dropZone.setSize({1240, 320});
  dropZone.addComponent<platform::BoxCollider2D>();
  // Added after the drop zone, so the cards in it lie over the zone.
  Object& hand = handAnchor.addChild("mPlayerTarget");
  hand.setSize({1100, 210});
  hand.addComponent<platform::HorizontalLayoutGroup>().spacing = 0;

  // ---- controller --------------------------------------------------------------------------------------
  Object& controller = root.addChild(std::string(CONTROLLER));
  // The controller's components work on objects elsewhere in the tree. Keeping them on an object
  // of their own lets panels be switched off without switching off the code that runs them.
  auto& game = controller.addComponent<GameManager>();
  auto& cards = controller.addComponent<DeckView>();
  cards.setUp(game, table, std::string(art::CardPictures::BACK_BLUE));
  auto& sound = controller.addComponent<platform::SoundSource>();
  sound.clips = art::CardSounds::tableClips();
  auto& results = controller.addComponent<ResultScreen>();
  results.mGame = &game;
  TableWidgets widgets;
  widgets.mCardsDeck = &cards;
  widgets.mResultScreen = &results;
  widgets.mDeckBG = &deckBg;
  widgets.mDeck = &deck;
  widgets.mDiscardArea = &discard;
  widgets.mJokerTarget = &joker;
  widgets.mClosingCard = &closing;
  widgets.mLeftPlayerTarget = &left;
  widgets.mTopPlayerTarget = &top;
  widgets.mRightPlayerTarget = &right;
  widgets.mLocalPlayerProfile = &localProfile;
  widgets.mLocalPlayerGlow = localProfile.findChild("turnglow");
  // Two targets are easily confused: this one is the container of the hand and also seat 1's
  // position in allotSeats, while mPlayerCardsTarget is the larger zone with the collider.
  widgets.mPlayerTarget = &hand;
  widgets.mPlayerCardsTarget = &dropZone;
  localProfile.setActive(false);
  // The side panels start hidden because the number of players is not known yet; allotSeats
  // switches on the ones in use.
  for (Object* seat : {&left, &top, &right}) seat->setActive(false);

  // ---- buttons -----------------------------------------------------------------------------------------
  const Vec2 buttonSize{230, 86};
  // SORT and GROUP share one place, so code that shows one must hide the other, as
  // setShowModeForPlayer does. The handlers capture a reference to the component itself, not to a
  // local object, so they stay valid after build returns for as long as the controller lives.
  widgets.mSortBtn = &Widgets::button(table, "mSortBtn", "SORT", TablePictures::BUTTON_BLUE, buttonSize,
                                      {800, -190, 0}, [&game] { game.handController().onSort(); });
  widgets.mGroupBtn = &Widgets::button(table, "mGroupBtn", "GROUP", TablePictures::BUTTON_ORANGE, buttonSize,
                                       {800, -190, 0}, [&game] { game.handController().onGroup(); });
  widgets.mShowBtn = &Widgets::button(table, "mShowBtn", "SHOW", TablePictures::BUTTON_GREEN, buttonSize,
                                      {800, -300, 0}, [&game] { game.handController().onShow(); });
  widgets.mDeclareBtn =
      &Widgets::button(table, "mDeclareBtn", "DECLARE", TablePictures::BUTTON_RED, buttonSize, {800, -410, 0},
                       [&game] { game.handController().onDeclare(); });
  // Runs the same onDeal that offline play starts by itself after 0.3 seconds; onDeal hides this
  // button first.
  widgets.mDealButton = &Widgets::button(table, "mDealButton", "DEAL", TablePictures::BUTTON_GREEN,
                                         buttonSize, {0, -120, 0}, [&game] { game.onDeal(); });
  for (const auto& button :
       {widgets.mSortBtn, widgets.mGroupBtn, widgets.mShowBtn, widgets.mDeclareBtn, widgets.mDealButton})
    button->setActive(false);
  Object& soundToggle = table.addChild("mSoundToggle");
  soundToggle.setLocalPosition({880, 480, 0});
  soundToggle.setSize({84, 84});
  Widgets::picture(soundToggle, "sound", TablePictures::SOUND_ON, {84, 84});
  // Both pictures lie in the same place and start as sound on; GameManager's start calls
  // setSoundToggle right after it has read the stored setting.
  Widgets::picture(soundToggle, "mute", TablePictures::SOUND_OFF, {84, 84}).setActive(false);
  onTap(soundToggle, [&game] { game.onSoundSettingChanged(); });
  widgets.mSoundToggle = &soundToggle;
  // QUIT takes the same path as the back key, which update also sends to onBack.
  Widgets::button(table, "quitButton", "QUIT", TablePictures::BUTTON_GREY, {170, 70}, {-860, 485, 0},
                  [&game] { game.onBack(); });

  // ---- templates ---------------------------------------------------------------------------------------
  widgets.mGroupMarkerTemplate = [](Object& parent) -> Object& {
    // Each call makes a new marker under the given parent. GameManager keeps the markers in
    // mGroupImgs and destroys them in resetAndDestroyAll. The bar is left out of hit tests so that
    // it does not get in the way of the cards.
    Object& marker = parent.addChild("groupMarker");
    Object& bar =
        Widgets::panel(marker, "bar", platform::colors::WHITE, {235, hand::HandLayout::MARKER_HEIGHT}, {}, 7);
    bar.getComponent<platform::Image>()->raycastTarget = false;
    return marker;
  };
  widgets.mCoinsTemplate = [](Object& parent) -> Object& {
    Object& coins = parent.addChild("flyingCoins");
    Widgets::picture(coins, "coin", TablePictures::COIN, {74, 74})
        .getComponent<platform::Image>()
        ->raycastTarget = false;
    Widgets::shadowedLabel(coins, "coins", "", 34, GOLD, {120, 40}, {0, -56, 0}, 2);
    return coins;
  };

  // ---- hints: above the table, below the result screen (which has its own countdown toast) ------------
  widgets.mTurnHint = &buildToast(root, "mTurnHint", {0, -150, 0});
  // Both hints use the same spot, so they would overlap if shown together. They hang from the
  // root, not the table, which puts them above everything on it.
  widgets.mHintToast = &buildToast(root, "mHintToast", {0, -150, 0});

  // ---- result screen -----------------------------------------------------------------------------------
  Object& resultPanel = root.addChild("mResultScreen");
  resultPanel.setSize(RESULT_PANEL);
  Widgets::picture(resultPanel, "bg", TablePictures::DIALOG_PANEL, RESULT_PANEL);
  // The title is centred in the header band: 520 - 104 = 416.
  Widgets::label(resultPanel, "title", "RESULTS", 52, GOLD, {800, 70},
                 {0, RESULT_PANEL.y / 2 - RESULT_HEADER / 2, 0});
  Object& rows = resultPanel.addChild("mPlayersView");
  // The centre is 740 - 200 = 540, so the button spans x 390 to 690 and ends 50 units inside the
  // panel. The countdown's bubble beside it spans -320 to 80 and stays clear of it.
  Widgets::button(resultPanel, "nextGame", "NEXT GAME", TablePictures::BUTTON_GREEN, {300, 86},
                  {RESULT_PANEL.x / 2 - 200, RESULT_BOTTOM_BAR_Y, 0}, [&game] { game.quitRoom(); });
  widgets.mCountdownHint = &buildToast(resultPanel, "countdown", {-120, RESULT_BOTTOM_BAR_Y, 0});
  resultPanel.setActive(false);
  results.mResultScreen = &resultPanel;
  results.mPlayersView = &rows;
  // Rows are made on request, not here, so the result screen decides how many there are.
  results.mRowTemplate = [](Object& container) -> Object& { return buildResultRow(container); };

  // ---- progress, dialogs ------------------------------------------------------------------------------
  Object& dim = Widgets::panel(root, "mDialogBG", DIM, {2400, 1350});
  dim.setActive(false);
  widgets.mDialogBG = &dim;

  Object& progress = root.addChild("mProgressDlg");
  // Wide enough for the longest message ("Joining room. Please wait...") beside the spinner.
  Widgets::picture(progress, "bg", TablePictures::HINT_BUBBLE, {760, 140});
  // The spinner ends at x -260 and the message's box starts at -240, so the two stay 20 units
  // apart inside the bubble, which spans -380 to 380.
  widgets.mProgressBar =
      &Widgets::picture(progress, "spinner", TablePictures::SPINNER, {80, 80}, {-300, 0, 0});
  Widgets::label(progress, "msg", "Please wait...", 36, platform::colors::WHITE, {580, 60}, {50, 0, 0});
  progress.setActive(false);
  widgets.mProgressDlg = &progress;

  // Under the information and quit dialogs, which may open over them.
  buildRoomDialogs(root, controller, game, widgets);

  auto& info = controller.addComponent<ResultDialog>();
  // The title is empty here and is reached through mTitle, so one panel can serve different
  // messages.
  Object& infoPanel = buildDialogPanel(root, "InfoDialog", {900, 520}, Dialog::HIDDEN_Y, "");
  info.mTitle = infoPanel.findChild("title");
  info.mMessage = &Widgets::label(infoPanel, "message", "", 38, CREAM, {780, 160}, {0, 20, 0});
  info.mMessage->getComponent<platform::Text>()->wrap = true;
  // OK does more than close the box: onHideInfoDialog also saves the preferences and starts
  // quit(), so this dialog suits only messages that end the stay at the table.
  Widgets::button(infoPanel, "ok", "OK", TablePictures::BUTTON_GREEN, {260, 92}, {0, -170, 0},
                  [&game] { game.onHideInfoDialog(); });
  info.mDialog = &infoPanel;
  info.mGameComp = &game;
  widgets.mInfoDialog = &info;

  auto& quit = controller.addComponent<QuitDialog>();
  // This dialog has a hidden position of its own, separate from the Dialog::HIDDEN_Y used for the
  // information dialog.
  Object& quitPanel =
      buildDialogPanel(root, "QuitDialog", {900, 460}, QuitDialog::QUIT_HIDDEN_Y, "LEAVE TABLE");
  Widgets::label(quitPanel, "message", "Do you want to leave the table?", 38, CREAM, {780, 80}, {0, 30, 0});
  Widgets::button(quitPanel, "yes", "YES", TablePictures::BUTTON_RED, {240, 90}, {-150, -140, 0},
                  [&quit] { quit.onYes(); });
  Widgets::button(quitPanel, "no", "NO", TablePictures::BUTTON_GREEN, {240, 90}, {150, -140, 0},
                  [&quit] { quit.onNo(); });
  quit.mDialog = &quitPanel;
  quit.mGameComp = &game;
  widgets.mQuitDialog = &quit;

  widgets.mPureSequenceColor = Color::rgba8(15, 125, 0, 255);
  widgets.mImpureSeqColor = Color::rgba8(137, 137, 41, 255);
  widgets.mSetColor = Color::rgba8(250, 100, 0, 255);
  // The same orange as for sets, so colour alone does not tell these two kinds of meld apart.
  widgets.mJokerMeldColor = Color::rgba8(250, 100, 0, 255);
  widgets.mNonMeldColor = Color::rgba8(249, 15, 15, 255);
  // This comes last because the struct is moved away and must be complete by then. GameManager's
  // start already works with these widgets, for example when allotSeats places the players.
  game.setWidgets(std::move(widgets));
}

}  // namespace rummy::table
