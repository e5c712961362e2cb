#pragma once
// Every picture of the game by name. The engine side turns a name into a texture once and shares it, so a
// picture is painted at most once per run, and only when a scene first asks for it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "art/PixelCanvas.h"
#include "rules/Card.h"

namespace rummy::art {

// Names of the pictures a card is dressed with.
struct CardPictures {
  static constexpr std::string_view BLANK = "card_blank";
  static constexpr std::string_view TINT = "card_tint";
  static constexpr std::string_view JOKER = "card_joker";                // the printed joker's picture
  static constexpr std::string_view JOKER_TOP = "card_joker_top";        // its top-right corner
  static constexpr std::string_view JOKER_CORNER = "card_joker_corner";  // its top-left corner
  static constexpr std::string_view WILD_ICON = "card_wild_icon";        // marks a wild card
  // Card backs: the scene's `mCardTheme` names one of these.
  static constexpr std::string_view BACK_BLUE = "card_back_blue";
  static constexpr std::string_view BACK_RED = "card_back_red";

  static std::string smallSuit(CardSymbols suit);
  static std::string largeSuit(CardSymbols suit);
  // Pips of a number card or the ace's single pip (face value 1 .. 10).
  static std::string pips(CardSymbols suit, int faceValue);
  // Court picture (face value 11 .. 13) in red or black art.
  static std::string court(int faceValue, bool redArt);
};

// Names of the table and interface pictures.
struct TablePictures {
  static constexpr std::string_view FELT = "felt";
  static constexpr std::string_view TITLE_BACKDROP = "title_backdrop";
  static constexpr std::string_view SEAT_PANEL = "seat_panel";
  static constexpr std::string_view PICTURE_FRAME = "picture_frame";
  static constexpr std::string_view TIMER_RING = "timer_ring";
  static constexpr std::string_view GLOW = "glow";
  static constexpr std::string_view BUTTON_GREEN = "button_green";
  static constexpr std::string_view BUTTON_ORANGE = "button_orange";
  static constexpr std::string_view BUTTON_BLUE = "button_blue";
  static constexpr std::string_view BUTTON_RED = "button_red";
  static constexpr std::string_view BUTTON_GREY = "button_grey";
  static constexpr std::string_view DIALOG_PANEL = "dialog_panel";
  static constexpr std::string_view HINT_BUBBLE = "hint_bubble";
  static constexpr std::string_view COIN = "coin";
  static constexpr std::string_view CARD_SLOT = "card_slot";
  static constexpr std::string_view SPINNER = "spinner";
  static constexpr std::string_view SOUND_ON = "sound_on";
  static constexpr std::string_view SOUND_OFF = "sound_off";
  static constexpr std::string_view GROUP_MARKER = "group_marker";
  // A stock profile picture by its avatar name ("F06" .. "M06").
  static std::string avatar(std::string_view avatarName);
};

// A picture's size in pixels, known without painting it, and its painter.
struct PictureRecipe {
  int width = 0, height = 0;
  std::function<PixelCanvas()> paint;
};

// The recipe of the picture of that name; nothing for a name the catalogue does not know.
// Recipes may run on several threads at once, each painting its own canvas: the painters and the shapes
// and fills they use keep no state between calls beyond constants, and draw with no font.
std::optional<PictureRecipe> findPicture(std::string_view name);
// Paints the picture of that name; nothing for a name the catalogue does not know.
std::optional<PixelCanvas> paintPicture(std::string_view name);

// Every name the catalogue can paint (for the art sheet and its checks).
std::vector<std::string> allPictureNames();

}  // namespace rummy::art
