#pragma once
// Scene objects, their transforms and components with the lifecycle calls.
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/routine.h"

namespace engine {

class GameObject;
class Component;
class Collider;
struct Prefab;
using Template = std::shared_ptr<const Prefab>;

// Bumped whenever a component comes or goes or an object changes parent: lookups up the
// hierarchy (a collider's body) are cached against it.
uint64_t HierarchyEpoch();
void BumpHierarchyEpoch();
// Bumped only when an object changes parent: what depends on the chain of parents alone (and
// hears of its own components coming and going) is cached against it.
uint64_t ParentingEpoch();
// Bumped whenever an object is shown or hidden: what depends on which objects are shown (the
// UI's drawing order) is cached against it and the hierarchy's.
uint64_t ActivationEpoch();

class Transform;

// A transform's local position, rotation or scale. Reads as the value; assigning it (whole, or
// by a compound operator) marks the world placement of its transform and of every object below
// it as stale, so a query of an unchanged placement costs no walk up the hierarchy. The parts of
// the value (`.x`) read through `value()`.
template <class T>
class LocalValue {
 public:
  LocalValue(const LocalValue&) = delete;  // bound to its transform
  LocalValue& operator=(const LocalValue& other) { return *this = other.value_; }
  LocalValue& operator=(const T& v);
  operator const T&() const { return value_; }
  const T& value() const { return value_; }
  template <class U>
  LocalValue& operator+=(const U& u) {
    return *this = T(value_ + u);
  }
  template <class U>
  LocalValue& operator-=(const U& u) {
    return *this = T(value_ - u);
  }
  template <class U>
  LocalValue& operator*=(const U& u) {
    return *this = T(value_ * u);
  }
  friend bool operator==(const LocalValue& a, const T& b) { return a.value_ == b; }
  template <class U>
  friend auto operator*(const LocalValue& a, const U& b) -> decltype(std::declval<const T&>() * b) {
    return a.value_ * b;
  }
  template <class U>
  friend auto operator*(const U& a, const LocalValue& b) -> decltype(a * std::declval<const T&>()) {
    return a * b.value_;
  }
  template <class U>
  friend auto operator+(const LocalValue& a, const U& b) -> decltype(std::declval<const T&>() + b) {
    return a.value_ + b;
  }
  template <class U>
  friend auto operator+(const U& a, const LocalValue& b) -> decltype(a + std::declval<const T&>()) {
    return a + b.value_;
  }
  template <class U>
  friend auto operator-(const LocalValue& a, const U& b) -> decltype(std::declval<const T&>() - b) {
    return a.value_ - b;
  }
  template <class U>
  friend auto operator-(const U& a, const LocalValue& b) -> decltype(a - std::declval<const T&>()) {
    return a - b.value_;
  }
  template <class U>
  friend auto operator/(const LocalValue& a, const U& b) -> decltype(std::declval<const T&>() / b) {
    return a.value_ / b;
  }

 private:
  friend class Transform;
  LocalValue(Transform* owner, const T& v) : owner_(owner), value_(v) {}
  Transform* owner_;
  T value_;
};

class Transform {
 public:
  LocalValue<Vec3> localPosition{this, Vec3(0.0f)};
  LocalValue<Quat> localRotation{this, kIdentity};
  LocalValue<Vec3> localScale{this, Vec3(1.0f)};

  GameObject& gameObject() const { return *owner_; }

  // An object with no parent (every car and shot) answers from its local values, in place.
  Vec3 position() const { return parent_ ? ParentedPosition() : localPosition.value(); }
  void SetPosition(Vec3 world);
  Quat rotation() const { return parent_ ? ParentedRotation() : localRotation.value(); }
  void SetRotation(Quat world);
  Vec3 eulerAngles() const;
  void SetEulerAngles(Vec3 degrees);
  Vec3 localEulerAngles() const;
  void SetLocalEulerAngles(Vec3 degrees);
  Vec3 lossyScale() const { return parent_ ? ParentedScale() : localScale.value(); }

  Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }
  Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
  Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }

  Transform* parent() const { return parent_; }
  // worldPositionStays keeps the world placement; otherwise the local values are kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  Transform* Find(std::string_view childName) const;
  Transform& root();

  void Translate(Vec3 delta, bool worldSpace = false);
  void Rotate(Vec3 eulerDegrees, bool worldSpace = false);
  void Rotate(Vec3 axis, float degrees, bool worldSpace = false);
  void LookAt(Vec3 target, Vec3 up = {0, 1, 0});

  const Mat4& localToWorldMatrix() const { return Cached().world; }
  const Mat4& worldToLocalMatrix() const;
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 InverseTransformDirection(Vec3 world) const;

  // The world matrix, rotation and scale from one walk up the hierarchy, for callers that need
  // them together each step (the same values localToWorldMatrix(), rotation() and lossyScale()
  // give one by one).
  struct WorldPose {
    const Mat4* matrix;
    Quat rotation;
    Vec3 scale;
  };
  WorldPose worldPose() const;
  // Changes whenever the world placement is built anew (after this transform or one above it
  // was moved, or its parent changed): a caller that keeps something worked out from the
  // placement can tell whether it still holds.
  uint64_t placementStamp() const { return Cached().stamp; }

 private:
  friend class GameObject;
  friend class World;
  template <class T>
  friend class LocalValue;
  // The world placement, kept until it is marked stale. A stale transform's children are
  // always stale too, so marking stops at the first one that already is.
  struct Placement {
    Mat4 world{1.0f};
    Mat4 inverse{1.0f};
    Quat worldRot = kIdentity;
    Vec3 worldScale{1.0f};
    uint64_t stamp = 0;
    bool valid = false;
    bool inverseValid = false;
  };
  const Placement& Cached() const { return cache_.valid ? cache_ : Rebuild(); }
  const Placement& Rebuild() const;
  // The world placement of an object that has a parent.
  Vec3 ParentedPosition() const;
  Quat ParentedRotation() const;
  Vec3 ParentedScale() const;
  void MarkStale();
  GameObject* owner_ = nullptr;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  mutable Placement cache_;
};

