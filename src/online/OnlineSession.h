#pragma once
// The online session of a table: the connection to the room service, matchmaking (random rooms by table
// size, private tables by code, the rematch under the same code), the master's wait for opponents, the
// start of the table with the same seating on every peer, and the message relay of a running table with
// its acknowledgement counting. It lives on the table controller's object and works on the engine's clock
// (every wait is virtual time) and io_context (no threads).
//
//   auto& session = object.addComponent<OnlineSession>();
//   session.mTable = &tableController;     // an OnlineTable
//   session.initPhoton();                  // connects, finds or creates a room, waits, starts
//
// Every message from a peer is decoded, checked against its sender and the table (PeerMessageChecks),
// and only then handed to the table; anything else is logged and changes nothing.

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "online/MoveAcknowledgements.h"
#include "online/OnlineTable.h"
#include "online/PeerMessages.h"
#include "online/Seating.h"
#include "platform/core/Component.h"
#include "platform/rooms/RoomClient.h"
#include "platform/rooms/RoomClientListener.h"

namespace rummy::online {

class OnlineSession : public platform::Component, private platform::RoomClientListener {
 public:
  // The room service's address ("ws://host:port/rooms"); set from the command line.
  static inline std::string mRoomsUrl;
  // Virtual seconds per real second (headless runs): the service counts its keep-alive in real time.
  static inline double mTimeScale = 1.0;

  static constexpr int MIN_PLAYERS = 2;
  static constexpr int RANDOM_WAIT_SECONDS = 20;
  static constexpr int PRIVATE_WAIT_SECONDS = 120;
  static constexpr int PRIVATE_WAIT_AFTER_JOIN_SECONDS = 90;
  // How long a peer in the background keeps its connection once a table runs.
  static constexpr int BACKGROUND_TIME_OUT_SECONDS = 30;
  static constexpr int MAX_UNANSWERED_PINGS = 10;

  OnlineSession();
  ~OnlineSession() override;

  OnlineTable* mTable = nullptr;

  // ---- session fields ----------------------------------------------------------------------------------
  int TIME_OUT = RANDOM_WAIT_SECONDS;
  int mTimer = 0;
  bool mIsTimeout = false;
  bool mErrorShown = false;
  bool mIsNewGame = true;
  std::string mReasonToDisconnect;
  int mExpectedPlayerCount = 0;
  int mNumOfActivePlayers = 0;
  std::string mRoomCode;
  std::mt19937 mRandomGen;
  // Deal acknowledgements of the users still in the room.
  int mDealAck = 0;
  int mNumOfPlayersDeclared = 0;

  // ---- connection and matchmaking ----------------------------------------------------------------------
  void initPhoton();
  void disconnect(const std::string& reason = "", bool isNewGame = false);
  void leaveRoom();
  void connectToRandomRoom();
  void connectToOrCreateRoom();
  void createPrivateRoom();
  bool joinPrivateRoom(const std::string& roomCode);
  bool createOrJoinPrivateRoom(const std::string& roomCode);
  void startWaitTimer();
  void onWaitTimeOut();
  bool isConnected() const { return mClient->isConnected(); }
  bool isMasterClient() const { return mClient->isMasterClient(); }
  platform::RoomClient& client() { return *mClient; }

  // ---- the table's seats as every peer numbers them ---------------------------------------------------
  const std::vector<OnlineSeat>& seats() const { return mSeats; }
  const OnlineSeat* seat(int playerID) const;
  // The local user's seat number; 0 before the table is seated.
  int localSeat() const;
  // Another user of the table said its app went to the background and has not left (yet): its
  // acknowledgements wait for its return or its departure.
  bool userAway() const;
  // Seats not played by the computer: acknowledgements the master waits for.
  int ackReqdCount() const;

