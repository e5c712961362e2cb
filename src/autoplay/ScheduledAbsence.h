#pragma once
// When a headless run goes to the background, once: at a virtual second, or from that second on at the
// local seat's turn, as it begins or once its card is drawn (so that the others find the seat's turn
// under way when it falls silent).

#include <optional>

namespace rummy::table {
class GameManager;
}

namespace rummy::autoplay {

enum class AbsenceMoment { Time, TurnBegins, CardDrawn };

struct AbsencePlan {
  std::optional<double> at;  // virtual seconds; none: the run never goes away
  double seconds = 0;        // how long it stays away, on the runner's clock
  AbsenceMoment moment = AbsenceMoment::Time;
};

class ScheduledAbsence {
 public:
  explicit ScheduledAbsence(AbsencePlan plan) : mPlan(plan) {}

  const AbsencePlan& plan() const { return mPlan; }
  // True at the one frame the application goes away; `game` may be null (no table now).
  bool due(table::GameManager* game, double now);

 private:
  AbsencePlan mPlan;
  bool mTaken = false;
};

}  // namespace rummy::autoplay
