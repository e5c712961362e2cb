// A private table's dialogs on the headless table scene, worked by scripted taps and keys against a real
// rummy-server on a free loopback port: create shows the code (and a friend who joins by it starts the
// table), the code entry's join button follows the typed characters, a wrong code ends in its failure
// dialog, and the back key closes the dialogs in order. Slides and waits run in virtual time; every wait
// on the network is bounded in real time. Set RUMMY_SCREENSHOTS to a folder to keep a picture of each
// dialog.

#include <SDL.h>

#include <chrono>
#include <thread>

#include "TableFixture.h"
#include "online/OnlineSession.h"
#include "online/OnlineTableRecorder.h"
#include "online/OnlineTexts.h"
#include "platform-services/TempFolder.h"
#include "platform/core/Button.h"
#include "platform/system/ShareSheet.h"
#include "profile/Dialogs.h"
#include "support/ServerProcess.h"

namespace rummy::table {
namespace {

using namespace std::chrono_literals;
using platform::Object;

constexpr const char* STORE_LINK = "https://example.test/rummy";

class RoomDialogsTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    mServer = std::make_unique<rummy::testing::ServerProcess>(
        ROOM_SERVER_BINARY, std::vector<std::string>{"--data", (mData.path() / "data").string()},
        mData.path() / "server.log");
    ASSERT_TRUE(mServer->error().empty()) << mServer->error();
    online::OnlineSession::mRoomsUrl = mServer->url("/rooms", "ws");
    GameManager::mStoreLink = STORE_LINK;
    mHanded.mGameMode = Constants::PRIVATE_TABLE;
    mHanded.mIsGuest = false;
  }

  // The table as the title's WITH FRIENDS opens it, its first dialog in place.
  void openPrivateTable() {
    mRunner.reset();
    mEngine.reset();
    startTable();
    mRunner->runFor(0.4);
  }

  // Taps a dialog's button; the frame of the tap only, or also the time the next dialog takes to slide in.
  void tap(Object* panel, const char* button, bool waitForSlide = true) {
    ASSERT_TRUE(panel);
    Object* target = panel->findChild(button);
    ASSERT_TRUE(target) << button;
    mRunner->tap(target->position().xy());
    if (waitForSlide) mRunner->runFor(0.4);
  }
  Object* panelOf(Dialog* dialog) { return dialog ? dialog->mDialog.get() : nullptr; }
  void type(const std::string& text) {
    mEngine->input().typeText(text);
    mRunner->stepFrames(1);
  }
  void erase() {
    mEngine->input().eraseKey();
    mRunner->stepFrames(1);
  }
  static std::string label(Object* object) {
    auto* text = object ? object->getComponent<platform::Text>() : nullptr;
    return text ? text->text : "<no label>";
  }
  std::string progressText() {
    return game().widgets().mProgressDlg->activeSelf() ? label(game().widgets().mProgressDlg->find("msg"))
                                                       : "<hidden>";
  }
  // What the progress dialog was last told to say, shown or not: a loopback server may answer within the
  // very frame of the tap (a slow frame polls long enough for the whole exchange), and the answer's dialog
  // then already stands in the progress dialog's place.
  std::string progressMessage() { return label(game().widgets().mProgressDlg->find("msg")); }
  bool joinEnabled() {
    return panelOf(game().widgets().mJoinRoomDialog)
        ->findChild("join")
        ->getComponent<platform::Button>()
        ->interactable();
  }
  std::vector<Dialog*> roomDialogs() {
    return {game().widgets().mPrivateTableDialog, game().widgets().mChoosePlayerDialog,
            game().widgets().mJoinRoomDialog, game().widgets().mShareDialog};
  }
  int showing() {
    int count = 0;
    for (Dialog* dialog : roomDialogs()) count += dialog->isShowing ? 1 : 0;
    return count;
  }
  bool onTitleScreen() { return mEngine->scenes().activeSceneName() == TitleScene::NAME; }

