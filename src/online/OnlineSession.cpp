/*
 * Runs a card table shared over a room service: it connects, finds or makes a room, waits for
 * users, seats them and then passes moves between the peers. An incoming message goes from onRpc
 * through decoding and checks to handle, which applies it to the table and, for a take or a
 * discard, sends an acknowledgement. The master alone announces turns, moving on when nobody owes
 * an acknowledgement for the last discard. mWaitGeneration cancels pending wait timers and
 * mErrorShown keeps a failure from being told twice. initPhoton comes first, since it makes the
 * client and resets the shared state.
 */
#include "online/OnlineSession.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "online/OnlineTexts.h"
#include "online/PeerMessageChecks.h"
#include "online/RoomNames.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/rooms/RoomLink.h"
#include "profile/Constants.h"
#include "round/Round.h"

namespace rummy::online {

using platform::RoomError;
using platform::RoomErrorCode;

namespace {

// A refused message is only logged and dropped; the table plays on as if it had not come.
void logRefused(std::string_view what, std::string_view why) {
  platform::logWarning("online: ignored " + std::string(what) + ": " + std::string(why));
}

// A draw of a new private code after a collision: a few tries, then the failure is the user's to see.
constexpr int MAX_PRIVATE_CODE_ATTEMPTS = 5;

}  // namespace

OnlineSession::OnlineSession()
    : mRandomGen(static_cast<std::mt19937::result_type>(
          std::chrono::steady_clock::now().time_since_epoch().count())) {}

// The listener is taken away first, so that the client cannot call back into a session that is
// being destroyed.
OnlineSession::~OnlineSession() {
  if (mClient) mClient->setListener(nullptr);
}

// ---- connection ----------------------------------------------------------------------------------------

void OnlineSession::initPhoton() {
  // The client outlives a single game: a later call keeps it, and its open connection, and only
  // resets the counters and seats below.
  if (!mClient) {
    mClient = std::make_unique<platform::RoomClient>(platform::makeRoomLink(engine()));
    mClient->setListener(this);
  }
  mNumOfActivePlayers = 0;
  mNumOfPlayersDeclared = 0;
  mDealAck = 0;
  mDealtActors.clear();
  mFirstTurnSent = false;
  mAnnouncedTurn = 0;
  mTakeAcks.close();
  mDiscardAcks.close();
  mIsNewGame = true;
  mIsTimeout = false;
  mErrorShown = false;
  mSeats.clear();
  mExpectedPlayerCount = mTable->totalPlayers();
  // With a connection still open there is no lobby step to wait for, so the search starts here;
  // otherwise onJoinedLobby starts it. The flag tells findRoom which way it came, and only the
  // lobby way shows a freshly drawn private code.
  if (mClient->isConnected()) {
    findRoom(false);
    return;
  }
  platform::RoomConnectSettings settings{mRoomsUrl, std::string(GAME_VERSION), mTable->localName()};
  if (!mClient->connect(settings)) {
    mErrorShown = true;
    mTable->onConnectionFailed();
  }
}

void OnlineSession::disconnect(const std::string& reason, bool isNewGame) {
  // The reason and the new-game mark are stored before the client is told to disconnect, because
  // onDisconnected decides from them whether the user hears of it.
  mReasonToDisconnect = reason;
  mIsNewGame = isNewGame;
  // A pending one-second timer compares the number it captured with this one, so raising it turns
  // that timer into a no-op.
  ++mWaitGeneration;
  if (mClient && mClient->isConnected()) mClient->disconnect();
}

void OnlineSession::leaveRoom() {
  ++mWaitGeneration;
  mSeats.clear();
  if (mClient && mClient->isConnected()) mClient->leaveRoom();
}

void OnlineSession::onConnected() {
  mClient->setMaxUnansweredPings(MAX_UNANSWERED_PINGS);
}

void OnlineSession::onJoinedLobby() {
  findRoom(true);
}

// A private table takes one of three ways. Without a code, this user is the host and draws one. In
// a rematch the code is known but nobody knows which friend arrives first, so the room is joined
// or made. Otherwise the code names a room that must exist already, and its absence ends in
// onJoinRoomFailed.
void OnlineSession::findRoom(bool afterLobby) {
  const int mode = mTable->gameMode();
  if (mode == Constants::MULTIPLAYER) {
    connectToRandomRoom();
  } else if (mode == Constants::PRIVATE_TABLE) {
    if (mRoomCode.empty()) {
      createPrivateRoom();
      if (afterLobby) mTable->showPrivateRoomCode(mRoomCode);
    } else if (mTable->rematch()) {
      createOrJoinPrivateRoom(mRoomCode);
    } else {
      joinPrivateRoom(mRoomCode);
    }
  }
}

void OnlineSession::onConnectFailed(const RoomError& error) {
  platform::logWarning("online: no connection to the room service: " + error.message);
  mErrorShown = true;
  mTable->onConnectionFailed();
}

void OnlineSession::onConnectionLost(const platform::DisconnectInfo& info) {
  platform::logWarning("online: connection lost: " + std::string(platform::toString(info.cause)));
  // A wait that ran out or a failure already shown keeps this quiet. Marking it shown below also
  // silences onDisconnected for the same loss.
  if (mIsTimeout || mErrorShown) return;
  mTable->onConnectionFailed();
  mErrorShown = true;
}

void OnlineSession::onDisconnected(const platform::DisconnectInfo&) {
  const int users = mNumOfActivePlayers;
  mSeats.clear();
  ++mWaitGeneration;
  // A failure already told (a lost connection, a failed private table) is not told a second time.
  if (mErrorShown) return;
  // Between rounds, the disconnect is news only when the wait ran out. During a table it is news
  // only when disconnect was given no reason: a non-empty reason marks a planned departure.
  const int mode = mTable->gameMode();
  bool report = false;
  if (mIsNewGame)
    report = mIsTimeout || mTimer >= TIME_OUT;
  else if (mode == Constants::MULTIPLAYER || mode == Constants::PRIVATE_TABLE)
    report = mReasonToDisconnect.empty();
  if (!report) return;
  platform::logInfo(std::string("online: disconnected from the room service (") +
                    (mIsNewGame ? "between rounds, the wait ran out" : "during the table") + ")");
  mErrorShown = true;
  mTable->onDisconnectedFromServer(users);
}

// ---- matchmaking ---------------------------------------------------------------------------------------

void OnlineSession::connectToRandomRoom() {
  mClient->setNickname(mTable->localName());
  // Both the size property and the user limit must match, so a search for a table of four does not
  // end in a room made for two.
  mClient->joinRandomRoom({{std::string(ROOM_SIZE_PROPERTY), std::to_string(mExpectedPlayerCount)}},
                          mExpectedPlayerCount);
}

void OnlineSession::connectToOrCreateRoom() {
  mNumOfActivePlayers = 0;
  platform::RoomOptions options;
  options.maxUsers = mExpectedPlayerCount;
  options.cleanupCacheOnLeave = true;
  // The size is set twice on purpose: as a room property, and by name among the lobby properties,
  // which is where onRoomList looks for it when it compares rooms.
  options.customProperties = {{std::string(ROOM_SIZE_PROPERTY), std::to_string(mExpectedPlayerCount)}};
  options.lobbyProperties = {std::string(ROOM_SIZE_PROPERTY)};
  mClient->createRoom(randomRoomName(std::chrono::system_clock::now()), options);
}

void OnlineSession::createPrivateRoom() {
  // The drawn code is itself the room's name, so friends join by it. The room carries no size
  // property, and onRoomList therefore passes it over when it looks for an older random room.
  mRoomCode = drawPrivateRoomCode(mRandomGen);
  platform::RoomOptions options;
  options.maxUsers = mTable->totalPlayers();
  mClient->createRoom(mRoomCode, options);
}

bool OnlineSession::joinPrivateRoom(const std::string& roomCode) {
  mRoomCode = roomCode;
  return mClient->joinRoom(roomCode);
}

bool OnlineSession::createOrJoinPrivateRoom(const std::string& roomCode) {
  mRoomCode = roomCode;
  platform::RoomOptions options;
  options.maxUsers = mTable->totalPlayers();
  return mClient->joinOrCreateRoom(roomCode, options);
}

// Any failure of the random search, not only an empty lobby, leads to making a room of our own.
void OnlineSession::onJoinRandomFailed(const RoomError&) {
  connectToOrCreateRoom();
}

void OnlineSession::onCreateRoomFailed(const RoomError& error) {
  const int mode = mTable->gameMode();
  // The counter is raised before it is compared: with a limit of 5, collisions one to four draw
  // another code and the fifth falls through to the failure below. Joining a room sets it back to
  // 0.
  if (error.code == RoomErrorCode::RoomExists && mode == Constants::PRIVATE_TABLE &&
      ++mPrivateCodeAttempts < MAX_PRIVATE_CODE_ATTEMPTS) {
    // The drawn code is taken: another one, shown in place of the first.
    createPrivateRoom();
    mTable->showPrivateRoomCode(mRoomCode);
    return;
  }
  if (error.code == RoomErrorCode::RoomExists && mode == Constants::MULTIPLAYER) {
    connectToRandomRoom();  // a random room of the same instant: join whatever is open now
    return;
  }
  platform::logWarning("online: no room could be made: " + error.message);
  mErrorShown = true;
  if (mode == Constants::PRIVATE_TABLE)
    mTable->onPrivateJoinRoomFailed(false);
  else
    mTable->onConnectionFailed();
  disconnect("", false);
}

void OnlineSession::onJoinRoomFailed(const RoomError& error) {
  platform::logInfo("online: joining the room failed: " + error.message);
  if (mTable->gameMode() == Constants::MULTIPLAYER) {
    connectToRandomRoom();  // the older room filled or started meanwhile: search again
    return;
  }
  if (mTable->gameMode() != Constants::PRIVATE_TABLE) return;
  mErrorShown = true;
  mTable->onPrivateJoinRoomFailed(!mClient->isMasterClient());
  disconnect("", false);
}

void OnlineSession::onJoinedRoom() {
  mPrivateCodeAttempts = 0;
  mTimer = 0;
  // Only the master keeps the waiting time. The other users leave here and wait for its
  // OnPlayersFound.
  if (!mClient->isMasterClient()) return;
  TIME_OUT = mTable->gameMode() == Constants::PRIVATE_TABLE ? PRIVATE_WAIT_SECONDS : RANDOM_WAIT_SECONDS;
  // Raising the number ends any older chain of ticks, so that mTimer is not counted up by two
  // chains at once.
  const int generation = ++mWaitGeneration;
  invoke(1.0, [this, generation] {
    if (generation == mWaitGeneration) startWaitTimer();
  });
  // Two users who searched at the same instant may each have made a room: the newer one moves over.
  if (mTable->gameMode() == Constants::MULTIPLAYER && mClient->userCount() == 1) mClient->requestRoomList();
}

void OnlineSession::onRoomList(const std::vector<platform::RoomListing>& rooms, std::uint32_t next) {
  const platform::RoomInfo* mine = mClient->room();
  // The list arrives some time after it was asked for. By then a user may have joined or the table
  // may have started, and moving away would desert them, so everything is checked again.
  if (!mine || tableStarted() || mClient->userCount() != 1 || mTable->gameMode() != Constants::MULTIPLAYER)
    return;
  const std::string size = std::to_string(mExpectedPlayerCount);
  // The list is oldest first: only a room before this one counts, so that of two rooms one stays.
  for (const platform::RoomListing& room : rooms) {
    // Reaching our own name means that no older room suited. For a list of A, ours and B, room A
    // is tested and B is not looked at; the user in B finds ours by the same rule and comes over.
    if (room.name == mine->name) return;
    auto property = room.lobbyProperties.find(std::string(ROOM_SIZE_PROPERTY));
    if (room.isOpen && room.isVisible && room.userCount < room.maxUsers &&
        room.maxUsers == mExpectedPlayerCount && property != room.lobbyProperties.end() &&
        property->second == size) {
      // The target is stored before leaving, because the join has to wait until the service
      // confirms the departure in onLeftRoom.
      mMoveToRoom = room.name;
      leaveRoom();
      return;
    }
  }
  // This room is on a later page: the older rooms go on there.
  if (next != 0) mClient->requestRoomList(next);
}

void OnlineSession::onLeftRoom() {
  if (mMoveToRoom.empty()) return;
  // The exchange empties the target as it is read, so that a later, ordinary departure does not
  // join that room again.
  mClient->joinRoom(std::exchange(mMoveToRoom, {}));
}

// One tick a second. With a limit of 3, mTimer goes 1, 2, 3 and the third tick ends the wait. The
// chain also stops by itself once startTable has set enough active players.
void OnlineSession::startWaitTimer() {
  if (mNumOfActivePlayers >= MIN_PLAYERS) return;
  ++mTimer;
  // Equality, not at-least: a limit lowered below the count already reached is never met.
  if (mTimer == TIME_OUT) {
    mIsTimeout = true;
    mTimer = 0;
    onWaitTimeOut();
    return;
  }
  // The number is only read here, not raised, so each tick belongs to the same wait as the one
  // before it.
  const int generation = mWaitGeneration;
  invoke(1.0, [this, generation] {
    if (generation == mWaitGeneration) startWaitTimer();
  });
}

void OnlineSession::onWaitTimeOut() {
  if (!mClient->isMasterClient()) return;
  // The room is closed before the message goes out, so that nobody new is let in while the peers
  // count the users and take their seats.
  closeRoom();
  send(OnPlayersFound{});
}

void OnlineSession::onUserJoined(const platform::RoomUser&) {
  if (tableStarted()) return;
  // The first friend to arrive changes the limit for those still missing. mTimer keeps its count,
  // so the seconds already waited are part of the new limit.
  if (mTable->gameMode() == Constants::PRIVATE_TABLE) TIME_OUT = PRIVATE_WAIT_AFTER_JOIN_SECONDS;
  if (mClient->isMasterClient() && mClient->userCount() == mTable->totalPlayers()) {
    mTimer = 0;
    closeRoom();
    send(OnPlayersFound{});
  }
}

void OnlineSession::reopenRoom() {
  if (!mClient || !mClient->inRoom() || !mClient->isMasterClient()) return;
  // Only friends meet again under a private code. A random table's users search afresh, and a searcher let
  // into a room they are leaving would wait there for ever, since nobody counts a wait it did not start.
  if (mTable->gameMode() != Constants::PRIVATE_TABLE) return;
  mClient->setRoomOpen(true);
  mClient->setRoomVisible(true);
}

void OnlineSession::closeRoom() {
  mClient->setRoomOpen(false);
  mClient->setRoomVisible(false);
}

// Every peer that gets the message counts the room's users for itself. With too few of them, a
// random table goes on with computer players and a private one fails; both then leave the service.
void OnlineSession::onPlayersFound() {
  const int users = mClient->userCount();
  const int mode = mTable->gameMode();
  const bool master = mClient->isMasterClient();
  if (users < MIN_PLAYERS) {
    if (mode == Constants::MULTIPLAYER) {
      mTable->startFakeMultiPlayerGame();
    } else if (mode == Constants::PRIVATE_TABLE) {
      mErrorShown = true;
      mTable->onPrivateJoinRoomFailed(false);
    }
    disconnect("", false);
    return;
  }
  if (mode == Constants::PRIVATE_TABLE) {
    if (!master) {
      // A guest takes its table size from the users present, and this must happen before
      // startTable, which seats by totalPlayers.
      mTable->setTotalPlayers(users);
    } else if (users < mTable->totalPlayers()) {
      mErrorShown = true;
      mTable->onPrivateJoinRoomFailed(false);
      disconnect("", false);
      return;
    }
  }
  startTable(users);
  if (!master) return;
  // Only the master's shuffle is sent, so that all peers deal from the same order of cards. It
  // follows startTable, which has the master's own seats in place first.
  send(SetCardIndices{mTable->getShuffledCardIndices()});
  closeRoom();
  if (mode == Constants::PRIVATE_TABLE) mTable->closeShareDialog();
}

void OnlineSession::startTable(int users) {
  mTimer = 0;
  // The wait has ended with a table, so a tick still pending must not count on and time it out.
  ++mWaitGeneration;
  mClient->setKeepAliveSeconds(BACKGROUND_TIME_OUT_SECONDS);
  mNumOfActivePlayers = users;
  // The wait is over and a table came of it: the planned disconnect after its round tells nothing.
  mIsTimeout = false;
  mSeats = seatUsers(mClient->users(), mTable->totalPlayers(), mTable->fakePlayers(), mRandomGen);
  mTable->updateJoinedPlayers(mSeats);
}

// ---- seats ---------------------------------------------------------------------------------------------

const OnlineSeat* OnlineSession::seat(int playerID) const {
  // Finds computer seats as well as users' seats. The pointer looks into mSeats and holds only
  // until the seats are cleared or filled anew.
  auto it = std::find_if(mSeats.begin(), mSeats.end(),
                         [playerID](const OnlineSeat& s) { return s.mID == playerID; });
  return it == mSeats.end() ? nullptr : &*it;
}

int OnlineSession::localSeat() const {
  // The local user's seat stands first in mSeats; other code must keep that order. 0 means that
  // nobody is seated.
  return mSeats.empty() ? 0 : mSeats.front().mID;
}

int OnlineSession::seatOfActor(int actorNumber) const {
  // Computer seats are skipped, so a user who left is no longer found once onUserLeft has marked
  // the seat: ask before marking.
  for (const OnlineSeat& s : mSeats)
    if (!s.mIsAI && s.actorNumber == actorNumber) return s.mID;
  return 0;
}

std::size_t OnlineSession::handSize(int playerID) const {
  // Without a round or such a seat the size is 0. The handler compares the size before and after a
  // move to learn whether the round accepted it.
  const round::Round* model = mTable->roundModel();
  return model && model->hasSeat(playerID) ? model->hand(playerID).size() : 0;
}

bool OnlineSession::isComputerSeat(int playerID) const {
  const OnlineSeat* s = seat(playerID);
  return s && s->mIsAI;
}

int OnlineSession::ackReqdCount() const {
  // Counts the seats held by users, the local one included. A table of two users and two computers
  // gives 2, and a departure lowers this count together with mNumOfActivePlayers.
  return static_cast<int>(
      std::count_if(mSeats.begin(), mSeats.end(), [](const OnlineSeat& s) { return !s.mIsAI; }));
}

bool OnlineSession::userAway() const {
  for (const OnlineSeat& s : mSeats) {
    // The local user and computer seats are left out, so only another user's stored reason can
    // make this true.
    const platform::RoomUser* user = s.mIsAI || s.isLocal ? nullptr : mClient->user(s.actorNumber);
    if (user && user->property(std::string(REASON_PROPERTY)) == REASON_SWITCH_TO_AI) return true;
  }
  return false;
}

// "Other" means other than the master, not other than the local user: on a guest's device the
// result may be the guest's own seat. The callers use it to choose who becomes the next master.
const OnlineSeat* OnlineSession::firstOtherUserSeat() const {
  for (const OnlineSeat& s : mSeats)
    if (!s.mIsAI && !mClient->isMaster(s.actorNumber)) return &s;
  return nullptr;
}

// ---- sending -------------------------------------------------------------------------------------------

void OnlineSession::send(const PeerMessage& message) {
  // Outside a room the message is dropped without a word, so callers that play on alone need no
  // check of their own.
  if (!mClient || !mClient->inRoom()) return;
  if (!mClient->sendRpc(peerMessageTarget(message), peerMessageName(message), encodePeerMessage(message)))
    platform::logWarning("online: could not send " + std::string(peerMessageName(message)));
}

void OnlineSession::onDealComplete() {
  send(DealAck{mClient->localActor()});
}

void OnlineSession::discardCardTaken(int playerID) {
  const bool computer = isComputerSeat(playerID);
  // The acknowledgements are opened before anything is sent, so that even the quickest answer
  // finds its move awaited. For a computer's take the master owes one too, and the computer
  // discards only when all are in.
  if (isMasterClient()) awaitAcks(mTakeAcks, playerID, computer);
  const int users = ackReqdCount();
  if (mNumOfActivePlayers < MIN_PLAYERS || users < mNumOfActivePlayers) {
    // Nobody else to tell: the master itself owes nothing for a user's take.
    if (!computer && !isMasterClient()) send(CardAddedAck{playerID});
    return;
  }
  send(OnDiscardCardTaken{playerID});
}

void OnlineSession::onDeckCardTaken(int playerID) {
  // As with a take from the discard pile, the master opens the wait first and counts itself in
  // only for a computer's take.
  if (isMasterClient()) awaitAcks(mTakeAcks, playerID, isComputerSeat(playerID));
  if (ackReqdCount() < mNumOfActivePlayers || mNumOfActivePlayers < MIN_PLAYERS) return;
  send(OnNewCardTaken{playerID});
}

void OnlineSession::ackCardAdded(int playerID) {
  send(CardAddedAck{playerID});
}

void OnlineSession::onCardDrop(int playerId, const Card& card) {
  // The mover owes nothing for a discard. If the master discards and one other user plays, that
  // user alone owes; with nobody else the list is empty, the wait is complete at once and the turn
  // moves on below.
  if (isMasterClient()) awaitAcks(mDiscardAcks, playerId, false);
  if (mNumOfActivePlayers < MIN_PLAYERS || ackReqdCount() < mNumOfActivePlayers) {
    // Nobody else to tell: the master goes on at once.
    if (!isMasterClient())
      send(CardDiscardedAck{playerId});
    else if (mDiscardAcks.complete())
      cardDiscardedEverywhere();
    return;
  }
  send(OnCardDroppedByOtherPlayer{playerId, card.mFaceValue, static_cast<int>(card.mSymbol), card.mDeck});
}

void OnlineSession::declareShow(int playerID, const std::vector<Meld>& melds, int declarations) {
  // Takes the larger of our count plus one and the table's own number, so that a count lagging
  // behind catches up: with 1 counted and 3 given, max(2, 3) makes it 3.
  mNumOfPlayersDeclared = std::max(mNumOfPlayersDeclared + 1, declarations);
  const int declared = mNumOfPlayersDeclared;
  const int total = mTable->totalPlayers();
  // With computers against a single user there is no one to tell. Each declaration either
  // completes the table, and the results follow, or lets the computer players declare next.
  if (isComputerSeat(playerID) && mNumOfActivePlayers < MIN_PLAYERS) {
    if (declared == total) {
      announceAllDeclarations();
      return;
    }
    if (declared > total) return;
    mTable->declareFakePlayerMelds();
    return;
  }
  // With several users the declaration goes out as a message, and the handler carries on from
  // there, the master prompting the computer players.
  if (ackReqdCount() > 1) {
    send(DeclarePlayer{playerID, flattenMelds(melds), declared});
    return;
  }
  if (declared == total) {
    announceAllDeclarations();
    return;
  }
  mTable->declareFakePlayerMelds();
}

void OnlineSession::announceAllDeclarations() {
  // Every peer settles its own round from the declarations it applied and tells itself; only the master's
  // word reaches the others (who take no one else's). A table that plays on without the room (filled
  // after its wait, or every other user gone) has nobody to tell but itself.
  if (!mClient || !mClient->inRoom() || !mClient->isMasterClient()) {
    mTable->announceResults();
    return;
  }
  send(AnnounceResults{});
}

void OnlineSession::setPlayerInfo(int playerId, int picID, const std::string& name,
                                  const std::string& avatarUrl) {
  if (!isConnected()) return;
  send(SendPlayerInfo{playerId, picID, name, avatarUrl});
}

void OnlineSession::processTurn(int playerId) {
  if (!mClient->isMasterClient()) return;
  const int next = mTable->getNextPlayer(playerId);
  // getNextPlayer gives 0 when there is no seat to go on to, and then no turn is announced.
  if (next != 0) announceTurn(next);
}

// Lists the users who owe for a move. Take users 1 and 2, user 1 being master, and a computer that
// moves: with moverAcks the list is {1, 2}; without it the master counts as the mover and the list
// is {2}. Computer seats owe nothing.
void OnlineSession::awaitAcks(MoveAcknowledgements& acks, int playerID, bool moverAcks) {
  const OnlineSeat* mover = seat(playerID);
  // The master makes a computer seat's moves.
  const int moverActor = !mover ? 0 : mover->mIsAI ? mClient->localActor() : mover->actorNumber;
  std::vector<int> owing;
  for (const OnlineSeat& s : mSeats)
    if (!s.mIsAI && (moverAcks || s.actorNumber != moverActor)) owing.push_back(s.actorNumber);
  acks.open(playerID, std::move(owing));
}

void OnlineSession::countAck(MoveAcknowledgements& acks, int playerID, int sender, std::string_view what) {
  if (std::string why = acks.count(playerID, sender); !why.empty()) {
    logRefused(what, why);
    return;
  }
  if (!acks.complete()) return;
  // The address tells which of the two waits was completed, so callers must pass the member itself
  // and not a copy.
  if (&acks == &mTakeAcks)
    cardAddedEverywhere();
  else
    cardDiscardedEverywhere();
}

void OnlineSession::cardAddedEverywhere() {
  // The seat is read before close sets it to 0, and the wait is closed before the discard, which
  // may open new ones. After a user's take nothing follows here, since that user chooses the
  // discard.
  const int taker = mTakeAcks.seat();
  mTakeAcks.close();
  if (isComputerSeat(taker)) mTable->discardAICard(taker);
}

void OnlineSession::cardDiscardedEverywhere() {
  // Read first and closed before the turn moves on, so that a late acknowledgement is refused
  // instead of passing the turn a second time.
  const int discarder = mDiscardAcks.seat();
  mDiscardAcks.close();
  processTurn(discarder);
}

void OnlineSession::giveFirstTurn() {
  // Once per table: a new master may hear of the deal after its predecessor gave the first turn.
  if (!mClient->isMasterClient() || mFirstTurnSent) return;
  mFirstTurnSent = true;
  // The master opens the play from its own seat.
  send(SetFirstTurn{seatOfActor(mClient->localActor())});
}

void OnlineSession::announceTurn(int playerID) {
  if (!mClient->isMasterClient()) return;
  // Whatever asks (a discard acknowledged, a departure, a user's setNextTurn), the turn is the round's.
  const round::Round* model = mTable->roundModel();
  if (!model || model->phase() != round::Phase::Turns || model->turnSeat() != playerID) {
    logRefused("a turn of seat " + std::to_string(playerID), "the round has no such turn");
    return;
  }
  // Every peer that receives a turn stores it in mAnnouncedTurn, so a peer that becomes master
  // later also knows what its predecessor announced and does not repeat it.
  if (mAnnouncedTurn == playerID) {
    logRefused("a turn of seat " + std::to_string(playerID), "it was announced already");
    return;
  }
  mAnnouncedTurn = playerID;
  send(SetPlayerTurn{playerID});
  // Computer seats have no device of their own, so the master plays for them once the turn has
  // been sent.
  if (isComputerSeat(playerID)) mTable->playAiTurn(playerID);
}

void OnlineSession::onMasterChanged(int newMasterActor, int) {
  if (!tableStarted() || newMasterActor != mClient->localActor()) return;
  platform::logInfo("online: this peer is the master now");
  // What the old master had counted went with it.
  mTakeAcks.close();
  mDiscardAcks.close();
  mTable->onBecameMaster();
}

void OnlineSession::setLocalReason(const std::string& reason) {
  // The reason is a property of the user in the room, which the other peers read in userAway and
  // onUserLeft. It has to be set before leaving.
  if (mClient && mClient->inRoom()) mClient->setLocalProperty(std::string(REASON_PROPERTY), reason);
}

void OnlineSession::setPlayerAsAi(int playerId, bool pause) {
  // Despite its name, this changes no seat: it only hands the master's role to another user when
  // the seat that pauses holds it. With a single user left there is nobody to take it.
  if (!isConnected() || mNumOfActivePlayers <= 1) return;
  const OnlineSeat* leaving = seat(playerId);
  const OnlineSeat* heir = firstOtherUserSeat();
  if (pause && leaving && mClient->isMaster(leaving->actorNumber) && heir)
    mClient->setMasterClient(heir->actorNumber);
}

void OnlineSession::kickPlayerOutOfRoom(int playerID, const std::vector<Meld>& melds) {
  // The reason is set first, so that it is already there when the others learn of the departure. A
  // master then hands its role on, because turns need a master who stays.
  setLocalReason(std::string(REASON_WRONG_SHOW));
  send(SetPlayerMelds{playerID, flattenMelds(melds)});
  const OnlineSeat* heir = firstOtherUserSeat();
  if (heir && mClient->isMasterClient()) mClient->setMasterClient(heir->actorNumber);
}

void OnlineSession::startFirstTurnWhenDealt() {
  if (!mClient->isMasterClient() || !tableStarted() || mFirstTurnSent) return;
  // Recounted from the seats each time, so a departure lowers the need as well. With three users
  // and two acknowledgements, 2 is less than 3; when the third leaves, 2 of 2 is enough and the
  // first turn is given.
  mDealAck = static_cast<int>(std::count_if(mSeats.begin(), mSeats.end(), [this](const OnlineSeat& s) {
    return !s.mIsAI &&
           std::find(mDealtActors.begin(), mDealtActors.end(), s.actorNumber) != mDealtActors.end();
  }));
  if (mDealAck >= ackReqdCount()) giveFirstTurn();
}

// ---- the application in the background ----------------------------------------------------------------

void OnlineSession::goToBackground(std::optional<double> keepAliveSeconds) {
  if (!mClient) return;
  // The time is divided by the time scale: 10 seconds at scale 3 make 3.33, rounded up to 4. The
  // lower bound of 0.001 prevents a division by zero, and a negative time counts as 0. Without a
  // value, the present setting stays.
  if (keepAliveSeconds && mClient->isConnected()) {
    // Rounded up: the service never lets go of a user before its time.
    mClient->setKeepAliveSeconds(
        static_cast<int>(std::ceil(std::max(*keepAliveSeconds, 0.0) / std::max(mTimeScale, 1e-3))));
  }
  // Messages still queued go out before the client is suspended.
  mClient->sendOutgoingNow();
  mClient->setSuspended(true);
}

void OnlineSession::returnFromBackground(bool told) {
  if (!mClient) return;
  // Set before the client resumes, because resuming may bring the news of a lost connection, which
  // the user has already been told.
  if (told) mErrorShown = true;
  mClient->setSuspended(false);
  // Puts back the table's own keep-alive time, which goToBackground may have replaced.
  if (mClient->isConnected() && tableStarted()) mClient->setKeepAliveSeconds(BACKGROUND_TIME_OUT_SECONDS);
}

// ---- receiving -----------------------------------------------------------------------------------------

void OnlineSession::onUserLeft(const platform::RoomUser& user, platform::LeaveCause) {
  // Before the table starts a waiting user may come and go; only a seated user's departure counts.
  const int playerID = seatOfActor(user.actorNumber);
  if (!tableStarted() || playerID == 0) return;
  // The count falls and the seat turns into a computer's together, so ackReqdCount and
  // mNumOfActivePlayers stay in step; the sending methods compare the two.
  --mNumOfActivePlayers;
  for (OnlineSeat& s : mSeats)
    if (s.mID == playerID) s.mIsAI = true;
  // The departed user's acknowledgements will never come: those still to come may all be in already.
  if (mClient->isMasterClient()) {
    mTakeAcks.forget(user.actorNumber);
    // A take of the departed seat itself is finished by the takeover.
    if (mTakeAcks.seat() == playerID)
      mTakeAcks.close();
    else if (mTakeAcks.complete())
      cardAddedEverywhere();
    // Unlike a take, the departed seat's own discard stays awaited: the card is down, and the turn
    // still has to pass on once the remaining users have acknowledged it.
    mDiscardAcks.forget(user.actorNumber);
    if (mDiscardAcks.complete()) cardDiscardedEverywhere();
  }
  const auto reason = user.property(std::string(REASON_PROPERTY));
  if (!reason && mNumOfActivePlayers <= 0) {
    disconnect("", false);
    return;
  }
  const std::string why = reason.value_or("");
  platform::logInfo("online: the user of seat " + std::to_string(playerID) + " left" +
                    (why.empty() ? std::string() : " (" + why + ")"));
  // The stored reason decides what becomes of the seat. After a wrong show it is removed and the
  // turn moves on, after the results this peer disconnects too, and otherwise the table is told
  // and the seat plays on as a computer's.
  if (why.find("wrong") != std::string::npos) {
    mTable->removePlayer(playerID);
    processTurn(playerID);
  } else if (why.find(REASON_GAME_OVER) != std::string::npos) {
    platform::logInfo("online: user " + std::to_string(user.actorNumber) + " left after the results");
    disconnect(why, false);
  } else {
    mTable->opponentLeftTable(playerID);
    // The departed user may have been the last one whose deal was still unacknowledged.
    startFirstTurnWhenDealt();
  }
}

void OnlineSession::onRpc(const platform::RpcCall& call) {
  // A message must pass two gates, decoding and then the check against the sender, the seats and
  // the round, before handle may change anything.
  DecodedPeerMessage decoded = decodePeerMessage(call.name, call.arguments);
  if (!decoded.message) {
    logRefused(call.name, decoded.error);
    return;
  }
  TableAuthority authority;
  authority.masterActor = mClient->masterActor();
  authority.localActor = mClient->localActor();
  // A computer's seat is listed under 0, so a seat taken over from a user no longer counts as that
  // user's.
  for (const OnlineSeat& s : mSeats) authority.seats.push_back({s.mID, s.mIsAI ? 0 : s.actorNumber});
  authority.round = mTable->roundModel();
  authority.deckSize = mTable->deckSize();
  if (std::string why = refusePeerMessage(*decoded.message, call.senderActor, authority); !why.empty()) {
    logRefused(call.name, why + " (from user " + std::to_string(call.senderActor) + ")");
    return;
  }
  handle(*decoded.message, call.senderActor);
}

void OnlineSession::handle(const PeerMessage& message, int sender) {
  const bool master = mClient->isMasterClient();
  // A return inside the visitor ends only the handling of this message; nothing follows the visit.
  std::visit(
      [&](const auto& m) {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, OnPlayersFound>) {
          onPlayersFound();
        } else if constexpr (std::is_same_v<T, SetCardIndices>) {
          mTable->updateCardIndices(m.indices);
        } else if constexpr (std::is_same_v<T, SendPlayerInfo>) {
          mTable->updatePlayerInfo(m.playerId, m.name, m.picID, m.avatarUrl, true);
        } else if constexpr (std::is_same_v<T, DealAck>) {
          if (!master) return;
          // Each user is noted once, however often the acknowledgement comes.
          if (std::find(mDealtActors.begin(), mDealtActors.end(), m.actorNumber) == mDealtActors.end())
            mDealtActors.push_back(m.actorNumber);
          startFirstTurnWhenDealt();
        } else if constexpr (std::is_same_v<T, SetFirstTurn>) {
          // Noted by every receiving peer, not just the sender, so that one that becomes master
          // later does not give the first turn again.
          mFirstTurnSent = true;
          mAnnouncedTurn = m.playerID;
          mTable->setFirstTurn(m.playerID);
        } else if constexpr (std::is_same_v<T, SetPlayerTurn>) {
          mAnnouncedTurn = m.playerID;
          mTable->setPlayerTurn(m.playerID);
        } else if constexpr (std::is_same_v<T, OnNewCardTaken> || std::is_same_v<T, OnDiscardCardTaken>) {
          // The size is taken before the move is applied. If it grows, say from 13 to 14, the
          // round accepted the take and the master awaits acknowledgements for it.
          const std::size_t held = handSize(m.playerID);
          if constexpr (std::is_same_v<T, OnNewCardTaken>)
            mTable->addDeckCard(m.playerID);
          else
            mTable->addDiscardCardToPlayer(m.playerID);
          // Only a take the round made is awaited: a refused one must not replace the move under way.
          if (master && handSize(m.playerID) > held) awaitAcks(mTakeAcks, m.playerID, false);
          // Sent after the wait is opened, and also when the round refused the take, so that the
          // master is not left waiting for this peer.
          send(CardAddedAck{m.playerID});
        } else if constexpr (std::is_same_v<T, CardAddedAck>) {
          if (master) countAck(mTakeAcks, m.playerID, sender, peerMessageName(message));
        } else if constexpr (std::is_same_v<T, OnCardDroppedByOtherPlayer>) {
          const std::size_t held = handSize(m.playerId);
          // The master has already made a computer's discard in its own round, and applying it
          // again would be a second move.
          if (!master || !isComputerSeat(m.playerId))
            mTable->dropACard(m.playerId, *cardFromWire(m.faceValue, m.symbol, m.deckNumber));
          if (master && handSize(m.playerId) < held) awaitAcks(mDiscardAcks, m.playerId, false);
          send(CardDiscardedAck{m.playerId});
        } else if constexpr (std::is_same_v<T, CardDiscardedAck>) {
          if (master) countAck(mDiscardAcks, m.playerID, sender, peerMessageName(message));
        } else if constexpr (std::is_same_v<T, DeclarePlayer>) {
          const std::vector<Meld> melds = *rebuildMelds(m.melds);
          // The sender's number replaces the local count, so that all peers go on from the same
          // one.
          mNumOfPlayersDeclared = m.playersDeclared;
          if (!master) {
            mTable->onPlayerDeclare(m.playerID, melds);
            return;
          }
          // The master made the computer's declaration itself, so only a user's is applied here;
          // then the next computer player may declare.
          if (!isComputerSeat(m.playerID)) mTable->onPlayerDeclare(m.playerID, melds);
          mTable->declareFakePlayerMelds();
        } else if constexpr (std::is_same_v<T, AnnounceResults>) {
          mTable->announceResults();
        } else if constexpr (std::is_same_v<T, SetPlayerMelds>) {
          mTable->setPlayerMelds(m.playerID, *rebuildMelds(m.melds));
        } else {
          // The last type left. A message type added without a branch of its own stops the build
          // here.
          static_assert(std::is_same_v<T, SetNextTurn>);
          processTurn(m.playerID);
        }
      },
      message);
}

}  // namespace rummy::online
