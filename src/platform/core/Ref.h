#pragma once
// Weak references to scene objects and components. A `Ref` reads as null once its target is destroyed,
// so code that outlives an object (a drag that ends after the card is gone, a network answer) can check
// before it touches it.

#include <memory>

namespace rummy::platform {

// Base of everything a `Ref` can point to: holds the token whose expiry marks the destruction.
class Trackable {
 public:
  Trackable() = default;
  Trackable(const Trackable&) = delete;
  Trackable& operator=(const Trackable&) = delete;

  bool isAlive() const { return mLife != nullptr; }

 protected:
  void markDestroyed() { mLife.reset(); }
  std::weak_ptr<const char> lifeToken() const { return mLife; }

 private:
  template <class T>
  friend class Ref;
  std::shared_ptr<const char> mLife = std::make_shared<const char>(0);
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* target) : mTarget(target) {  // NOLINT: implicit on purpose, like a pointer
    if (target) mLife = static_cast<const Trackable*>(target)->mLife;
  }

  T* get() const { return mLife.expired() ? nullptr : mTarget; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }

 private:
  T* mTarget = nullptr;
  std::weak_ptr<const char> mLife;
};

}  // namespace rummy::platform
