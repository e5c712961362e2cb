#pragma once
// Plays a round log back: every round from its setup, every command at its time, and checks that each
// command gives exactly the events (or the refusal) the log holds. A log that does not replay names the
// first line that differs.

#include <istream>
#include <string>

namespace rummy::round {

struct ReplayReport {
  bool ok = true;
  int rounds = 0;
  int commands = 0;
  int settled = 0;  // rounds that reached their settlement
  int line = 0;     // the first line that did not replay (1-based), 0 when all did
  std::string problem;
};

class RoundReplay {
 public:
  static ReplayReport replay(std::istream& log);
};

}  // namespace rummy::round
