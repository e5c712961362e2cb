/*
 * Builds a fixed scene that exercises shapes, text, layout, tweens and input. Registering only
 * stores the builder under its name; the objects appear once that scene is loaded on the engine.
 * The builder creates each top-level object, attaches components and keeps references to them just
 * long enough to wire them together. The row of cards comes from one helper, and the button's
 * click handler goes back to that row to animate it.
 */
#include "platform/headless/DemoScene.h"

#include <string>

#include "platform/core/Button.h"
#include "platform/core/FadeGroup.h"
#include "platform/core/HorizontalLayoutGroup.h"
#include "platform/core/Image.h"
#include "platform/core/LayoutElement.h"
#include "platform/core/Text.h"
#include "platform/core/Toast.h"

namespace rummy::platform {

namespace {

// The card object carries no image of its own. Shadow, face and rank are its children, so rotating
// or scaling the returned object turns or grows the whole card.
Object& addCard(Object& parent, const std::string& rank, Color ink) {
  Object& card = parent.addChild("card " + rank);
  card.setSize({165, 208});
  // Children draw above their parent, so the shadow and the face are both children, shadow first.
  Object& shadow = card.addChild("shadow");
  shadow.setSize({165, 208});
  // The offset is what makes the shadow visible: it has the same size as the face, which would
  // otherwise cover it completely.
  shadow.setLocalPosition({4, -6, 0});
  auto& shadowImage = shadow.addComponent<Image>();
  shadowImage.shape = ShapeKind::RoundedRectangle;
  shadowImage.cornerRadius = 16;
  shadowImage.color = {0, 0, 0, 0.35f};
  shadowImage.raycastTarget = false;
  Object& faceObject = card.addChild("face");
  faceObject.setSize({165, 208});
  auto& face = faceObject.addComponent<Image>();
  face.shape = ShapeKind::RoundedRectangle;
  face.cornerRadius = 16;
  face.color = Color::rgba8(250, 248, 240);
  Object& label = card.addChild("rank");
  // Smaller than the card by 25 by 28 units, so the rank aligned to the top left stays clear of
  // the card's edge.
  label.setSize({140, 180});
  auto& text = label.addComponent<Text>();
  text.text = rank;
  text.fontSize = 54;
  text.color = ink;
  text.align = TextAlign::Left;
  text.verticalAlign = TextVerticalAlign::Top;
  // Gives the row layout the card's width; keep it equal to the width set above.
  card.addComponent<LayoutElement>().preferredWidth = 165;
  return card;
}

}  // namespace

void registerDemoScene(Engine& engine) {
  engine.scenes().registerScene("DemoScene", [](Engine& e) {
    Object& felt = e.createObject("felt");
    felt.setSize({1920, 1080});
    auto& feltImage = felt.addComponent<Image>();
    feltImage.color = Color::rgba8(22, 92, 56);
    feltImage.raycastTarget = false;

    Object& title = e.createObject("title");
    title.setLocalPosition({0, 440, 0});
    title.setSize({1600, 100});
    auto& titleText = title.addComponent<Text>();
    titleText.text = "Engine demo: cards, text, rings";
    titleText.fontSize = 64;

    Object& hand = e.createObject("hand");
    hand.setLocalPosition({0, 120, 0});
    hand.setSize({1200, 220});
    auto& layout = hand.addComponent<HorizontalLayoutGroup>();
    // Five cards of 165 and four gaps of 24 take 825 + 96 = 921 units, which fits the hand's 1200.
    layout.spacing = 24;
    Color red = Color::rgba8(200, 30, 40), black = Color::rgba8(20, 20, 24);
    addCard(hand, "A\u2665", red);
    addCard(hand, "10\u2660", black);
    addCard(hand, "Q\u2666", red);
    addCard(hand, "K\u2663", black);
    Object& turned = addCard(hand, "J\u2665", red);
    turned.setLocalRotation({0, 0, -12});

    Object& ringBack = e.createObject("ring track");
    ringBack.setLocalPosition({-600, -250, 0});
    ringBack.setSize({220, 220});
    auto& track = ringBack.addComponent<Image>();
    track.shape = ShapeKind::Ring;
    track.ringThickness = 22;
    // A faint full ring. The fill is a child with the same size and thickness, so it draws over
    // the track and covers exactly its filled part.
    track.color = {1, 1, 1, 0.2f};
    Object& ring = ringBack.addChild("ring");
    ring.setSize({220, 220});
    auto& fill = ring.addComponent<Image>();
    fill.shape = ShapeKind::Ring;
    fill.ringThickness = 22;
    fill.color = Color::rgba8(255, 196, 40);
    fill.fillMethod = Image::FillMethod::Radial;
    fill.setFillAmount(0.5f);
    Object& ringLabel = ringBack.addChild("label");
    // Fixed text, not derived from the fill amount of 0.5; change both together.
    ringLabel.addComponent<Text>().text = "50%";

    Object& spinner = e.createObject("spinner");
    spinner.setLocalPosition({-250, -250, 0});
    spinner.setSize({120, 120});
    auto& spin = spinner.addComponent<Image>();
    spin.shape = ShapeKind::Ring;
    spin.ringThickness = 14;
    spin.color = Color::rgba8(120, 200, 255);
    spin.fillMethod = Image::FillMethod::Radial;
    // The open quarter makes the rotation visible; a closed ring of one colour would look still.
    spin.setFillAmount(0.75f);
    // One turn in 2.5 s is 144 degrees a second.
    tweenRotateForever(spinner, {0, 0, -360}, 2.5);

    Object& toast = e.createObject("toast");
    toast.setLocalPosition({250, -250, 0});
    auto& bubble = toast.addComponent<Image>();
    bubble.shape = ShapeKind::RoundedRectangle;
    bubble.cornerRadius = 30;
    bubble.color = {0, 0, 0, 0.7f};
    toast.addComponent<FadeGroup>();
    Object& toastLabel = toast.addChild("label");
    auto& toastText = toastLabel.addComponent<Text>();
    toastText.fontSize = 36;
    auto& toastComponent = toast.addComponent<Toast>();
    // The toast works on components of its own object and its child through these raw pointers, so
    // both are set before the text is.
    toastComponent.mSprite = &bubble;
    toastComponent.mLabel = &toastText;
    toastComponent.setText("Waiting for players...");

    Object& button = e.createObject("button");
    button.setLocalPosition({700, -250, 0});
    button.setSize({260, 90});
    auto& buttonImage = button.addComponent<Image>();
    buttonImage.shape = ShapeKind::RoundedRectangle;
    // Half the height of 90, which rounds the ends into full semicircles.
    buttonImage.cornerRadius = 45;
    buttonImage.color = Color::rgba8(230, 120, 30);
    auto& buttonComponent = button.addComponent<Button>();
    Object& buttonLabel = button.addChild("label");
    auto& buttonText = buttonLabel.addComponent<Text>();
    buttonText.text = "DEAL";
    buttonText.fontSize = 40;
    // The click handler outlives this builder, so it holds a pointer to the scene's object, which
    // must exist for as long as the button can be clicked.
    Object* handPtr = &hand;
    buttonComponent.onClick.add([handPtr] {
      // The children are read at the click, so cards added to the hand later grow as well.
      for (Object* card : handPtr->children())
        tweenScale(*card, {1.1f, 1.1f, 1}, 0.15).setEase(Ease::OutBack);
    });
  });
}

}  // namespace rummy::platform
