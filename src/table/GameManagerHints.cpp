// The hint toast (a new hint replaces the one showing) and the progress dialog.

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/FadeGroup.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Text.h"
#include "platform/core/Toast.h"
#include "platform/core/Tween.h"
#include "table/GameManager.h"

namespace rummy::table {

// ---- hints and progress ------------------------------------------------------------------------------

void GameManager::showHint(const std::string& text, double duration) {
  if (!mWidgets.mHintToast) return;
  // The new hint replaces the one showing: the old one's fade-out must not hide it.
  stopHint();
  engine().scheduler().start(*mWidgets.mHintToast, showHintSequence(text, duration));
}

void GameManager::stopHint() {
  if (!mWidgets.mHintToast) return;
  // The hint's sequence and its fade, which belongs to the toast.
  engine().scheduler().killOwnedBy(*mWidgets.mHintToast);
  engine().tweens().killOwnedBy(*mWidgets.mHintToast);
}

platform::Sequence GameManager::showHintSequence(std::string text, double duration) {
  ObjectRef toast = mWidgets.mHintToast;
  if (!toast) co_return;
  toast->setActive(true);
  if (auto* t = toast->getComponent<platform::Toast>()) t->setText(text);
  co_await showHintFade(toast);
  co_await platform::wait(duration);
  co_await fadeOutHint(toast);
  co_await platform::wait(1.01);
  if (toast) toast->setActive(false);
}

platform::Sequence GameManager::showHintFade(ObjectRef object, float alpha) {
  co_await fadeHint(object, 0.0f, alpha);
}

platform::Sequence GameManager::fadeOutHint(ObjectRef object, float alpha) {
  co_await fadeHint(object, 1.0f, alpha);
}

platform::Sequence GameManager::fadeHint(ObjectRef object, float from, float to) {
  if (!object) co_return;
  auto* group = object->getComponent<platform::FadeGroup>();
  if (!group) co_return;
  group->setAlpha(from);
  // The fade is owned by the toast: it ends with it, and the setter never outlives the group.
  const platform::TweenHandle fade =
      platform::tweenValue(*object, from, to, HINT_FADE_SECONDS * std::abs(to - from),
                           [group](float value) { group->setAlpha(value); });
  co_await fade;
}

void GameManager::hideHint() {
  if (!mWidgets.mHintToast) return;
  stopHint();
  if (auto* group = mWidgets.mHintToast->getComponent<platform::FadeGroup>()) group->setAlpha(0);
  mWidgets.mHintToast->setActive(false);
}

void GameManager::showProgress(const std::string& text) {
  if (!mWidgets.mProgressDlg) return;
  if (Object* msg = mWidgets.mProgressDlg->find("msg")) setLabel(msg, text);
  if (mWidgets.mProgressBar) platform::tweenRotateForever(*mWidgets.mProgressBar, {0, 0, -360}, 2.5);
  mWidgets.mProgressDlg->setActive(true);
}

void GameManager::hideProgress() {
  if (mWidgets.mProgressDlg) mWidgets.mProgressDlg->setActive(false);
}

}  // namespace rummy::table