  // Steps the table (and `alsoStep`, a friend's engine) a frame at a time, about 1 ms of real time per
  // frame so that the network keeps up with virtual time, until `done` or 10 s of real time.
  bool pumpUntil(const std::function<bool()>& done, platform::Engine* alsoStep = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      mRunner->stepFrames(1);
      if (alsoStep) alsoStep->step(FRAME);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  // CREATE TABLE, then the seat count: the table is made and its code shown.
  void createTable(const char* seats) {
    tap(panelOf(game().widgets().mPrivateTableDialog), "create");
    ASSERT_TRUE(game().widgets().mChoosePlayerDialog->isShowing);
    tap(panelOf(game().widgets().mChoosePlayerDialog), seats);
    ASSERT_TRUE(pumpUntil([&] { return game().widgets().mShareDialog->isShowing; }))
        << "the share dialog; progress: " << progressText();
    mRunner->runFor(0.4);
  }

  void keep(const std::string& name) {
    if (const char* dir = std::getenv("RUMMY_SCREENSHOTS"))
      mRunner->screenshot((std::filesystem::path(dir) / name).string());
  }

  platform::testing::TempFolder mData;
  std::unique_ptr<rummy::testing::ServerProcess> mServer;
};

TEST_F(RoomDialogsTest, CreatingShowsTheCodeToShareAndAFriendWhoJoinsByItStartsTheTable) {
  openPrivateTable();
  // Nothing happens until the user chooses: no session, the create-or-join dialog over a dimmed table.
  EXPECT_TRUE(game().widgets().mPrivateTableDialog->isShowing);
  EXPECT_TRUE(game().widgets().mDialogBG->activeSelf());
  EXPECT_EQ(game().onlineSession(), nullptr);
  EXPECT_EQ(showing(), 1);
  keep("private-table-dialog.png");

  tap(panelOf(game().widgets().mPrivateTableDialog), "create");
  EXPECT_FALSE(game().widgets().mPrivateTableDialog->isShowing);
  EXPECT_TRUE(game().widgets().mChoosePlayerDialog->isShowing);
  keep("seat-chooser.png");
  // Checked at once: the server may answer within the slide.
  tap(panelOf(game().widgets().mChoosePlayerDialog), "players2", false);
  EXPECT_TRUE(game().createsRoom());
  EXPECT_EQ(game().mValues.mTotalPlayers, 2);
  EXPECT_EQ(progressMessage(), online::CREATING_PRIVATE_TABLE);
  ASSERT_TRUE(pumpUntil([&] { return game().widgets().mShareDialog->isShowing; })) << progressText();
  mRunner->runFor(0.4);

  // The dialog shows the code as soon as the room is asked for; the room made on the server has it, sized
  // for the chosen seats, once the server's answer is in (it may come later on a busy machine).
  const std::string code = game().onlineSession()->mRoomCode;
  ASSERT_EQ(code.size(), 5u);
  EXPECT_EQ(label(game().widgets().mShareDialog->mMessage.get()), "ROOM CODE: " + code);
  EXPECT_EQ(game().joinRoomCode(), code);
  ASSERT_TRUE(pumpUntil([&] { return game().onlineSession()->client().room() != nullptr; }));
  const platform::RoomInfo* room = game().onlineSession()->client().room();
  EXPECT_EQ(room->name, code);
  EXPECT_EQ(room->maxUsers, 2);
  EXPECT_EQ(progressText(), "<hidden>") << "the share dialog takes the progress dialog's place";

  // SHARE puts the invitation on the clipboard (a desktop's share sheet) and says so.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  tap(panelOf(game().widgets().mShareDialog), "share");
  EXPECT_EQ(label(game().widgets().mShareDialog->mStatus.get()), platform::ShareSheet::COPIED_MESSAGE);
  char* clipboard = SDL_GetClipboardText();
  EXPECT_EQ(std::string(clipboard), online::shareText(code, STORE_LINK));
  SDL_free(clipboard);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  keep("share-dialog.png");
  EXPECT_TRUE(game().widgets().mShareDialog->isShowing) << "sharing leaves the code on screen";

  // OK: the creator waits with the progress dialog.
  tap(panelOf(game().widgets().mShareDialog), "ok");
  EXPECT_FALSE(game().widgets().mShareDialog->isShowing);
  EXPECT_EQ(progressText(), "Waiting for your friend...");

  // A friend joins by the code: the table starts with both users seated alike.
  platform::Engine friendEngine;
  online::testing::OnlineTableRecorder friendTable;
  auto& friendSession = friendEngine.createObject("GameManager").addComponent<online::OnlineSession>();
  friendSession.mTable = &friendTable;
  friendTable.session = &friendSession;
  friendTable.mode = Constants::PRIVATE_TABLE;
  friendSession.mRoomCode = code;
  friendSession.initPhoton();
  ASSERT_TRUE(pumpUntil([&] { return game().roundModel() && friendTable.saw("dealt"); }, &friendEngine));
  EXPECT_EQ(game().seats().size(), 2u);
  EXPECT_EQ(friendTable.total, 2) << "the friend takes the room's size";
  EXPECT_EQ(showing(), 0);
  EXPECT_EQ(progressText(), "<hidden>");
}

TEST_F(RoomDialogsTest, JoinNeedsFiveDigitsAndAWrongCodeEndsInItsDialog) {
  // 10000 is never drawn (codes run 10001 to 99998).
  const std::string code = "10000";
  openPrivateTable();
  tap(panelOf(game().widgets().mPrivateTableDialog), "join");
  ASSERT_TRUE(game().widgets().mJoinRoomDialog->isShowing);
  EXPECT_FALSE(game().createsRoom());
  EXPECT_FALSE(joinEnabled());
  // Letters are no code at all: the field keeps none of them.
  type("ab cde");
  EXPECT_FALSE(joinEnabled()) << "letters";

  type(code.substr(0, 4));
  EXPECT_FALSE(joinEnabled()) << "four characters";
  // JOIN does nothing while disabled, nor does the enter key on a short code.
  tap(panelOf(game().widgets().mJoinRoomDialog), "join");
  mEngine->input().enterKey();
  mRunner->stepFrames(1);
  EXPECT_TRUE(game().widgets().mJoinRoomDialog->isShowing);
  EXPECT_EQ(game().onlineSession(), nullptr);

  type(code.substr(4));
  EXPECT_TRUE(joinEnabled()) << "five characters";
  erase();
  EXPECT_FALSE(joinEnabled()) << "one deleted";
  type(code.substr(4) + "9");
  EXPECT_TRUE(joinEnabled());
  keep("join-dialog.png");

  tap(panelOf(game().widgets().mJoinRoomDialog), "join", false);
  EXPECT_EQ(JoinRoomDialog::mRoomCode, code) << "the field keeps five characters";
  EXPECT_FALSE(game().widgets().mJoinRoomDialog->isShowing);
  EXPECT_EQ(progressMessage(), online::JOINING_ROOM);
  ASSERT_TRUE(pumpUntil([&] { return game().widgets().mInfoDialog->isShowing; })) << progressText();
  mRunner->runFor(0.4);
  EXPECT_EQ(label(game().widgets().mInfoDialog->mTitle.get()), online::ERROR_TITLE);
  EXPECT_EQ(label(game().widgets().mInfoDialog->mMessage.get()), online::WRONG_ROOM_CODE);
  EXPECT_EQ(progressText(), "<hidden>");
  keep("wrong-code-dialog.png");

  // OK leaves for the title screen.
  tap(panelOf(game().widgets().mInfoDialog), "ok");
  mRunner->runFor(0.6);
  EXPECT_TRUE(onTitleScreen());
}

TEST_F(RoomDialogsTest, CancelGoesBackToTheChoiceOfCreateOrJoin) {
  openPrivateTable();
  tap(panelOf(game().widgets().mPrivateTableDialog), "create");
  tap(panelOf(game().widgets().mChoosePlayerDialog), "close");
  EXPECT_TRUE(game().widgets().mPrivateTableDialog->isShowing);
  EXPECT_EQ(showing(), 1);

  tap(panelOf(game().widgets().mPrivateTableDialog), "join");
  type("123");
  tap(panelOf(game().widgets().mJoinRoomDialog), "close");
  EXPECT_TRUE(game().widgets().mPrivateTableDialog->isShowing);
  EXPECT_TRUE(game().widgets().mDialogBG->activeSelf());
  EXPECT_EQ(showing(), 1);
  // Typing at the table after the entry closed goes nowhere; the entry opens empty again.
  type("45");
  tap(panelOf(game().widgets().mPrivateTableDialog), "join");
  EXPECT_FALSE(joinEnabled());
  type("12345");
  EXPECT_TRUE(joinEnabled()) << "the field holds only the newly typed code";
  EXPECT_EQ(game().onlineSession(), nullptr) << "no table was asked for";
}

TEST_F(RoomDialogsTest, BackKeyClosesTheTopDialogAndLeavesThePrivateTable) {
  struct Case {
    const char* name;
    std::function<void()> open;
    std::function<Dialog*()> top;
  };
  const std::vector<Case> cases{
      {"create or join", [] {}, [&] { return game().widgets().mPrivateTableDialog; }},
      {"code entry", [&] { tap(panelOf(game().widgets().mPrivateTableDialog), "join"); },
       [&] { return game().widgets().mJoinRoomDialog; }},
      {"share", [&] { createTable("players3"); }, [&] { return game().widgets().mShareDialog; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openPrivateTable();
    c.open();
    Dialog* top = c.top();
    ASSERT_TRUE(top->isShowing);
    mRunner->pressBack();
    EXPECT_FALSE(top->isShowing);
    EXPECT_FALSE(game().widgets().mDialogBG->activeSelf());
    EXPECT_FALSE(game().widgets().mQuitDialog->isShowing) << "no quit question over a room dialog";
    mRunner->runFor(0.5);
    EXPECT_TRUE(onTitleScreen());
  }

  // The seat chooser goes back a step; the information dialog goes before any room dialog.
  openPrivateTable();
  tap(panelOf(game().widgets().mPrivateTableDialog), "create");
  mRunner->pressBack();
  EXPECT_FALSE(game().widgets().mChoosePlayerDialog->isShowing);
  EXPECT_TRUE(game().widgets().mPrivateTableDialog->isShowing);
  EXPECT_FALSE(onTitleScreen());
  game().widgets().mInfoDialog->show("Left Table", "You left table");
  mRunner->runFor(0.4);
  mRunner->pressBack();
  EXPECT_FALSE(game().widgets().mInfoDialog->isShowing);
  EXPECT_TRUE(game().widgets().mPrivateTableDialog->isShowing) << "only the top dialog closes";
  mRunner->runFor(0.5);
  EXPECT_TRUE(onTitleScreen());
}

TEST_F(RoomDialogsTest, ACommandLineTableCreatesAtOnceAndWithFriendsFromTheTitleAsksAgain) {
  // `--mode private` headless: the code is empty, so a table is made without asking.
  mHanded.mPrivateRoomCode = "";
  openPrivateTable();
  EXPECT_FALSE(game().widgets().mPrivateTableDialog->isShowing);
  ASSERT_TRUE(pumpUntil([&] { return game().widgets().mShareDialog->isShowing; })) << progressText();
  EXPECT_EQ(label(game().widgets().mShareDialog->mMessage.get()),
            "ROOM CODE: " + game().onlineSession()->mRoomCode);
  mRunner->runFor(0.4);
  mRunner->pressBack();
  mRunner->runFor(0.5);
  ASSERT_TRUE(onTitleScreen());

  // The title's WITH FRIENDS: this table asks, the command line's choice is spent.
  mRunner->tap(mEngine->find("Canvas/PlayWithFriendsButton")->position().xy());
  ASSERT_TRUE(
      pumpUntil([&] { return GameManager::mInstance && game().widgets().mPrivateTableDialog->isShowing; }));
  EXPECT_EQ(game().onlineSession(), nullptr);
  EXPECT_EQ(showing(), 1);
}

}  // namespace
}  // namespace rummy::table