  // ---- sending (the table calls these) ---------------------------------------------------------------
  void onDealComplete();
  void onCardDrop(int playerId, const Card& card);
  void discardCardTaken(int playerID);
  void onDeckCardTaken(int playerID);
  void ackCardAdded(int playerID);
  // `declarations` counts the round's declarations with this one, as this peer's round holds them: seats
  // that declare at the same moment on different peers would each count one on from the same number.
  void declareShow(int playerID, const std::vector<Meld>& melds, int declarations);
  void announceAllDeclarations();
  // At the results the master opens the room and lists it again (our service takes the change from the
  // master only), so a rematch under the same code finds it joinable while users are still in it.
  void reopenRoom();
  void setPlayerInfo(int playerId, int picID, const std::string& name, const std::string& avatarUrl);
  // Master: the turn goes on from `playerId`, once the round has passed it on.
  void processTurn(int playerId);
  // Master: the dealt table's first turn goes to the master's own seat.
  void giveFirstTurn();
  // Master: the turn is `playerID`'s; a computer seat's turn is played here. Only a turn the round has,
  // and only once.
  void announceTurn(int playerID);
  // Sets the local user's shared "reason", read by the others when it leaves.
  void setLocalReason(const std::string& reason);
  // The local user goes away: hands the master role to the first other user still playing.
  void setPlayerAsAi(int playerId, bool pause);
  void kickPlayerOutOfRoom(int playerID, const std::vector<Meld>& melds);

  // ---- the application in the background -------------------------------------------------------------
  // Going away: what is queued leaves now, and the service keeps the silent connection for
  // `keepAliveSeconds` of virtual time when given (the seats exist), its current time otherwise. Nothing
  // that arrives meanwhile is handled until the return.
  void goToBackground(std::optional<double> keepAliveSeconds);
  // Back: `told` when the table has already shown the user why it ended (nothing later is shown); what
  // arrived while away is handled now, in order.
  void returnFromBackground(bool told);

 private:
  void onConnected() override;
  void onJoinedLobby() override;
  void onConnectFailed(const platform::RoomError& error) override;
  void onConnectionLost(const platform::DisconnectInfo& info) override;
  void onDisconnected(const platform::DisconnectInfo& info) override;
  void onJoinedRoom() override;
  void onCreateRoomFailed(const platform::RoomError& error) override;
  void onJoinRoomFailed(const platform::RoomError& error) override;
  void onJoinRandomFailed(const platform::RoomError& error) override;
  void onRoomList(const std::vector<platform::RoomListing>& rooms, std::uint32_t next) override;
  void onLeftRoom() override;
  void onUserJoined(const platform::RoomUser& user) override;
  void onUserLeft(const platform::RoomUser& user, platform::LeaveCause cause) override;
  void onMasterChanged(int newMasterActor, int previousMasterActor) override;
  void onRpc(const platform::RpcCall& call) override;

  // Step 2b: what a connected session does for the game mode.
  void findRoom(bool afterLobby);
  void onPlayersFound();
  void startTable(int users);
  // The master closes and hides the room, so nobody joins a table under way.
  void closeRoom();
  void send(const PeerMessage& message);
  void handle(const PeerMessage& message, int sender);
  // Master: `playerID` took, or discarded, a card; every user but the one who made the move owes an
  // acknowledgement, and for a computer seat's take the master its own as well.
  void awaitAcks(MoveAcknowledgements& acks, int playerID, bool moverAcks);
  // Master: counts `sender`'s acknowledgement; a move every user acknowledged goes on.
  void countAck(MoveAcknowledgements& acks, int playerID, int sender, std::string_view what);
  // Master: every peer applied the take, or the discard, awaited.
  void cardAddedEverywhere();
  void cardDiscardedEverywhere();
  // The first seat played by a user other than the master; null when none.
  const OnlineSeat* firstOtherUserSeat() const;
  int seatOfActor(int actorNumber) const;
  bool isComputerSeat(int playerID) const;
  // The cards the seat holds in the round under way, 0 without one.
  std::size_t handSize(int playerID) const;
  bool tableStarted() const { return !mSeats.empty(); }
  // Master: once every user still in the room has dealt, its own seat plays first.
  void startFirstTurnWhenDealt();

  std::unique_ptr<platform::RoomClient> mClient;
  std::vector<OnlineSeat> mSeats;
  // Counts the waits started, so that a wait of an earlier room stops at its next tick.
  int mWaitGeneration = 0;
  int mPrivateCodeAttempts = 0;
  // The users whose deal is done, by room number: a user who leaves during the deal is no longer awaited.
  std::vector<int> mDealtActors;
  bool mFirstTurnSent = false;
  // The seat whose turn was announced last (by this peer as the master, or to it).
  int mAnnouncedTurn = 0;
  MoveAcknowledgements mTakeAcks;
  MoveAcknowledgements mDiscardAcks;
  // An older random room found while alone in a new one: joined once this one is left.
  std::string mMoveToRoom;
};

}  // namespace rummy::online
