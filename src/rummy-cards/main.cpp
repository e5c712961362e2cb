// rummy-cards: what the rules make of a hand. Bad input gets one line on stderr and exit code 2.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>

#include "HandCommands.h"
#include "HandInput.h"

namespace {

constexpr int BAD_INPUT = 2;

// Returns the exit code so that callers can report and leave in one statement. The cast to
// unsigned char matters where char is signed: bytes of non-ASCII UTF-8 text would be negative
// there, count as below 0x20 and turn into '?'.
int badInput(std::string message) {
  // One line whatever the input held: control characters would break it (or drive the terminal).
  std::replace_if(
      message.begin(), message.end(),
      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }, '?');
  std::cerr << "rummy-cards: error: " << message << '\n';
  return BAD_INPUT;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace rummy::cards_tool;

  CLI::App app{
      "rummy-cards: the rules at the command line. Cards are written like H12 (queen of hearts),\n"
      "D1:1 (ace of diamonds of pack 1), N-5 or JK (printed joker), or as deck codes (\"10,h, 1\")."};
  app.name("rummy-cards");
  std::string cutText;
  bool json = false;
  app.add_option("--cut", cutText,
                 "The round's cut joker: face value 1 ... 13, or JK (then the twos are wild)")
      ->type_name("FACE");
  app.add_flag("--json", json, "Print one JSON object");
  app.require_subcommand(1);
  // Lets --cut and --json stand after the subcommand's name as well. Subcommands inherit this
  // setting when they are added, so it has to come before them.
  app.fallthrough();

  // Shared by the four subcommands; just one can be given, so the words are that one's.
  std::vector<std::string> words;
  CLI::App* melds = app.add_subcommand("melds", "The melds Rummy.getMelds finds, then the leftover");
  melds->add_option("CARD", words, "Cards of the hand");
  CLI::App* sort = app.add_subcommand("sort", "The hand in the order of Rummy.sort");
  sort->add_option("CARD", words, "Cards of the hand");
  CLI::App* judge =
      app.add_subcommand("judge", "Each group's state, isShow and the losing points of the groups");
  judge->add_option("GROUP", words, "One group per argument, its cards separated by blanks");
  CLI::App* discard = app.add_subcommand("discard", "The card a computer seat discards from the hand");
  discard->add_option("CARD", words, "Cards of the hand");

  try {
    app.parse(argc, argv);
  } catch (const CLI::RequiredError& e) {
    // RequiredError is caught ahead of its base ParseError, or this list of subcommands would not
    // reach the user.
    return badInput(std::string(e.what()) + ": melds, sort, judge or discard");
  } catch (const CLI::ParseError& e) {
    // A request for help also arrives as an exception, with exit code 0; app.exit prints the help
    // text and returns 0.
    if (e.get_exit_code() == 0) return app.exit(e);
    return badInput(e.what());
  }

  std::string error;
  rummy::CutJoker cut;
  // Without --cut the default-constructed joker stays in force.
  if (!cutText.empty()) {
    std::optional<rummy::CutJoker> readJoker = readCut(cutText, error);
    if (!readJoker) return badInput(error);
    cut = *readJoker;
  }

  // judge is handled ahead of readCards because each of its words is a whole group: "H1 H2 H3" is
  // three cards here and would be looked up as a single card there.
  if (judge->parsed()) {
    std::optional<std::vector<std::vector<rummy::Card>>> groups = readGroups(words, error);
    if (!groups) return badInput(error);
    printJudge(*groups, cut, json, std::cout);
    return 0;
  }
  std::optional<std::vector<rummy::Card>> cards = readCards(words, error);
  if (!cards) return badInput(error);
  if (melds->parsed()) printMelds(*cards, cut, json, std::cout);
  if (sort->parsed()) printSort(*cards, cut, json, std::cout);
  if (discard->parsed()) printDiscard(*cards, cut, json, std::cout);
  return 0;
}
