#include "ChaosRoundLogs.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <functional>

namespace rummy::bench {

namespace {

using json = nlohmann::json;

// A killed peer may have logged a move, and the turn change it made, that it never got to send.
constexpr std::size_t UNSENT_TAIL = 3;

// Where each card is, as one peer's log moves it.
class CardPlaces {
 public:
  explicit CardPlaces(const json& deck) {
    for (const json& card : deck) mPlace[card.get<std::string>()] = "closedDeck";
  }
  // False when the card was not where the move takes it from: it would be in two places.
  bool move(const std::string& card, const std::string& from, const std::string& to) {
    auto found = mPlace.find(card);
    const bool there = found != mPlace.end() && found->second == from;
    mPlace[card] = to;
    if (from == "openPile") {
      auto inPile = std::find(mPile.rbegin(), mPile.rend(), card);
      if (inPile != mPile.rend()) mPile.erase(std::next(inPile).base());
    }
    if (to == "openPile") mPile.push_back(card);
    return there;
  }
  // The pile under the open card became the closed deck.
  void refill() {
    if (mPile.empty()) return;
    for (std::size_t k = 0; k + 1 < mPile.size(); ++k) mPlace[mPile[k]] = "closedDeck";
    mPile.erase(mPile.begin(), mPile.end() - 1);
  }

 private:
  std::map<std::string, std::string> mPlace;
  std::vector<std::string> mPile;
};

struct KeyedRound {
  std::string deck;
  PeerRound round;
};

std::vector<KeyedRound> readPeer(const ChaosPeer& peer) {
  std::vector<KeyedRound> rounds;
  std::optional<CardPlaces> places;
  std::map<std::string, int> discardCount;
  bool awayRoundSeen = false;
  bool inAwayRound = false;
  std::ifstream in(peer.log);
  for (std::string text; std::getline(in, text);) {
    const json line = json::parse(text, nullptr, false);
    if (!line.is_object()) continue;  // a line cut short by a kill
    if (line.contains("shared")) {
      if (!rounds.empty()) rounds.back().round.shared.push_back(text);
      continue;
    }
    const double t = line.value("t", 0.0);
    if (peer.awayAt && t >= *peer.awayAt && !awayRoundSeen && !rounds.empty()) {
      awayRoundSeen = true;
      inAwayRound = true;
    }
    if (auto setup = line.find("round"); setup != line.end() && setup->contains("deck")) {
      rounds.push_back({(*setup)["deck"].dump(), PeerRound{&peer, {}, false, false, 0, {}}});
      places.emplace((*setup)["deck"]);
      discardCount.clear();
      inAwayRound = peer.awayAt && t >= *peer.awayAt && !awayRoundSeen;
      awayRoundSeen = awayRoundSeen || inAwayRound;
      continue;
    }
    if (rounds.empty() || !line.contains("event")) continue;
    PeerRound& round = rounds.back().round;
    const std::string event = line["event"].get<std::string>();
    if (event == "cardMoved") {
      const std::string card = line.value("card", ""), from = line.value("from", ""),
                        to = line.value("to", "");
      if (!places->move(card, from, to)) ++round.misplacedCards;
      // Applied while this peer was away: the time is the absence's, not the table's.
      const bool away = inAwayRound && t >= *peer.awayAt;
      if (to == "openPile" && from.starts_with("hand:") && line.contains("clock") && !away) {
        const std::string key = card + "|" + from;
        round.discards[key + "|" + std::to_string(discardCount[key]++)] = line["clock"].get<double>();
      }
    } else if (event == "deckRefilled") {
      places->refill();
    } else if (event == "roundSettled") {
      round.settled = true;
    }
  }
  if (!rounds.empty()) rounds.back().round.last = true;
  return rounds;
}

std::vector<std::string> inOrder(std::vector<std::string> lines) {
  // Seats that declare after the first do so at once, each on its own peer: any order is right.
  std::erase_if(lines, [](const std::string& l) { return l.find("\"seatDeclared\"") != std::string::npos; });
  return lines;
}

std::vector<std::string> sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Where `lines` first leaves `reference`, or nothing when it is a prefix of it.
std::optional<std::size_t> firstDifference(const std::vector<std::string>& lines,
                                           const std::vector<std::string>& reference) {
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (k >= reference.size() || lines[k] != reference[k]) return k;
  return std::nullopt;
}

void compareTable(const std::vector<const PeerRound*>& table, ChaosFigures& figures) {
  ++figures.onlineRounds;
  if (std::any_of(table.begin(), table.end(), [](const PeerRound* r) { return r->settled; }))
    ++figures.settledOnline;
  // The reference: the longest list; every other list is the first part of it (a killed peer's last
  // lines may be moves it never got to send).
  const PeerRound* reference = *std::max_element(
      table.begin(), table.end(),
      [](const PeerRound* a, const PeerRound* b) { return a->shared.size() < b->shared.size(); });
  const std::vector<std::string> expected = inOrder(reference->shared);
  for (const PeerRound* round : table) {
    if (round == reference) continue;
    std::vector<std::string> lines = inOrder(round->shared);
    if (round->peer->killed && round->last) lines.resize(lines.size() - std::min(UNSENT_TAIL, lines.size()));
    std::string fault;
    if (auto at = firstDifference(lines, expected)) {
      fault = "line " + std::to_string(*at) + ": " + lines[*at] + " where " + reference->peer->name +
              " has " + (*at < expected.size() ? expected[*at] : std::string("nothing"));
    } else if (round->settled && reference->settled && sorted(round->shared) != sorted(reference->shared)) {
      fault = "the declarations differ from " + reference->peer->name + "'s";
    }
    if (fault.empty()) continue;
    ++figures.divergentLogs;
    figures.faults.push_back(round->peer->name + ": " + fault);
  }
  // Each discard from the peer that made it to the last peer that applied it.
  std::map<std::string, std::vector<double>> clocks;
  for (const PeerRound* round : table)
    for (const auto& [key, clock] : round->discards) clocks[key].push_back(clock);
  for (const auto& [key, seen] : clocks)
    if (seen.size() >= 2)
      figures.discardMillis.push_back(*std::max_element(seen.begin(), seen.end()) -
                                      *std::min_element(seen.begin(), seen.end()));
}

}  // namespace

ChaosFigures compareRoundLogs(const std::vector<ChaosPeer>& peers) {
  ChaosFigures figures;
  std::vector<std::vector<KeyedRound>> logs;
  for (const ChaosPeer& peer : peers) logs.push_back(readPeer(peer));
  std::map<std::string, std::vector<const PeerRound*>> tables;
  for (const auto& log : logs)
    for (const KeyedRound& round : log) {
      tables[round.deck].push_back(&round.round);
      figures.duplicatedCards += round.round.misplacedCards;
      if (round.round.misplacedCards > 0)
        figures.faults.push_back(round.round.peer->name + ": " + std::to_string(round.round.misplacedCards) +
                                 " cards moved from where they were not");
    }
  for (const auto& [deck, table] : tables) {
    if (table.size() < 2)
      ++figures.soloRounds;
    else
      compareTable(table, figures);
  }
  return figures;
}

}  // namespace rummy::bench
