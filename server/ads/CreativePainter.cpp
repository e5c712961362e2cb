/*
 * Paints the house adverts in memory, in three layouts: banner, full-screen picture and a strip of
 * animation frames. Each layout starts from backdrop(), adds a picture for the theme and two lines
 * of text, and draws later items over earlier ones, so the order of the calls is part of the
 * design. The theme picks the colours and the emblem, and a step from 0 to 1 sets the emblem's
 * pose. Many positions are fixed pixel values that fit the sizes in the headers, so changing a
 * size means revisiting them.
 */
#include "ads/CreativePainter.h"

#include <algorithm>
#include <memory>

#include "art/ArtFonts.h"
#include "art/AvatarPainter.h"
#include "art/CanvasText.h"
#include "art/SuitShapes.h"
#include "art/TablePainter.h"
#include "platform/core/Font.h"

namespace rummy::ads {
namespace {

using art::PixelCanvas;
using art::Rgba;
using platform::TextAlign;

constexpr Rgba WHITE{255, 255, 255, 255};
constexpr Rgba SHADOW{0, 0, 0, 150};
constexpr Rgba GOLD{244, 200, 80, 255};

// The result is null when there is no default font either; paintText then draws nothing.
platform::Font* boldFont() {
  if (auto bold = art::ArtFonts::bold()) return bold.get();
  return platform::Font::defaultFont().get();
}

platform::Font* regularFont() {
  return platform::Font::defaultFont().get();
}

// Text with a soft shadow below it; without a font the picture simply has no text.
void paintText(PixelCanvas& canvas, platform::Font* font, std::string_view text, float size, float x,
               float top, Rgba color, TextAlign align) {
  if (font == nullptr) return;
  // The shadow's distance grows with the text but is at least one pixel: size 36 gives 2, while
  // size 12 would give 0.67 and is raised to 1.
  const float offset = std::max(1.0f, size / 18);
  art::CanvasText::paint(canvas, *font, text, size, x + offset, top + offset, SHADOW, align);
  art::CanvasText::paint(canvas, *font, text, size, x, top, color, align);
}

PixelCanvas backdrop(CreativeTheme theme, int width, int height) {
  if (theme == CreativeTheme::PlayOnline) return art::TablePainter::paintTitleBackdrop(width, height);
  PixelCanvas canvas(width, height);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  Rgba inner{40, 90, 170, 255}, outer{10, 24, 60, 255};
  if (theme == CreativeTheme::FreeChips) inner = {120, 50, 150, 255}, outer = {30, 8, 44, 255};
  if (theme == CreativeTheme::ProfilePictures) inner = {30, 140, 140, 255}, outer = {6, 40, 46, 255};
  canvas.fill(art::roundedRect(0, 0, w, h, 0),
              art::radialGradient(w * 0.3f, h * 0.4f, w * 0.8f, inner, outer));
  // A scatter of faint suits, as on the title screen.
  const CardSymbols suits[] = {CardSymbols::Heart, CardSymbols::Spade, CardSymbols::Diamond,
                               CardSymbols::Club};
  // Suits sit 30% of the height apart, but at least 24 pixels: 216 for an interstitial of 720, and
  // 24 instead of 15 for a banner of 50.
  const float step = std::max(h * 0.3f, 24.0f);
  // The loops run past the right and bottom edges so the pattern isn't cut short there, and odd
  // rows shift by half a step to stagger it.
  for (int row = 0; row * step < h + step; ++row)
    for (int col = 0; col * step < w + step; ++col)
      canvas.fill(
          art::suitShape(suits[(row + col) % 4], col * step + (row % 2) * step / 2, row * step, step * 0.3f),
          Rgba{255, 255, 255, 14});
  return canvas;
}

// A playing card face up: white with a rounded edge and a large suit.
void paintCard(PixelCanvas& canvas, float cx, float cy, float height, CardSymbols suit) {
  const float w = height * 0.72f, r = height * 0.08f;
  const art::Shape card = art::roundedRect(cx - w / 2, cy - height / 2, cx + w / 2, cy + height / 2, r);
  canvas.fill(art::inflate(card, std::max(1.0f, height * 0.02f)), Rgba{0, 0, 0, 90});
  canvas.fill(card, WHITE);
  canvas.stroke(card, std::max(1.0f, height * 0.01f), Rgba{180, 180, 190, 255});
  canvas.fill(art::suitShape(suit, cx, cy, height * 0.42f), art::suitColor(suit));
  canvas.fill(art::suitShape(suit, cx - w * 0.3f, cy - height * 0.36f, height * 0.14f), art::suitColor(suit));
}

// A fan of cards; `spread` from 0 (stacked) to 1 (fully fanned).
void paintCardFan(PixelCanvas& canvas, float cx, float cy, float height, float spread) {
  const CardSymbols suits[] = {CardSymbols::Club, CardSymbols::Diamond, CardSymbols::Spade,
                               CardSymbols::Heart};
  for (int i = 0; i < 4; ++i) {
    // k runs -1.5, -0.5, 0.5, 1.5, which centres the four cards on cx. With height 200 and spread
    // 1 they sit 126 and 42 pixels to either side, and the outer two hang 18 pixels lower against
    // 6 for the inner ones. Spread 0 puts all four in one place.
    const float k = static_cast<float>(i) - 1.5f;
    paintCard(canvas, cx + k * height * 0.42f * spread, cy + std::abs(k) * height * 0.06f * spread, height,
              suits[i]);
  }
}

void paintCoinStack(PixelCanvas& canvas, float cx, float bottom, float diameter, int coins) {
  const PixelCanvas coin = art::TablePainter::paintCoin(static_cast<int>(diameter));
  // Coins go from the bottom up, each raised by 22% of the diameter, so the edge of the one below
  // stays visible.
  for (int i = 0; i < coins; ++i)
    canvas.draw(coin, static_cast<int>(cx - diameter / 2),
                static_cast<int>(bottom - diameter - i * diameter * 0.22f));
}

void paintAvatar(PixelCanvas& canvas, std::string_view name, float cx, float cy) {
  const PixelCanvas avatar = art::AvatarPainter::paint(name);
  const float r = art::AvatarPainter::SIZE / 2.0f;
  canvas.fill(art::circle(cx, cy, r + 8), GOLD);
  canvas.draw(avatar, static_cast<int>(cx - r), static_cast<int>(cy - r));
}

// The theme's picture centred at (cx, cy) in a box `size` pixels tall; `step` in 0..1 animates it.
void paintEmblem(PixelCanvas& canvas, CreativeTheme theme, float cx, float cy, float size, float step) {
  switch (theme) {
    case CreativeTheme::PlayOnline:
      paintCardFan(canvas, cx, cy, size * 0.8f, 0.4f + 0.6f * step);
      break;
    case CreativeTheme::PlayWithFriends:
      paintCardFan(canvas, cx, cy, size * 0.8f, 0.2f + 0.8f * step);
      break;
    case CreativeTheme::FreeChips:
      // One to eight coins. With six frames the steps 0, 0.2, 0.4, 0.6, 0.8 and 1 give 1, 2, 3, 5,
      // 6 and 8, since the cast drops the fraction.
      paintCoinStack(canvas, cx, cy + size / 2, size * 0.5f, 1 + static_cast<int>(step * 7));
      break;
    case CreativeTheme::ProfilePictures:
      canvas.fill(art::circle(cx, cy, size * 0.45f), GOLD);
      canvas.fill(art::circle(cx, cy, size * 0.41f), Rgba{20, 60, 70, 255});
      canvas.fill(art::circle(cx, cy - size * 0.1f, size * 0.15f), WHITE);
      canvas.fill(art::ellipse(cx, cy + size * 0.22f, size * 0.26f, size * 0.14f), WHITE);
      break;
  }
}

}  // namespace

PixelCanvas CreativePainter::paintBanner(CreativeTheme theme, CreativeText text) {
  PixelCanvas canvas = backdrop(theme, BANNER_WIDTH, BANNER_HEIGHT);
  const float h = BANNER_HEIGHT;
  // Step 1 is the finished pose. A fan's cards are 32 pixels tall here and span about 2 to 66
  // across, clear of the text at 74.
  paintEmblem(canvas, theme, 34, h / 2, h * 0.8f, 1);
  paintText(canvas, boldFont(), text.headline, 17, 74, 5, WHITE, TextAlign::Left);
  paintText(canvas, regularFont(), text.line, 12, 74, 28, Rgba{230, 240, 230, 255}, TextAlign::Left);
  canvas.stroke(art::roundedRect(1, 1, BANNER_WIDTH - 1.0f, h - 1, 4), 2, GOLD);
  return canvas;
}

PixelCanvas CreativePainter::paintInterstitial(CreativeTheme theme, CreativeText text) {
  PixelCanvas canvas = backdrop(theme, INTERSTITIAL_WIDTH, INTERSTITIAL_HEIGHT);
  const float w = INTERSTITIAL_WIDTH;
  paintText(canvas, boldFont(), text.headline, 84, w / 2, 70, WHITE, TextAlign::Center);
  paintText(canvas, regularFont(), text.line, 36, w / 2, 180, Rgba{230, 240, 230, 255}, TextAlign::Center);
  // This theme shows three avatars instead of its card fan, centred at x 340, 640 and 940.
  if (theme == CreativeTheme::PlayWithFriends) {
    const std::string_view friends[] = {"F07", "M04", "F06"};
    for (int i = 0; i < 3; ++i) paintAvatar(canvas, friends[i], w / 2 + (i - 1) * 300.0f, 410);
  } else {
    paintEmblem(canvas, theme, w / 2, 410, 250, 1);
  }
  const PixelCanvas button = art::TablePainter::paintButton(360, 90, art::ButtonStyle::Green);
  canvas.draw(button, static_cast<int>(w / 2 - 180), 580);
  paintText(canvas, boldFont(), "PLAY NOW", 40, w / 2, 600, WHITE, TextAlign::Center);
  return canvas;
}

PixelCanvas CreativePainter::paintRewardedStrip(CreativeTheme theme, CreativeText text, int frames) {
  PixelCanvas strip(REWARDED_WIDTH * frames, REWARDED_HEIGHT);
  const float w = REWARDED_WIDTH;
  // The backdrop is the same for all frames, so it is painted once and copied.
  const PixelCanvas background = backdrop(theme, REWARDED_WIDTH, REWARDED_HEIGHT);
  for (int k = 0; k < frames; ++k) {
    PixelCanvas frame = background;
    // Runs from 0 in the first frame to 1 in the last; a single frame gets the finished pose,
    // which also avoids dividing by zero.
    const float step = frames > 1 ? static_cast<float>(k) / static_cast<float>(frames - 1) : 1.0f;
    paintText(frame, boldFont(), text.headline, 48, w / 2, 24, WHITE, TextAlign::Center);
    paintEmblem(frame, theme, w / 2, 200, 170, step);
    paintText(frame, regularFont(), text.line, 24, w / 2, 304, Rgba{240, 230, 250, 255}, TextAlign::Center);
    strip.draw(frame, k * REWARDED_WIDTH, 0);
  }
  return strip;
}

}  // namespace rummy::ads
