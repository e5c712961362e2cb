/*
 * Passes a component's requests to its owning object, which runs the enable hooks, sequences and
 * delayed calls.
 */
#include "platform/core/Component.h"

#include "platform/core/Object.h"

namespace rummy::platform {

Engine& Component::engine() const {
  return mObject->engine();
}

bool Component::isActiveAndEnabled() const {
  return mEnabled && !mDestroyed && mObject && mObject->activeInHierarchy();
}

void Component::setEnabled(bool enabled) {
  if (mEnabled == enabled || mDestroyed) return;
  mEnabled = enabled;
  // Before attachment only the flag is stored.
  if (!mObject) return;
  if (enabled)
    mObject->enableComponent(*this);
  else
    mObject->disableComponent(*this);
}

void Component::startSequence(Sequence sequence) {
  // Unlike `setEnabled`, this needs an owning object already set, as do `invoke` and `engine`.
  mObject->startSequence(std::move(sequence));
}

void Component::invoke(double seconds, std::function<void()> action) {
  mObject->invoke(seconds, std::move(action));
}

}  // namespace rummy::platform
