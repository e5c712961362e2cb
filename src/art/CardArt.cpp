/*
 * Builds the tree of child objects that makes up a card and later changes what those children
 * show. buildFace creates the children once and ends by calling dress, which asks dressFor for a
 * plain description of the value and copies it on to them. dress finds the children again by name,
 * so the strings in the two methods must agree. No state is kept here: it all lives in the card
 * object, so dress can run again on the same card for another value.
 */
#include "art/CardArt.h"

#include "art/ArtFonts.h"
#include "art/ArtTextures.h"
#include "art/CardDress.h"
#include "art/CardFacePainter.h"
#include "platform/core/Image.h"
#include "platform/core/Text.h"

namespace rummy::art {
namespace {

using platform::Image;
using platform::Object;
using platform::Text;

constexpr float SINGLE_RANK_FONT = 44;
constexpr float TEN_RANK_FONT = 33;  // "10" must fit the corner column

platform::Color toColor(Rgba c) {
  return platform::Color::rgba8(c.r, c.g, c.b, c.a);
}

// Slots are measured from the card's top-left corner, y down; objects sit relative to the card's centre,
// y up.
void place(Object& o, const CardSlot& slot) {
  // Subtracts the card's half size and flips y. RANK_SLOT, at (22, 30) on a 150 x 200 card, lands
  // at (22 - 75, 100 - 30) = (-53, 70).
  o.setLocalPosition({slot.cx - CARD_WIDTH / 2, CARD_HEIGHT / 2 - slot.cy, 0});
  o.setSize({slot.w, slot.h});
}

Object& addImage(Object& parent, std::string name, const CardSlot& slot, std::string_view picture) {
  Object& o = parent.addChild(std::move(name));
  place(o, slot);
  Image& image = o.addComponent<Image>();
  // An empty name leaves the new Image without a sprite here; the suit, pips and court children
  // start that way and wait for dress.
  if (!picture.empty()) image.setSprite(ArtTextures::sprite(picture));
  return o;
}

void setPicture(Object* o, std::string_view picture) {
  // A missing child or an empty name changes nothing, so a child that is being hidden simply keeps
  // its earlier sprite.
  if (!o || picture.empty()) return;
  if (auto* image = o->getComponent<Image>()) image->sprite = ArtTextures::sprite(picture);
}

void setShown(Object* o, bool shown) {
  if (o) o->setActive(shown);
}

constexpr CardSlot WHOLE_CARD{CARD_WIDTH / 2, CARD_HEIGHT / 2, CARD_WIDTH, CARD_HEIGHT};

}  // namespace

void CardArt::buildFace(Object& card, const Card& value, std::string_view cardTheme) {
  card.setSize({CARD_WIDTH, CARD_HEIGHT});
  Object& face = addImage(card, "cardFace", WHOLE_CARD, CardPictures::BLANK);
  face.setLocalPosition({0, 0, 0});

  Object& rank = face.addChild("letter_top_left");
  place(rank, RANK_SLOT);
  rank.addComponent<Text>().font = ArtFonts::bold();
  addImage(face, "letter_bottom_left", SMALL_SUIT_SLOT, {});
  addImage(face, "letter_top_right", TOP_SUIT_SLOT, {});
  addImage(face, "char_normal", CENTRE_SLOT, {});
  addImage(face, "face_card", CENTRE_SLOT, {});
  addImage(face, "joker_card", CENTRE_SLOT, CardPictures::JOKER);
  addImage(face, "jokerIcon", JOKER_ICON_SLOT, CardPictures::WILD_ICON).setActive(false);
  addImage(face, "jokerIconTop", JOKER_TOP_SLOT, CardPictures::JOKER_CORNER);
  Object& tint = addImage(face, "colorTint", WHOLE_CARD, CardPictures::TINT);
  tint.setLocalPosition({0, 0, 0});
  tint.setActive(false);

  Object& back = addImage(card, "cardBack", WHOLE_CARD, cardTheme);
  back.setLocalPosition({0, 0, 0});
  // A theme that gives no valid sprite falls back to the default back. addImage has just added the
  // Image, so the component needs no null check.
  if (!back.getComponent<Image>()->sprite.valid()) setPicture(&back, DEFAULT_CARD_THEME);
  back.setActive(false);

  // Has to come last, because dress looks the children up by name and skips those it can't find.
  dress(card, value);
}

void CardArt::dress(Object& card, const Card& value) {
  Object* face = card.findChild("cardFace");
  if (!face) return;
  const CardDress d = dressFor(value);

  if (Object* rank = face->findChild("letter_top_left")) {
    if (auto* text = rank->getComponent<Text>()) {
      text->setText(d.rankText);
      text->color = toColor(d.rankColor);
      // Of the ranks from "2" to "10" and the letters, only "10" is longer than one character.
      text->fontSize = d.rankText.size() > 1 ? TEN_RANK_FONT : SINGLE_RANK_FONT;
    }
    rank->setActive(d.showRank);
  }
  Object* smallSuit = face->findChild("letter_bottom_left");
  setPicture(smallSuit, d.smallSuitPicture);
  setShown(smallSuit, d.showSmallSuit);
  // This child has no flag of its own: dressFor names a picture for it on both of its paths.
  setPicture(face->findChild("letter_top_right"), d.topRightPicture);
  setShown(face->findChild("letter_top_right"), true);

  Object* pips = face->findChild("char_normal");
  setPicture(pips, d.pipsPicture);
  setShown(pips, d.showPips);
  Object* court = face->findChild("face_card");
  setPicture(court, d.faceCardPicture);
  setShown(court, d.showFaceCard);
  setShown(face->findChild("joker_card"), d.showJokerCard);
  setShown(face->findChild("jokerIconTop"), d.showJokerIconTop);
}

}  // namespace rummy::art
