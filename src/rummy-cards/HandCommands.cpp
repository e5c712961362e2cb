/*
 * Computes one answer about a hand from the rules and writes it as text lines or as a single line
 * of JSON. Melds and sorting go through a `Rummy` made for the call; judging and discarding go
 * through a temporary `Player` that holds just the groups or cards in question. Both formats are
 * fed by the same rules calls, so they differ only in layout.
 */
#include "HandCommands.h"

#include <nlohmann/json.hpp>

#include "rules/CardNotation.h"
#include "rules/Player.h"
#include "rules/Rummy.h"

namespace rummy::cards_tool {

namespace {

// Key order as written: readers compare the output as text.
using Json = nlohmann::ordered_json;

std::string joined(const std::vector<Card>& cards) {
  std::string text;
  for (const Card& card : cards) text += (text.empty() ? "" : " ") + toNotation(card);
  return text;
}

Json notations(const std::vector<Card>& cards) {
  // Starting from an explicit array makes an empty list print as [], where a default Json value
  // would print as null.
  Json list = Json::array();
  for (const Card& card : cards) list.push_back(toNotation(card));
  return list;
}

// `Meld.toString` without its trailing blank, for text lines.
std::string meldLine(const Meld& meld) {
  std::string text = meld.toString();
  // pop_back on an empty string is undefined, so an empty meld text is passed through.
  if (!text.empty()) text.pop_back();
  return text;
}

}  // namespace

void printMelds(std::vector<Card> cards, const CutJoker& cut, bool json, std::ostream& out) {
  // getMelds takes the cards it places out of `cards`, so from here on `cards` is the leftover;
  // the by-value parameter keeps the caller's hand intact.
  std::vector<Meld> melds = Rummy(cut).getMelds(cards);
  if (json) {
    Json meldTexts = Json::array();
    for (const Meld& meld : melds) meldTexts.push_back(meld.toString());
    out << Json{{"melds", meldTexts}, {"leftover", notations(cards)}}.dump() << '\n';
    return;
  }
  for (const Meld& meld : melds) out << "meld: " << meldLine(meld) << '\n';
  // The blank is written only when a card follows, so an empty leftover ends right after the
  // colon.
  out << "leftover:" << (cards.empty() ? "" : " ") << joined(cards) << '\n';
}

void printSort(std::vector<Card> cards, const CutJoker& cut, bool json, std::ostream& out) {
  Rummy rummy(cut);
  rummy.sort(cards);
  if (json) {
    out << Json{{"cards", notations(cards)}}.dump() << '\n';
    return;
  }
  out << joined(cards) << '\n';
}

void printJudge(const std::vector<std::vector<Card>>& groups, const CutJoker& cut, bool json,
                std::ostream& out) {
  Player seat;
  for (const std::vector<Card>& group : groups) seat.mPlayerMelds.emplace_back(group);
  const bool show = Player::isShow(seat.mPlayerMelds, cut);
  const int losingPoints = seat.getLosingPoints(cut);
  if (json) {
    Json list = Json::array();
    for (const Meld& meld : seat.mPlayerMelds) {
      list.push_back(
          Json{{"cards", meld.toString()}, {"state", toString(Player::isValidMeldGroup(meld, cut))}});
    }
    out << Json{{"groups", list}, {"isShow", show}, {"losingPoints", losingPoints}}.dump() << '\n';
    return;
  }
  for (const Meld& meld : seat.mPlayerMelds) {
    out << meldLine(meld) << ": " << toString(Player::isValidMeldGroup(meld, cut)) << '\n';
  }
  out << "isShow: " << (show ? "true" : "false") << '\n';
  out << "losingPoints: " << losingPoints << '\n';
}

void printDiscard(const std::vector<Card>& cards, const CutJoker& cut, bool json, std::ostream& out) {
  Player seat;
  seat.mCards = cards;
  std::optional<Card> discard = seat.getDiscardCard(cut);
  if (json) {
    // Both arms are wrapped in Json because ?: needs a common type; no discard becomes null here
    // and "none" in the text form.
    out << Json{{"card", discard ? Json(toNotation(*discard)) : Json(nullptr)}}.dump() << '\n';
    return;
  }
  out << (discard ? toNotation(*discard) : "none") << '\n';
}

}  // namespace rummy::cards_tool
