#pragma once
// The round logs of the peers of a chaos run laid side by side. Each peer's log is cut into rounds, a round
// named by its deck order (the master's shuffle, so the peers of one table share it and nobody else does);
// the rounds of one name are one table's round as each of its peers saw it. From them: whether the peers
// agree (every shared line list a prefix of the longest, the seats' declarations as a set once settled),
// whether any card was moved from a place it was not in, and how long each discard took from the peer
// that made it to the last peer that applied it (the lines' "clock" stamps).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace rummy::bench {

// What the run knows of a peer besides its log.
struct ChaosPeer {
  std::string name;
  std::filesystem::path log;
  bool killed = false;           // SIGKILLed on purpose: its last lines may never have left it
  std::optional<double> awayAt;  // virtual second it went to the background
};

struct PeerRound {
  const ChaosPeer* peer = nullptr;
  std::vector<std::string> shared;  // in order, declarations included
  bool settled = false;
  bool last = false;  // the peer's last round in its log
  int misplacedCards = 0;
  // Discards by key (card, from, n-th time), with the clock they were applied at on this peer.
  std::map<std::string, double> discards;
};

struct ChaosFigures {
  int onlineRounds = 0;   // rounds seen by two peers or more
  int settledOnline = 0;  // of those, settled on at least one peer
  int soloRounds = 0;     // filled tables and rounds only one peer lived to log
  int divergentLogs = 0;  // peer rounds that disagree with their table
  int duplicatedCards = 0;
  std::vector<double> discardMillis;
  std::vector<std::string> faults;  // a line for each disagreement, for the reader
};

// Reads every peer's log; rounds a peer left by a kill may end early, and lines it logged but never sent
// (up to a move and its turn change) are allowed at the end.
ChaosFigures compareRoundLogs(const std::vector<ChaosPeer>& peers);

}  // namespace rummy::bench
