#pragma once
// A table this device runs alone: offline, and a filled table (computer seats wearing fetched profiles).
// The computer seats are played here, the turn passes on as soon as the round has passed it, and the local
// user's turn runs out on the engine's virtual clock at the round's deadline.

#include "table/TableSession.h"
#include "table/TurnTimeOut.h"

namespace rummy::table {

class GameManager;

class LocalTableSession : public TableSession {
 public:
  explicit LocalTableSession(GameManager& table) : mTable(table), mTimeOut(table) {}

  bool runsComputerSeats() const override { return true; }
  void dealShown() override;
  void turnShown(int seat) override;
  void localTook(int, bool) override {}
  bool computerTook(int, bool) override { return true; }
  // The turn passes on as the table shows the round passing it.
  void discarded(int, const Card&) override {}
  void declared(int seat) override;
  bool putsOutAWrongFirstShow() const override { return false; }
  void putOut(int, const std::vector<Meld>&) override {}
  void userAway(bool) override {}

 private:
  GameManager& mTable;
  TurnTimeOut mTimeOut;
};

}  // namespace rummy::table
