/*
 * Turns command-line words into cards, groups of cards and the cut joker, giving up at the first
 * problem. Cards are parsed word by word and compared for duplicates only once all of them are
 * known, so an unknown card is reported ahead of a repeated one.
 */
#include "HandInput.h"

#include <algorithm>
#include <sstream>

#include "rules/CardNotation.h"
#include "rules/Deck.h"

namespace rummy::cards_tool {

namespace {

std::optional<Card> readCard(const std::string& word, std::string& error) {
  std::optional<Card> card = parseCardNotation(word, Deck::DEFAULT_NUM_OF_DECK);
  if (!card)
    error = "unknown card \"" + word + "\" (write e.g. H12, D1:1, N-5 or a deck code like \"10,h, 1\")";
  return card;
}

bool noCardTwice(const std::vector<Card>& cards, std::string& error) {
  for (size_t i = 0; i < cards.size(); ++i) {
    // Searches only the cards before position i, so the second copy is the one reported: for H1,
    // H2, H1 the search at i = 2 stops at 0, which is not 2. At i = 0 the range is empty and
    // cannot match.
    if (std::find(cards.begin(), cards.begin() + static_cast<std::ptrdiff_t>(i), cards[i]) !=
        cards.begin() + static_cast<std::ptrdiff_t>(i)) {
      error = "card " + toNotation(cards[i]) + " given twice in pack " + std::to_string(cards[i].mDeck);
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<CutJoker> readCut(const std::string& text, std::string& error) {
  if (text == "JK" || text == "jk" || text == "N-5") return CutJoker::fromFaceValue(Card::JOKER_VALUE);
  int faceValue = 0;
  // At most two characters, all of them digits, means stoi can neither throw nor overflow. Other
  // text leaves faceValue at 0, which the range test below refuses along with "0" and "14"; "07"
  // passes as 7.
  bool digits = !text.empty() && text.size() <= 2 &&
                std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) faceValue = std::stoi(text);
  if (faceValue < 1 || faceValue > 13) {
    error = "unknown cut joker \"" + text + "\" (give a face value 1 ... 13, or JK)";
    return std::nullopt;
  }
  return CutJoker::fromFaceValue(faceValue);
}

std::optional<std::vector<Card>> readCards(const std::vector<std::string>& words, std::string& error) {
  if (words.empty()) {
    error = "no cards given";
    return std::nullopt;
  }
  std::vector<Card> cards;
  for (const std::string& word : words) {
    std::optional<Card> card = readCard(word, error);
    if (!card) return std::nullopt;
    cards.push_back(*card);
  }
  if (!noCardTwice(cards, error)) return std::nullopt;
  return cards;
}

std::optional<std::vector<std::vector<Card>>> readGroups(const std::vector<std::string>& groups,
                                                         std::string& error) {
  if (groups.empty()) {
    error = "no groups given";
    return std::nullopt;
  }
  std::vector<std::vector<Card>> result;
  std::vector<Card> all;
  for (size_t g = 0; g < groups.size(); ++g) {
    std::vector<std::string> words;
    std::istringstream stream(groups[g]);
    for (std::string word; stream >> word;) words.push_back(word);
    if (words.empty()) {
      error = "group " + std::to_string(g + 1) + " has no cards";
      return std::nullopt;
    }
    std::vector<Card> cards;
    for (const std::string& word : words) {
      std::optional<Card> card = readCard(word, error);
      if (!card) return std::nullopt;
      cards.push_back(*card);
    }
    // Copied before `cards` is moved from below; the flat list lets the duplicate check see a card
    // shared by two groups.
    all.insert(all.end(), cards.begin(), cards.end());
    result.push_back(std::move(cards));
  }
  if (!noCardTwice(all, error)) return std::nullopt;
  return result;
}

}  // namespace rummy::cards_tool
