/*
 * Turns a picture name into its size and a function that paints it. Names with a suit, value or
 * avatar in them are put together by small helpers, and findPicture takes the same names apart
 * again, so the spelling on both sides must agree. Nothing is painted during the lookup;
 * paintPicture runs the function at once, while other callers can keep it for later.
 * allPictureNames builds its list separately, so a new picture needs an entry there as well as in
 * findPicture.
 */
#include "art/ArtCatalogue.h"

#include <charconv>
#include <functional>

#include "art/AvatarPainter.h"
#include "art/CardFacePainter.h"
#include "art/TablePainter.h"
#include "profile/Constants.h"

namespace rummy::art {
namespace {

constexpr CardSymbols SUITS[] = {CardSymbols::Diamond, CardSymbols::Club, CardSymbols::Heart,
                                 CardSymbols::Spade};
// Recipes keep views of these entries, so the entries must last as long as the recipes.
constexpr auto& AVATARS = Constants::PROFILE_TO_AVATAR_MAP;

std::string suitKey(CardSymbols suit) {
  return std::string(1, symbolLetter(suit));
}

// Inverse of symbolLetter over the four suits; a letter of none of them gives nothing.
std::optional<CardSymbols> suitFromLetter(char letter) {
  for (CardSymbols suit : SUITS)
    if (symbolLetter(suit) == letter) return suit;
  return std::nullopt;
}

// substr shortens the count to what is there, so a text shorter than the prefix simply compares
// unequal.
bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::optional<int> number(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be a number: "10" gives 10, while "10x" stops early and an empty text or
  // one too large for int reports an error.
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
// The value is not checked here; findPicture accepts 1 to 10 only.
std::string CardPictures::pips(CardSymbols suit, int faceValue) {
  return "pips_" + suitKey(suit) + std::to_string(faceValue);
}
std::string CardPictures::court(int faceValue, bool redArt) {
  return "court_" + std::to_string(faceValue) + (redArt ? "_red" : "_black");
}
std::string TablePictures::avatar(std::string_view avatarName) {
  return "avatar_" + std::string(avatarName);
}

std::optional<PictureRecipe> findPicture(std::string_view name) {
  using P = CardFacePainter;
  using T = TablePainter;
  // Wraps size and painter in the optional that findPicture returns; the painter is stored, not
  // called.
  auto recipe = [](int width, int height, std::function<PixelCanvas()> paint) {
    return std::optional<PictureRecipe>(PictureRecipe{width, height, std::move(paint)});
  };
  const int cardW = P::pixels(CARD_WIDTH), cardH = P::pixels(CARD_HEIGHT);
  const int centreW = P::pixels(CENTRE_SLOT.w), centreH = P::pixels(CENTRE_SLOT.h);
  // Takes one side only, so the slots passed below lend just their width.
  auto square = [&](float units, std::function<PixelCanvas()> paint) {
    return recipe(P::pixels(units), P::pixels(units), std::move(paint));
  };
  if (name == CardPictures::BLANK) return recipe(cardW, cardH, P::paintBlank);
  if (name == CardPictures::TINT) return recipe(cardW, cardH, P::paintSelectionTint);
  if (name == CardPictures::JOKER) return recipe(centreW, centreH, P::paintJoker);
  // The slot names do not follow the picture names: this one takes TOP_SUIT_SLOT, and the joker
  // corner takes JOKER_TOP_SLOT.
  if (name == CardPictures::JOKER_TOP) return square(TOP_SUIT_SLOT.w, P::paintJokerTop);
  if (name == CardPictures::JOKER_CORNER) return square(JOKER_TOP_SLOT.w, P::paintJokerCorner);
  if (name == CardPictures::WILD_ICON) return square(JOKER_ICON_SLOT.w, P::paintWildIcon);
  if (name == CardPictures::BACK_BLUE)
    return recipe(cardW, cardH, [] { return P::paintBack({34, 74, 168, 255}); });
  if (name == CardPictures::BACK_RED)
    return recipe(cardW, cardH, [] { return P::paintBack({176, 30, 40, 255}); });
  // The prefix has 11 characters, so a length of 12 leaves exactly one for the suit letter.
  if (startsWith(name, "suit_small_") && name.size() == 12) {
    if (auto suit = suitFromLetter(name.back()))
      return square(SMALL_SUIT_SLOT.w, [s = *suit] { return P::paintSuit(s, SMALL_SUIT_SLOT.w); });
  }
  if (startsWith(name, "suit_large_") && name.size() == 12) {
    if (auto suit = suitFromLetter(name.back()))
      return square(TOP_SUIT_SLOT.w, [s = *suit] { return P::paintSuit(s, TOP_SUIT_SLOT.w); });
  }
  // Index 5 is the suit letter and the value starts at 6, so 7 characters are the least that hold
  // both; a ten makes 8.
  if (startsWith(name, "pips_") && name.size() >= 7) {
    auto suit = suitFromLetter(name[5]);
    auto value = number(name.substr(6));
    // The closure holds copies, since the locals are gone when the recipe is painted.
    if (suit && value && *value >= 1 && *value <= 10)
      return recipe(centreW, centreH, [s = *suit, v = *value] { return P::paintPips(s, v); });
  }
  if (startsWith(name, "court_")) {
    // Comparing with whole built names leaves no number to parse: "court_14_red" or a missing
    // colour matches nothing.
    for (int value = 11; value <= 13; ++value) {
      Court court = value == 11 ? Court::Jack : value == 12 ? Court::Queen : Court::King;
      for (bool red : {true, false})
        if (name == CardPictures::court(value, red))
          return recipe(centreW, centreH, [court, red] { return P::paintCourt(court, red); });
    }
  }
  if (startsWith(name, "avatar_")) {
    // The closure keeps the view from AVATARS, not the one from the caller, whose text may be gone
    // by then.
    for (std::string_view avatarName : AVATARS)
      if (name.substr(7) == avatarName)
        return recipe(AvatarPainter::SIZE, AvatarPainter::SIZE,
                      [avatarName] { return AvatarPainter::paint(avatarName); });
  }
  // Table pictures are painted at a fixed size: width and height, then the painter.
  struct Fixed {
    std::string_view name;
    int width, height;
    // A plain function pointer lets the table be constexpr; lambdas without captures convert to
    // it, and adapt painters that take one side or a style.
    PixelCanvas (*paint)(int, int);
  };
  static constexpr Fixed FIXED[] = {
      {TablePictures::FELT, 960, 540, T::paintFelt},
      {TablePictures::TITLE_BACKDROP, 960, 540, T::paintTitleBackdrop},
      {TablePictures::SEAT_PANEL, 480, 192, T::paintSeatPanel},
      {TablePictures::PICTURE_FRAME, 256, 256, [](int d, int) { return T::paintPictureFrame(d); }},
      {TablePictures::TIMER_RING, 256, 256, [](int d, int) { return T::paintTimerRing(d); }},
      {TablePictures::GLOW, 320, 320, [](int d, int) { return T::paintGlow(d); }},
      {TablePictures::BUTTON_GREEN, 480, 168,
       [](int w, int h) { return T::paintButton(w, h, ButtonStyle::Green); }},
      {TablePictures::BUTTON_ORANGE, 480, 168,
       [](int w, int h) { return T::paintButton(w, h, ButtonStyle::Orange); }},
      {TablePictures::BUTTON_BLUE, 480, 168,
       [](int w, int h) { return T::paintButton(w, h, ButtonStyle::Blue); }},
      {TablePictures::BUTTON_RED, 480, 168,
       [](int w, int h) { return T::paintButton(w, h, ButtonStyle::Red); }},
      {TablePictures::BUTTON_GREY, 480, 168,
       [](int w, int h) { return T::paintButton(w, h, ButtonStyle::Grey); }},
      {TablePictures::DIALOG_PANEL, 900, 540, T::paintDialogPanel},
      {TablePictures::HINT_BUBBLE, 400, 96, T::paintHintBubble},
      {TablePictures::COIN, 96, 96, [](int d, int) { return T::paintCoin(d); }},
      {TablePictures::CARD_SLOT, 330, 416, T::paintCardSlot},
      {TablePictures::SPINNER, 160, 160, [](int d, int) { return T::paintSpinner(d); }},
      {TablePictures::SOUND_ON, 128, 128, [](int d, int) { return T::paintSpeaker(d, true); }},
      {TablePictures::SOUND_OFF, 128, 128, [](int d, int) { return T::paintSpeaker(d, false); }},
      {TablePictures::GROUP_MARKER, 256, 24, T::paintGroupMarker},
  };
  // The stored size and the painter's arguments come from the same row, so they cannot differ.
  for (const Fixed& f : FIXED)
    if (name == f.name) return recipe(f.width, f.height, [f] { return f.paint(f.width, f.height); });
  // Also reached by names with a known prefix and a bad rest, such as a pip value of 11.
  return std::nullopt;
}

std::optional<PixelCanvas> paintPicture(std::string_view name) {
  auto recipe = findPicture(name);
  if (!recipe) return std::nullopt;
  return recipe->paint();
}

// Without the avatars this makes 81 names: 8 for cards, 12 for each of the 4 suits, 6 courts and
// 19 for the table.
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
