/*
 * Exercises the listener list of an event: order of calls, removal by id, changes made while it is
 * being raised, and subscriptions that disconnect themselves. Listeners write into local counters,
 * so each raise can be judged by which counters moved.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/core/Event.h"

using namespace rummy::platform;

TEST(Event, ListenersRunInOrderAndRemovalStopsThem) {
  Event<int> changed;
  changed.raise(1);  // no listener: nothing happens
  std::vector<int> seen;
  ListenerId first = changed.add([&](int v) { seen.push_back(v); });
  changed.add([&](int v) { seen.push_back(v * 10); });
  changed.raise(2);
  EXPECT_TRUE(changed.remove(first));
  EXPECT_FALSE(changed.remove(first));
  changed.raise(3);
  EXPECT_EQ(seen, (std::vector<int>{2, 20, 30}));
  EXPECT_EQ(changed.listenerCount(), 1u);
}

TEST(Event, ListenersMayRemoveThemselvesAndAddOthersWhileItIsRaised) {
  Event<> fired;
  int a = 0, b = 0, late = 0;
  ListenerId idA = 0;
  // The id is captured by reference because it is assigned only after this lambda has been handed
  // over; a copy would still hold 0 and remove the wrong thing.
  idA = fired.add([&] {
    ++a;
    fired.remove(idA);
    fired.add([&] { ++late; });
  });
  ListenerId idB = fired.add([&] { ++b; });
  fired.raise();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(late, 0);  // added during the raise: from the next one
  fired.remove(idB);
  fired.raise();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(late, 1);
}

TEST(Event, SubscriptionsDisconnectWhenDestroyedAndMayOutliveTheirEvent) {
  auto event = std::make_unique<Event<>>();
  int count = 0;
  {
    Subscription s = event->subscribe([&] { ++count; });
    event->raise();
  }
  // The subscription ended with its scope, so this raise reaches nobody and the count stays at
  // one.
  event->raise();
  EXPECT_EQ(count, 1);
  Subscription outliving = event->subscribe([&] { ++count; });
  event.reset();
  outliving.reset();  // the event is gone: nothing to remove (the sanitizer build checks the memory)
  EXPECT_EQ(count, 1);
}
