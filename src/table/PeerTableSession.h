#pragma once
// A table of the peer protocol: every peer runs the same round from the master's deck. The moves made
// here go to the other peers through the online session (`online::OnlineSession`, unchanged on the wire),
// and theirs come back through the table's link (`TableOnlineLink`); the master plays the computer and
// absent seats and announces each turn, and every peer times its own user's turn out at its round's
// deadline.

#include "table/TableOnlineLink.h"
#include "table/TableSession.h"
#include "table/TurnTimeOut.h"

namespace rummy::table {

class GameManager;

class PeerTableSession : public TableSession {
 public:
  explicit PeerTableSession(GameManager& table) : mTable(table), mLink(table), mTimeOut(table) {}

  // What the online session calls on the table.
  TableOnlineLink& link() { return mLink; }

  bool runsComputerSeats() const override;
  void dealShown() override;
  void turnShown(int seat) override;
  void localTook(int seat, bool openCard) override;
  bool computerTook(int seat, bool openCard) override;
  void discarded(int seat, const Card& card) override;
  void declared(int seat) override;
  bool putsOutAWrongFirstShow() const override { return true; }
  void putOut(int seat, const std::vector<Meld>& melds) override;
  void userAway(bool away) override;

 private:
  GameManager& mTable;
  TableOnlineLink mLink;
  TurnTimeOut mTimeOut;
};

}  // namespace rummy::table
