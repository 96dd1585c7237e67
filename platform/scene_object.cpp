/*
 * Implements the scene tree: transforms work out world placements lazily, while objects and
 * components pass activation, lookup, timing and destruction on to the one World. Writing a local
 * value marks that placement and those below it stale, and the next read rebuilds from the
 * parent's cached placement. Epoch counters let other code notice that answers it kept about the
 * tree have aged. Instances are made by running a template's recipe on a new root object and then
 * placing that root.
 */
#include "platform/scene_object.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/log.h"
#include "platform/world.h"

namespace engine {

// ---- Transform

namespace {
uint64_t hierarchyEpoch = 1;
uint64_t parentingEpoch = 1;
uint64_t activationEpoch = 1;
// One counter serves all transforms and starts at 1, so no two rebuilds share a stamp and 0 means
// never built.
uint64_t NextStamp() {
  static uint64_t stamp = 0;
  return ++stamp;
}
}  // namespace

uint64_t HierarchyEpoch() {
  return hierarchyEpoch;
}
void BumpHierarchyEpoch() {
  ++hierarchyEpoch;
}
uint64_t ParentingEpoch() {
  return parentingEpoch;
}
uint64_t ActivationEpoch() {
  return activationEpoch;
}

// Asking the parent for Cached() climbs until it meets a valid ancestor, then fills in the
// placements on the way down. A valid child therefore has valid parents, which is the rule
// MarkStale depends on.
const Transform::Placement& Transform::Rebuild() const {
  Placement& c = cache_;
  const Placement* up = parent_ ? &parent_->Cached() : nullptr;
  const Vec3 pos = localPosition, scale = localScale;
  const Quat rot = localRotation;
  // Scale applies first, then rotation, then translation: with scale 2, no rotation and position x
  // = 5, local x = 1 lands at 7, not 12.
  Mat4 local =
      glm::translate(Mat4(1.0f), pos) * glm::mat4_cast(rot) * glm::scale(Mat4(1.0f), scale);
  c.world = up ? up->world * local : local;
  c.worldRot = up ? up->worldRot * rot : rot;
  c.worldScale = up ? up->worldScale * scale : scale;
  c.stamp = NextStamp();
  c.valid = true;
  // The inverse is left until worldToLocalMatrix() asks for it, since many rebuilds may never need
  // one.
  c.inverseValid = false;
  return c;
}

void Transform::MarkStale() {
  // Several writes in a row with no read between them walk the children once; the later ones stop
  // here.
  if (!cache_.valid) return;
  cache_.valid = false;
  for (Transform* child : children_) child->MarkStale();
}

const Mat4& Transform::worldToLocalMatrix() const {
  const Placement& c = Cached();
  if (!c.inverseValid) {
    cache_.inverse = glm::inverse(c.world);
    cache_.inverseValid = true;
  }
  return cache_.inverse;
}

Transform::WorldPose Transform::worldPose() const {
  const Placement& c = Cached();
  // The matrix is a pointer into the cache, so a later rebuild changes what it shows; rotation and
  // scale are copies.
  return {&c.world, parent_ ? c.worldRot : localRotation.value(),
          parent_ ? c.worldScale : localScale.value()};
}

// Needs a parent. Using only the parent's matrix means that moving this object alone does not
// force its own placement to be rebuilt.
Vec3 Transform::ParentedPosition() const {
  return Vec3(parent_->localToWorldMatrix() * Vec4(localPosition.value(), 1.0f));
}

void Transform::SetPosition(Vec3 world) {
  localPosition = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quat Transform::ParentedRotation() const {
  return Cached().worldRot;
}

void Transform::SetRotation(Quat world) {
  // With the parent turned 90 degrees about y and 120 wanted in the world, the local turn becomes
  // 30.
  localRotation = parent_ ? glm::inverse(parent_->rotation()) * world : world;
}

Vec3 Transform::eulerAngles() const {
  return EulerFromQuat(rotation());
}
void Transform::SetEulerAngles(Vec3 degrees) {
  SetRotation(QuatFromEuler(degrees));
}
Vec3 Transform::localEulerAngles() const {
  return EulerFromQuat(localRotation);
}
void Transform::SetLocalEulerAngles(Vec3 degrees) {
  localRotation = QuatFromEuler(degrees);
}

Vec3 Transform::ParentedScale() const {
  return Cached().worldScale;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  return Vec3(localToWorldMatrix() * Vec4(local, 1.0f));
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  return Vec3(worldToLocalMatrix() * Vec4(world, 1.0f));
}

Vec3 Transform::InverseTransformDirection(Vec3 world) const {
  return glm::inverse(rotation()) * world;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  for (Transform* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // Read before the links change; afterwards these would answer through the new parent.
  Vec3 pos = position();
  Quat rot = rotation();
  Vec3 scale = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  // Relinking assigns no local value, so the placement has to be marked stale by hand.
  MarkStale();
  BumpHierarchyEpoch();
  ++parentingEpoch;
  if (worldPositionStays) {
    SetPosition(pos);
    SetRotation(rot);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1.0f);
    // A world scale of 4 under a parent scaled by 2 gives a local scale of 2.
    localScale = scale / ps;
  }
  // Moving under a hidden parent, or out from one, can change whether the object is active without
  // touching its own flag.
  World::Get().OnActiveChanged(owner_);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) throw std::out_of_range("Transform child out of bounds");
  return children_[static_cast<size_t>(index)];
}

// Looks at direct children only and returns the first match in child order.
Transform* Transform::Find(std::string_view childName) const {
  for (auto* c : children_)
    if (c->gameObject().name == childName) return c;
  return nullptr;
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

void Transform::Translate(Vec3 delta, bool worldSpace) {
  // A local delta is turned by the rotation but not scaled.
  SetPosition(position() + (worldSpace ? delta : rotation() * delta));
}

void Transform::Rotate(Vec3 eulerDegrees, bool worldSpace) {
  Quat q = QuatFromEuler(eulerDegrees);
  // Multiplying on the left turns about the world's axes, on the right about the object's own.
  if (worldSpace)
    SetRotation(q * rotation());
  else
    localRotation = localRotation * q;
}

void Transform::Rotate(Vec3 axis, float degrees, bool worldSpace) {
  Quat q = AngleAxis(degrees, axis);
  if (worldSpace)
    SetRotation(q * rotation());
  else
    localRotation = localRotation * q;
}

void Transform::LookAt(Vec3 target, Vec3 up) {
  SetRotation(LookRotation(target - position(), up));
}

// ---- Component

Transform& Component::transform() const {
  return owner_->transform();
}
const std::string& Component::name() const {
  return owner_->name;
}
const std::string& Component::tag() const {
  return owner_->tag;
}
bool Component::CompareTag(std::string_view t) const {
  return owner_->tag == t;
}

void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  World::Get().OnEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const {
  return enabledNotified_;
}

RoutineHandle Component::StartCoroutine(Routine routine) {
  // Only the object's state is tested: a component with enabled_ off can still start a sequence
  // while its object is active.
  if (!IsAlive() || !owner_->activeInHierarchy()) {
    Debug::LogError("Coroutine couldn't be started because the game object '" + owner_->name +
                    "' is inactive!");
    return {};
  }
  return World::Get().routines().Start(std::move(routine), this);
}

void Component::StopAllCoroutines() {
  World::Get().routines().StopAllOf(this);
}

namespace {
// fn is taken by value so that it lives in the coroutine frame through the wait.
Routine InvokeAfter(std::function<void()> fn, double delay) {
  co_await WaitForSeconds(delay);
  fn();
}
// Delay 2 and rate 0.5 aim for calls at about 2, 2.5 and 3 game seconds, until the sequence is
// stopped.
Routine InvokeEvery(std::function<void()> fn, double delay, double rate) {
  co_await WaitForSeconds(delay);
  for (;;) {
    fn();
    // Without a positive rate it still waits a frame, otherwise the loop would never give control
    // back.
    if (rate <= 0)
      co_await NextFrame();
    else
      co_await WaitForSeconds(rate);
  }
}
}  // namespace

RoutineHandle Component::Invoke(std::function<void()> fn, double gameSeconds) {
  // The final true marks the sequence as an invoke, which is how CancelInvoke and IsInvoking tell
  // it from ordinary coroutines. Even a delay of 0 suspends first, so fn does not run inside this
  // call.
  return World::Get().routines().Start(InvokeAfter(std::move(fn), gameSeconds), this, true);
}

RoutineHandle Component::InvokeRepeating(std::function<void()> fn, double delay, double rate) {
  return World::Get().routines().Start(InvokeEvery(std::move(fn), delay, rate), this, true);
}

void Component::CancelInvoke() {
  World::Get().routines().StopAllOf(this, true);
}
bool Component::IsInvoking() const {
  return World::Get().routines().HasInvokes(this);
}

// ---- GameObject

Tag& Tag::operator=(std::string value) {
  if (value == value_) return *this;
  value_ = std::move(value);
  World::Get().OnTagChanged(owner_);
  return *this;
}

bool GameObject::ParentsActive() const {
  for (const Transform* t = transform_.parent(); t; t = t->parent())
    if (!t->gameObject().activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  // Raised before the world is told, so order caches consulted during that call already count as
  // old.
  ++activationEpoch;
  World::Get().OnActiveChanged(this);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  c->owner_ = this;
  // Taken before the move empties c. The owner is set and the component stored before the world
  // hears of it.
  Component* raw = c.get();
  components_.push_back(std::move(c));
  World::Get().OnComponentAttached(raw);
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  return World::Get().CreateObject(std::move(name), parent);
}

GameObject* GameObject::Find(std::string_view name) {
  return World::Get().Find(name);
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  auto all = World::Get().FindWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  return World::Get().FindWithTag(tag);
}

// ---- Templates

Template MakeTemplate(std::string name, std::function<void(GameObject& root)> build, Vec3 position,
                      Quat rotation) {
  auto p = std::make_shared<Prefab>();
  p->name = std::move(name);
  p->build = std::move(build);
  p->position = position;
  p->rotation = rotation;
  return p;
}

namespace {
// A null pos or rot means the template's own value is used.
GameObject* Build(const Template& t, Transform* parent, const Vec3* pos, const Quat* rot) {
  if (!t) {
    Debug::LogError("Instantiate: the template is null");
    return nullptr;
  }
  World::BuildScope scope;
  GameObject* root = World::Get().CreateObject(t->name);
  root->prefab = t;
  // Runs before placement, so a position or rotation the recipe gives the root is overwritten
  // below.
  if (t->build) t->build(*root);
  if (parent) {
    root->transform().SetParent(parent, false);
    // A given position is in world space, the template's is local: under an unturned, unscaled
    // parent at x = 10, a given 12 becomes local 2, while a template 2 ends up at world 12.
    if (pos)
      root->transform().SetPosition(*pos);
    else
      root->transform().localPosition = t->position;
    if (rot)
      root->transform().SetRotation(*rot);
    else
      root->transform().localRotation = t->rotation;
  } else {
    root->transform().localPosition = pos ? *pos : t->position;
    root->transform().localRotation = rot ? *rot : t->rotation;
  }
  return root;
}
}  // namespace

GameObject* Instantiate(const Template& t) {
  return Build(t, nullptr, nullptr, nullptr);
}
GameObject* Instantiate(const Template& t, Vec3 position, Quat rotation) {
  return Build(t, nullptr, &position, &rotation);
}
GameObject* Instantiate(const Template& t, Transform* parent) {
  return Build(t, parent, nullptr, nullptr);
}
GameObject* Instantiate(const Template& t, Vec3 position, Quat rotation, Transform* parent) {
  return Build(t, parent, &position, &rotation);
}
GameObject* Instantiate(const GameObject* original, Vec3 position, Quat rotation,
                        Transform* parent) {
  if (!original || !original->IsAlive()) {
    Debug::LogError("Instantiate: the object to copy is null");
    return nullptr;
  }
  if (!original->prefab) {
    Debug::LogError("Instantiate: '" + original->name + "' was not built from a template");
    return nullptr;
  }
  // Runs the recipe again, so changes made to the original since it was built are not carried
  // over.
  return Build(original->prefab, parent, &position, &rotation);
}

void Destroy(GameObject* obj, double gameSeconds) {
  if (obj) World::Get().RequestDestroy(obj, gameSeconds);
}
void Destroy(Component* c, double gameSeconds) {
  if (c) World::Get().RequestDestroy(c, gameSeconds);
}
void DontDestroyOnLoad(GameObject* obj) {
  if (obj) World::Get().MarkPersistent(obj);
}

}  // namespace engine
