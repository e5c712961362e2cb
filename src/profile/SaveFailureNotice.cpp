/*
 * Keeps a hidden bubble on the persistent root and switches it on for SHOW_SECONDS when the
 * settings store reports that saving fails. The subscription covers failures while the component
 * is enabled, and start covers one that came earlier. Both go through show, which builds the text
 * afresh from the store's present state.
 */
#include "profile/SaveFailureNotice.h"

#include "art/ArtCatalogue.h"
#include "art/Widgets.h"
#include "platform/core/Engine.h"
#include "platform/core/Image.h"
#include "platform/core/Text.h"
#include "platform/core/Toast.h"
#include "profile/Preferences.h"

namespace rummy {

using platform::Object;

namespace {
// Near the top edge, clear of the scenes' own hints.
constexpr platform::Vec3 POSITION{0, 500, 0};
}  // namespace

SaveFailureNotice& SaveFailureNotice::install(platform::Engine& engine) {
  // A notice found under this name is handed back as it is, so a repeated call adds nothing.
  if (Object* existing = engine.persistentRoot().findChild(OBJECT_NAME))
    if (auto* notice = existing->getComponent<SaveFailureNotice>()) return *notice;
  Object& root = engine.persistentRoot().addChild(OBJECT_NAME);
  Object& toast = root.addChild("toast");
  toast.setLocalPosition(POSITION);
  Object& bubble = art::Widgets::picture(toast, "bubble", art::TablePictures::HINT_BUBBLE, {400, 96});
  bubble.getComponent<platform::Image>()->raycastTarget = false;
  Object& label = art::Widgets::label(toast, "label", "", 34, platform::colors::WHITE, {}, {});
  auto& bubbleText = toast.addComponent<platform::Toast>();
  bubbleText.mSprite = bubble.getComponent<platform::Image>();
  bubbleText.mLabel = label.getComponent<platform::Text>();
  toast.setBlocksRaycasts(false);
  toast.setActive(false);
  // The component goes on last, when the toast that show looks up by name exists.
  return root.addComponent<SaveFailureNotice>();
}

std::string SaveFailureNotice::message() {
  const platform::SettingsStore& store = Preferences::store();
  const auto status = store.loadStatus();
  if (status == platform::SettingsLoadStatus::Unreadable || status == platform::SettingsLoadStatus::Unusable)
    return "Your progress cannot be saved: " + store.documentName() + " cannot be read";
  return "Your progress cannot be saved: " + store.documentPlace() + " cannot be written";
}

void SaveFailureNotice::onEnable() {
  mSubscription = Preferences::mSavingFailed.subscribe([this] { show(); });
}

void SaveFailureNotice::onDisable() {
  mSubscription.reset();
}

void SaveFailureNotice::start() {
  if (Preferences::store().savingFails()) show();
}

void SaveFailureNotice::show() {
  Object* toast = object().findChild("toast");
  if (!toast) return;
  if (auto* bubble = toast->getComponent<platform::Toast>()) bubble->setText(message());
  toast->setActive(true);
  // The count tags this showing. After two notices in a row two sequences wait, holding 1 and 2;
  // mShown is then 2, so the first ends without hiding the bubble.
  startSequence(hideLater(++mShown));
}

platform::Sequence SaveFailureNotice::hideLater(std::uint64_t shown) {
  co_await platform::wait(SHOW_SECONDS);
  // A newer notice runs its own time.
  if (shown != mShown) co_return;
  if (Object* toast = object().findChild("toast")) toast->setActive(false);
}

}  // namespace rummy
