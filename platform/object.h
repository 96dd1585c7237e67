#pragma once
// Base of everything that lives in a scene, and the weak handle that reads as none once the
// thing is destroyed (after the destruction takes effect, never before).
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace engine {

struct Life {
  bool alive = true;
};

// Thrown when game code reaches through a handle whose object is gone; the frame loop logs it
// and goes on with the next component.
class NullReferenceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Object {
 public:
  Object() : life_(std::make_shared<Life>()) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { life_->alive = false; }

  // Read from the object itself: the frame loop asks this of every component, every pass.
  bool IsAlive() const { return !dead_; }
  const std::shared_ptr<Life>& life() const { return life_; }

 private:
  friend class World;
  void MarkDead() {
    dead_ = true;
    life_->alive = false;
  }
  std::shared_ptr<Life> life_;
  bool dead_ = false;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p), life_(p ? static_cast<const Object*>(p)->life() : nullptr) {}
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& o) : Ref(o.get()) {}

  T* get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
  T* operator->() const {
    T* p = get();
    if (!p) throw NullReferenceError("reference to a destroyed or missing object");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  template <class U>
  bool operator==(const Ref<U>& o) const {
    return static_cast<const void*>(get()) == static_cast<const void*>(o.get());
  }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* p) const { return get() == p; }

  template <class U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(get()));
  }
  void Reset() {
    ptr_ = nullptr;
    life_.reset();
  }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<Life> life_;
};

}  // namespace engine
