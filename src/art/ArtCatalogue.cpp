#include "art/ArtCatalogue.h"

#include <charconv>

#include "art/AvatarPainter.h"
#include "art/CardFacePainter.h"
#include "art/TablePainter.h"
#include "profile/Constants.h"

namespace rummy::art {
namespace {

constexpr CardSymbols SUITS[] = {CardSymbols::Diamond, CardSymbols::Club, CardSymbols::Heart,
                                 CardSymbols::Spade};
constexpr auto& AVATARS = Constants::PROFILE_TO_AVATAR_MAP;

std::string suitKey(CardSymbols suit) {
  return std::string(1, symbolLetter(suit));
}

std::optional<CardSymbols> suitFromLetter(char letter) {
  for (CardSymbols suit : SUITS)
    if (symbolLetter(suit) == letter) return suit;
  return std::nullopt;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::optional<int> number(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string CardPictures::smallSuit(CardSymbols suit) {
  return "suit_small_" + suitKey(suit);
}
std::string CardPictures::largeSuit(CardSymbols suit) {
  return "suit_large_" + suitKey(suit);
}
std::string CardPictures::pips(CardSymbols suit, int faceValue) {
  return "pips_" + suitKey(suit) + std::to_string(faceValue);
}
std::string CardPictures::court(int faceValue, bool redArt) {
  return "court_" + std::to_string(faceValue) + (redArt ? "_red" : "_black");
}
std::string TablePictures::avatar(std::string_view avatarName) {
  return "avatar_" + std::string(avatarName);
}

std::optional<PixelCanvas> paintPicture(std::string_view name) {
  using P = CardFacePainter;
  if (name == CardPictures::BLANK) return P::paintBlank();
  if (name == CardPictures::TINT) return P::paintSelectionTint();
  if (name == CardPictures::JOKER) return P::paintJoker();
  if (name == CardPictures::JOKER_TOP) return P::paintJokerTop();
  if (name == CardPictures::JOKER_CORNER) return P::paintJokerCorner();
  if (name == CardPictures::WILD_ICON) return P::paintWildIcon();
  if (name == CardPictures::BACK_BLUE) return P::paintBack({34, 74, 168, 255});
  if (name == CardPictures::BACK_RED) return P::paintBack({176, 30, 40, 255});
  if (startsWith(name, "suit_small_") && name.size() == 12) {
    if (auto suit = suitFromLetter(name.back())) return P::paintSuit(*suit, SMALL_SUIT_SLOT.w);
  }
  if (startsWith(name, "suit_large_") && name.size() == 12) {
    if (auto suit = suitFromLetter(name.back())) return P::paintSuit(*suit, TOP_SUIT_SLOT.w);
  }
  if (startsWith(name, "pips_") && name.size() >= 7) {
    auto suit = suitFromLetter(name[5]);
    auto value = number(name.substr(6));
    if (suit && value && *value >= 1 && *value <= 10) return P::paintPips(*suit, *value);
  }
  if (startsWith(name, "court_")) {
    for (int value = 11; value <= 13; ++value) {
      Court court = value == 11 ? Court::Jack : value == 12 ? Court::Queen : Court::King;
      if (name == CardPictures::court(value, true)) return P::paintCourt(court, true);
      if (name == CardPictures::court(value, false)) return P::paintCourt(court, false);
    }
  }
  if (startsWith(name, "avatar_")) {
    for (std::string_view avatarName : AVATARS)
      if (name.substr(7) == avatarName) return AvatarPainter::paint(avatarName);
  }
  using T = TablePainter;
  if (name == TablePictures::FELT) return T::paintFelt(960, 540);
  if (name == TablePictures::TITLE_BACKDROP) return T::paintTitleBackdrop(960, 540);
  if (name == TablePictures::SEAT_PANEL) return T::paintSeatPanel(480, 192);
  if (name == TablePictures::PICTURE_FRAME) return T::paintPictureFrame(256);
  if (name == TablePictures::TIMER_RING) return T::paintTimerRing(256);
  if (name == TablePictures::GLOW) return T::paintGlow(320);
  if (name == TablePictures::BUTTON_GREEN) return T::paintButton(480, 168, ButtonStyle::Green);
  if (name == TablePictures::BUTTON_ORANGE) return T::paintButton(480, 168, ButtonStyle::Orange);
  if (name == TablePictures::BUTTON_BLUE) return T::paintButton(480, 168, ButtonStyle::Blue);
  if (name == TablePictures::BUTTON_RED) return T::paintButton(480, 168, ButtonStyle::Red);
  if (name == TablePictures::BUTTON_GREY) return T::paintButton(480, 168, ButtonStyle::Grey);
  if (name == TablePictures::DIALOG_PANEL) return T::paintDialogPanel(900, 540);
  if (name == TablePictures::HINT_BUBBLE) return T::paintHintBubble(400, 96);
  if (name == TablePictures::COIN) return T::paintCoin(96);
  if (name == TablePictures::CARD_SLOT) return T::paintCardSlot(330, 416);
  if (name == TablePictures::SPINNER) return T::paintSpinner(160);
  if (name == TablePictures::SOUND_ON) return T::paintSpeaker(128, true);
  if (name == TablePictures::SOUND_OFF) return T::paintSpeaker(128, false);
  if (name == TablePictures::GROUP_MARKER) return T::paintGroupMarker(256, 24);
  return std::nullopt;
}

std::vector<std::string> allPictureNames() {
  std::vector<std::string> names;
  for (std::string_view n :
       {CardPictures::BLANK, CardPictures::TINT, CardPictures::JOKER, CardPictures::JOKER_TOP,
        CardPictures::JOKER_CORNER, CardPictures::WILD_ICON, CardPictures::BACK_BLUE, CardPictures::BACK_RED})
    names.emplace_back(n);
  for (CardSymbols suit : SUITS) {
    names.push_back(CardPictures::smallSuit(suit));
    names.push_back(CardPictures::largeSuit(suit));
    for (int value = 1; value <= 10; ++value) names.push_back(CardPictures::pips(suit, value));
  }
  for (int value = 11; value <= 13; ++value) {
    names.push_back(CardPictures::court(value, true));
    names.push_back(CardPictures::court(value, false));
  }
  for (std::string_view avatarName : AVATARS) names.push_back(TablePictures::avatar(avatarName));
  for (std::string_view n :
       {TablePictures::FELT, TablePictures::TITLE_BACKDROP, TablePictures::SEAT_PANEL,
        TablePictures::PICTURE_FRAME, TablePictures::TIMER_RING, TablePictures::GLOW,
        TablePictures::BUTTON_GREEN, TablePictures::BUTTON_ORANGE, TablePictures::BUTTON_BLUE,
        TablePictures::BUTTON_RED, TablePictures::BUTTON_GREY, TablePictures::DIALOG_PANEL,
        TablePictures::HINT_BUBBLE, TablePictures::COIN, TablePictures::CARD_SLOT, TablePictures::SPINNER,
        TablePictures::SOUND_ON, TablePictures::SOUND_OFF, TablePictures::GROUP_MARKER})
    names.emplace_back(n);
  return names;
}

}  // namespace rummy::art