template <class T>
LocalValue<T>& LocalValue<T>::operator=(const T& v) {
  value_ = v;
  owner_->MarkStale();
  return *this;
}

class Component : public Object {
 public:
  ~Component() override = default;

  // Lifecycle, all empty by default. See World for the order they run in.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  // The base versions mark the component so the frame loop stops calling them; an override
  // must not call them.
  virtual void OnUpdate() { noUpdate_ = true; }
  virtual void OnFixedUpdate() { noFixedUpdate_ = true; }
  // So do these: the physics stops telling the component of entries it does nothing with.
  virtual void OnTriggerEnter(Collider& /*other*/) { noTriggerEnter_ = true; }
  virtual void OnCollisionEnter(Collider& /*other*/) { noCollisionEnter_ = true; }
  virtual void OnGui() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;

  // Sequences owned by this component end when it is destroyed.
  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(RoutineHandle& handle) { handle.Stop(); }
  void StopAllCoroutines();
  RoutineHandle Invoke(std::function<void()> fn, double gameSeconds);
  RoutineHandle InvokeRepeating(std::function<void()> fn, double delay, double rate);
  void CancelInvoke();
  bool IsInvoking() const;

 private:
  friend class World;
  friend class GameObject;
  friend class PhysicsWorld;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool enabledNotified_ = false;
  bool started_ = false;
  bool noUpdate_ = false;
  bool noFixedUpdate_ = false;
  bool noTriggerEnter_ = false;
  bool noCollisionEnter_ = false;
  bool destroyRequested_ = false;
  // In the world's per-frame and physics-step lists (which hold the switched-on ones only).
  bool inUpdates_ = false;
  bool inFixedUpdates_ = false;
  double destroyAt_ = 0;
  uint64_t order_ = 0;  // rises with each component added to the world
};

// An object's tag: reads as a string; assigning it keeps the world's tag index current.
class Tag {
 public:
  Tag& operator=(std::string value);
  Tag& operator=(const char* value) { return *this = std::string(value); }
  operator const std::string&() const { return value_; }
  const std::string& str() const { return value_; }
  bool operator==(std::string_view other) const { return value_ == other; }
  bool operator==(const Tag& other) const { return value_ == other.value_; }
  friend std::ostream& operator<<(std::ostream& os, const Tag& t) { return os << t.value_; }

 private:
  friend class GameObject;
  explicit Tag(GameObject* owner) : owner_(owner) {}
  GameObject* owner_;
  std::string value_ = "Untagged";
};

class GameObject : public Object {
 public:
  std::string name;
  Tag tag{this};
  int layer = 0;
  Template prefab;  // the template this object was built from, if any

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  // Asked for every component switched, so an object with no parent is answered here.
  bool activeInHierarchy() const {
    return activeSelf_ && (!transform_.parent() || ParentsActive());
  }
  // Rises with each object made in a world: the order of making.
  long serial() const { return serial_; }
  void SetActive(bool value);
  bool CompareTag(std::string_view t) const { return tag == t; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (c->IsAlive())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (c->IsAlive())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (auto* child : transform_.children())
      if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
      if (auto* c = t->gameObject().template GetComponent<T>()) return c;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Creates an empty active object in the loaded scene.
  static GameObject* Create(std::string name, Transform* parent = nullptr);
  static GameObject* Find(std::string_view name);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

 private:
  friend class World;
  friend class Transform;
  GameObject() { transform_.owner_ = this; }
  void Attach(std::unique_ptr<Component> c);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto* t : GetComponents<T>()) out.push_back(t);
    for (auto* child : transform_.children())
      child->gameObject().CollectInChildren(out, includeInactive);
  }

  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  bool ParentsActive() const;
  bool activeSelf_ = true;
  bool persistent_ = false;
  bool destroyRequested_ = false;
  double destroyAt_ = 0;
  long serial_ = 0;
};

inline bool operator==(const std::string& a, const Tag& b) {
  return b == std::string_view(a);
}

template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return owner_->GetComponentInChildren<T>(includeInactive);
}

// A template (prefab): a named recipe that builds an object tree under the root it is given,
// plus the placement the template itself gives.
struct Asset {
  virtual ~Asset() = default;
};

struct Prefab : Asset {
  std::string name;
  Vec3 position{0.0f};
  Quat rotation = kIdentity;
  std::function<void(GameObject& root)> build;
};

Template MakeTemplate(std::string name, std::function<void(GameObject& root)> build,
                      Vec3 position = Vec3{0.0f}, Quat rotation = kIdentity);

// Copies are built, placed, then created and enabled before these return (unless a scene or
// another template is being built, which then finishes them all together). A null template
// yields null and an error line.
GameObject* Instantiate(const Template& t);
GameObject* Instantiate(const Template& t, Vec3 position, Quat rotation);
GameObject* Instantiate(const Template& t, Transform* parent);
GameObject* Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent);
// A copy of a scene object is built again from the template it came from.
GameObject* Instantiate(const GameObject* original, Vec3 position, Quat rotation,
                        Transform* parent = nullptr);

// Destruction takes effect at the end of the frame in which it is due.
void Destroy(GameObject* obj, double gameSeconds = 0);
void Destroy(Component* c, double gameSeconds = 0);
void DontDestroyOnLoad(GameObject* obj);

}  // namespace engine
