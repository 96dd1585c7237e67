#include "platform/world.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace engine {

// The world's owner. At exit the plain pointer is dropped before the world goes, and no longer
// kept, so what the world's end asks for is answered here as before.
struct World::Slot {
  std::unique_ptr<World> world;
  bool ending = false;
  ~Slot() {
    ending = true;
    current_ = nullptr;
  }
  static Slot& Get() {
    static Slot slot;
    return slot;
  }
};

namespace {
constexpr int kAsyncLoadFrames = 3;
}  // namespace

PrefsStore& CurrentPrefs() {
  return World::Get().Prefs();
}

size_t World::NextServiceSlot() {
  static std::atomic<size_t> next{0};
  return next++;
}

World::World() : scheduler_(std::make_unique<Scheduler>()) {}

World::~World() {
  if (watcher_) watcher_->WorldGone();
  scheduler_->Clear();
  for (auto& o : objects_) {
    for (auto& c : o->components_) c->MarkDead();
    o->MarkDead();
  }
  // Children are owned flat by objects_; break the links before freeing.
  for (auto& o : objects_) {
    o->transform_.parent_ = nullptr;
    o->transform_.children_.clear();
  }
  objects_.clear();
}

World& World::Make() {
  Slot& slot = Slot::Get();
  auto& w = slot.world;
  if (!w) w = std::make_unique<World>();
  if (!slot.ending) current_ = w.get();
  return *w;
}

World& World::Install(std::unique_ptr<World> world) {
  Slot& slot = Slot::Get();
  auto old = std::move(slot.world);
  slot.world = std::move(world);
  current_ = slot.ending ? nullptr : slot.world.get();
  old.reset();
  return *slot.world;
}

// ---- Frame

float World::ClampStep(float realDelta) {
  if (!(realDelta >= 0)) return 0;
  return std::min(realDelta, kMaxStep);
}

void World::Frame(float realDelta) {
  realDelta = ClampStep(realDelta);
  if (watcher_) realDelta = ClampStep(watcher_->FrameStarting(realDelta));
  ++frameCount_;

  TakeSceneLoad();

  unscaledDeltaTime_ = realDelta;
  deltaTime_ = realDelta * timeScale_;
  time_ += deltaTime_;
  realTime_ += realDelta;

  fixedAccumulator_ += deltaTime_;
  while (fixedAccumulator_ + 1e-9 >= fixedDeltaTime) {
    fixedAccumulator_ -= fixedDeltaTime;
    RunFixedStep();
  }

  RunUpdates();
  scheduler_->ResumeWaiting(frameCount_, time_, realTime_);

  for (size_t i = 0; i < systems_.size(); ++i)
    if (systems_[i]->poll) {
      auto system = systems_[i];  // a poller may add or remove systems
      try {
        system->poll();
      } catch (const std::exception& e) {
        Debug::LogException(e);
      }
    }

  if (guiPass) {
    const size_t n = components_.size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = components_[i];
      if (c->IsAlive() && c->enabledNotified_) Guard(c, &Component::OnGui);
    }
  }

  scheduler_->ResumeEndOfFrame(frameCount_);
  FlushDestructions();
  if (watcher_) watcher_->FrameEnded();
}

void World::RunFixedStep() {
  inFixedStep_ = true;
  fixedTime_ += fixedDeltaTime;
  RunEach(fixedUpdaters_, &Component::noFixedUpdate_, &Component::inFixedUpdates_,
          &Component::OnFixedUpdate);
  for (size_t i = 0; i < systems_.size(); ++i)
    if (systems_[i]->step) {
      auto system = systems_[i];
      try {
        system->step(fixedDeltaTime);
      } catch (const std::exception& e) {
        Debug::LogException(e);
      }
    }
  inFixedStep_ = false;
}

void World::RunUpdates() {
  // Components added during this pass wait for the next frame.
  const size_t n = components_.size();
  // Only a frame after some component was enabled can have first-run calls to make.
  if (startsPending_) {
    startsPending_ = false;
    for (size_t i = 0; i < n; ++i) {
      Component* c = components_[i];
      if (c->IsAlive() && c->enabledNotified_ && !c->started_) {
        c->started_ = true;
        Guard(c, &Component::OnStart);
      }
    }
  }
  RunEach(updaters_, &Component::noUpdate_, &Component::inUpdates_, &Component::OnUpdate);
}

void World::RunEach(std::vector<Component*>& list, bool Component::*none, bool Component::*in,
                    void (Component::*call)()) {
  // Components added during this pass wait for the next one; one switched on during it runs in
  // it when it comes later in the order.
  passList_ = &list;
  const uint64_t last = lastOrder_;
  size_t gone = 0, off = 0;
  for (passAt_ = 0; passAt_ < list.size() && list[passAt_]->order_ <= last; ++passAt_) {
    // Asked for a few ahead: with a thousand cars their components are not in the nearer caches.
    if (passAt_ + 4 < list.size()) {
      const char* ahead = reinterpret_cast<const char*>(list[passAt_ + 4]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
      __builtin_prefetch(ahead + 128);
    }
    Component* c = list[passAt_];
    if (c->*none || !c->IsAlive()) {
      ++gone;
    } else if (!c->enabledNotified_) {
      ++off;
    } else if (c->started_) {
      Guard(c, call);
      if (c->*none) ++gone;  // the base call: it has none
    }
  }
  passList_ = nullptr;
  // Those found to have no such call or dead leave the list, the others keep their order. The
  // switched-off stay, passed over for a few instructions each, unless they are over a thousand
  // and more than half the list: pooled shots are switched off and on again many times a second,
  // and putting one back in its place moves everything behind it.
  const bool dropOff = off > 1024 && off * 2 > list.size();
  if (gone > 0 || dropOff)
    std::erase_if(list, [none, in, dropOff](Component* c) {
      bool leaves = c->*none || !c->IsAlive() || (dropOff && !c->enabledNotified_);
      if (leaves) c->*in = false;
      return leaves;
    });
}

void World::List(Component* c) {
  ListIn(updaters_, &Component::noUpdate_, &Component::inUpdates_, c);
  ListIn(fixedUpdaters_, &Component::noFixedUpdate_, &Component::inFixedUpdates_, c);
}

void World::ListIn(std::vector<Component*>& list, bool Component::*none, bool Component::*in,
                   Component* c) {
  if (c->*none || c->*in) return;
  c->*in = true;
  auto at = std::upper_bound(list.begin(), list.end(), c,
                             [](Component* a, Component* b) { return a->order_ < b->order_; });
  const size_t pos = static_cast<size_t>(at - list.begin());
  list.insert(at, c);
  // Put in behind the pass under way: not this time, and the pass keeps its place.
  if (passList_ == &list && pos <= passAt_) ++passAt_;
}

void World::Guard(Component* c, void (Component::*call)()) {
  try {
    (c->*call)();
  } catch (const std::exception& e) {
    Debug::LogException(e);
  } catch (...) {
    Debug::LogError("Exception: unknown");
  }
}

// ---- Lifecycle

void World::OnComponentAttached(Component* c) {
  BumpHierarchyEpoch();
  components_.push_back(c);
  c->order_ = ++lastOrder_;
  if (buildDepth_ > 0) {
    pending_.push_back(c);
  } else if (c->owner_->activeInHierarchy()) {
    const size_t from = tree_.size();
    tree_.push_back(c);
    CreateAndEnable(tree_, from, from + 1);
    tree_.resize(from);
  }
}

template <class Seq>
void World::CreateAndEnable(const Seq& list, size_t from, size_t to) {
  // By index: a call below may switch on another tree, which adds its components behind `to`
  // (and may move the list's storage).
  for (size_t i = from; i < to; ++i) {
    Component* c = list[i];
    if (c->IsAlive() && !c->created_ && c->owner_->activeInHierarchy()) {
      c->created_ = true;
      Guard(c, &Component::OnCreate);
    }
  }
  for (size_t i = from; i < to; ++i) {
    Component* c = list[i];
    if (c->IsAlive() && c->created_ && c->enabled_ && !c->enabledNotified_ &&
        c->owner_->activeInHierarchy()) {
      c->enabledNotified_ = true;
      if (!c->started_) startsPending_ = true;  // the next frame's first-run pass has one to do
      List(c);
      Guard(c, &Component::OnEnable);
    }
  }
}

void World::CollectTree(GameObject* root, std::vector<Component*>& out) {
  for (auto& c : root->components_)
    if (c->IsAlive()) out.push_back(c.get());
  for (Transform* t : root->transform_.children_) CollectTree(&t->gameObject(), out);
}

namespace {
// A tree that is one object of a few components (a pooled shot): they are held here while it is
// switched, instead of behind the trees being switched already.
constexpr size_t kOwnMax = 8;
bool SwitchedAlone(const GameObject& root, size_t components) {
  return components <= kOwnMax && root.transform().childCount() == 0;
}
}  // namespace

// Hands `apply` the switched tree's components as (list, from, to): held on the stack for a lone
// object, else gathered behind the trees being switched already and taken off again after.
template <class Apply>
void World::ForTree(GameObject* root, Apply apply) {
  if (SwitchedAlone(*root, root->components_.size())) {
    std::array<Component*, kOwnMax> own;
    size_t n = 0;
    for (auto& c : root->components_)
      if (c->IsAlive()) own[n++] = c.get();
    apply(own, 0, n);
    return;
  }
  const size_t from = tree_.size();
  CollectTree(root, tree_);
  apply(tree_, from, tree_.size());
  tree_.resize(from);
}

void World::ActivateTree(GameObject* root) {
  ForTree(root,
          [this](const auto& list, size_t from, size_t to) { CreateAndEnable(list, from, to); });
}

template <class Seq>
void World::DisableAll(const Seq& list, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    Component* c = list[i];
    if (c->IsAlive() && c->enabledNotified_ && !c->owner_->activeInHierarchy()) {
      c->enabledNotified_ = false;
      Guard(c, &Component::OnDisable);
    }
  }
}

void World::DeactivateTree(GameObject* root) {
  ForTree(root, [this](const auto& list, size_t from, size_t to) { DisableAll(list, from, to); });
}

void World::OnActiveChanged(GameObject* obj) {
  if (buildDepth_ > 0 || !obj->IsAlive()) return;
  if (obj->activeInHierarchy())
    ActivateTree(obj);
  else
    DeactivateTree(obj);
}

void World::OnEnabledChanged(Component* c) {
  if (!c->created_ || !c->IsAlive()) return;
  bool should = c->enabled_ && c->owner_->activeInHierarchy();
  if (should && !c->enabledNotified_) {
    c->enabledNotified_ = true;
    if (!c->started_) startsPending_ = true;
    List(c);
    Guard(c, &Component::OnEnable);
  } else if (!should && c->enabledNotified_) {
    c->enabledNotified_ = false;
    Guard(c, &Component::OnDisable);
  }
}

World::BuildScope::BuildScope() {
  ++World::Get().buildDepth_;
}
World::BuildScope::~BuildScope() {
  World::Get().EndBuild();
}

void World::EndBuild() {
  if (--buildDepth_ > 0) return;
  auto list = std::move(pending_);
  pending_.clear();
  CreateAndEnable(list, 0, list.size());
}

// ---- Objects

GameObject* World::CreateObject(std::string name, Transform* parent) {
  auto obj = std::unique_ptr<GameObject>(new GameObject());
  obj->name = std::move(name);
  obj->serial_ = ++serial_;
  GameObject* raw = obj.get();
  objects_.push_back(std::move(obj));
  if (parent) raw->transform_.SetParent(parent, false);
  return raw;
}

void World::RequestDestroy(GameObject* obj, double delay) {
  if (!obj->IsAlive()) return;
  double at = time_ + std::max(0.0, delay);
  if (obj->destroyRequested_ && obj->destroyAt_ <= at) return;
  obj->destroyRequested_ = true;
  obj->destroyAt_ = at;
  destroyQueue_.push_back(obj);
}

void World::RequestDestroy(Component* c, double delay) {
  if (!c->IsAlive()) return;
  double at = time_ + std::max(0.0, delay);
  if (c->destroyRequested_ && c->destroyAt_ <= at) return;
  c->destroyRequested_ = true;
  c->destroyAt_ = at;
  destroyQueue_.push_back(c);
}

void World::MarkPersistent(GameObject* obj) {
  obj->transform_.root().gameObject().persistent_ = true;
}

void World::FlushDestructions() {
  // Nothing is freed before Compact(), so queued pointers stay readable while we go.
  auto due = [this](Object* o) {
    if (auto* g = dynamic_cast<GameObject*>(o)) return g->destroyAt_ <= time_ + 1e-9;
    return static_cast<Component*>(o)->destroyAt_ <= time_ + 1e-9;
  };
  std::vector<Object*> waiting;
  // Destroy calls made from disabled and destroyed calls run in the same flush when due.
  for (int round = 0; round < 8 && !destroyQueue_.empty(); ++round) {
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (Object* o : queue) {
      if (!o->IsAlive()) continue;
      if (!due(o)) {
        waiting.push_back(o);
      } else if (auto* g = dynamic_cast<GameObject*>(o)) {
        DestroyNow(g);
      } else {
        DestroyComponentNow(static_cast<Component*>(o));
      }
    }
  }
  destroyQueue_.insert(destroyQueue_.end(), waiting.begin(), waiting.end());
  std::erase_if(destroyQueue_, [](Object* o) { return !o->IsAlive(); });
  if (anyDead_) {
    anyDead_ = false;
    scheduler_->EndOwnerless();
    // The dead are skipped wherever the lists are walked; sweeping them out once they are a
    // good share of the lists keeps the cost per death constant.
    if (deadSinceCompact_ * 8 >= objects_.size() + 64) Compact();
  }
  scheduler_->Compact();
}

void World::DestroyNow(GameObject* obj) {
  if (!obj->IsAlive()) return;
  auto kids = obj->transform_.children_;
  for (Transform* k : kids) DestroyNow(&k->gameObject());
  std::vector<Component*> comps;
  for (auto& c : obj->components_)
    if (c->IsAlive()) comps.push_back(c.get());
  for (Component* c : comps) {
    if (c->enabledNotified_) {
      c->enabledNotified_ = false;
      Guard(c, &Component::OnDisable);
    }
    if (c->created_) Guard(c, &Component::OnDestroy);
  }
  for (Component* c : comps) c->MarkDead();
  obj->MarkDead();
  // Children added while being destroyed go with it.
  auto late = obj->transform_.children_;
  for (Transform* k : late) DestroyNow(&k->gameObject());
  if (obj->transform_.parent_) std::erase(obj->transform_.parent_->children_, &obj->transform_);
  obj->transform_.parent_ = nullptr;
  obj->transform_.children_.clear();
  obj->transform_.cache_.valid = false;
  BumpHierarchyEpoch();
  NoteDead();
}

void World::DestroyComponentNow(Component* c) {
  if (!c->IsAlive()) return;
  if (c->enabledNotified_) {
    c->enabledNotified_ = false;
    Guard(c, &Component::OnDisable);
  }
  if (c->created_) Guard(c, &Component::OnDestroy);
  c->MarkDead();
  BumpHierarchyEpoch();
  NoteDead();
}

void World::Compact() {
  anyDead_ = false;
  deadSinceCompact_ = 0;
  std::erase_if(components_, [](Component* c) { return !c->IsAlive(); });
  std::erase_if(updaters_, [](Component* c) { return !c->IsAlive(); });
  std::erase_if(fixedUpdaters_, [](Component* c) { return !c->IsAlive(); });
  std::erase_if(pending_, [](Component* c) { return !c->IsAlive(); });
  for (auto& o : objects_)
    if (o->IsAlive()) std::erase_if(o->components_, [](const auto& c) { return !c->IsAlive(); });
  for (auto& [tag, list] : tagged_)
    std::erase_if(list, [](GameObject* o) { return !o->IsAlive(); });
  std::erase_if(objects_, [](const auto& o) { return !o->IsAlive(); });
}

GameObject* World::Find(std::string_view name) const {
  for (auto& o : objects_)
    if (o->IsAlive() && o->name == name && o->activeInHierarchy()) return o.get();
  return nullptr;
}

void World::OnTagChanged(GameObject* obj) {
  auto& list = tagged_[obj->tag.str()];
  auto at = std::lower_bound(list.begin(), list.end(), obj,
                             [](GameObject* a, GameObject* b) { return a->serial_ < b->serial_; });
  if (at == list.end() || *at != obj) list.insert(at, obj);
}

std::vector<GameObject*> World::FindWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  if (tag == "Untagged") {  // the default is never assigned, so not indexed
    for (auto& o : objects_)
      if (o->IsAlive() && o->tag == tag && o->activeInHierarchy()) out.push_back(o.get());
    return out;
  }
  auto it = tagged_.find(std::string(tag));
  if (it == tagged_.end()) return out;
  // A dead object's memory is kept until Compact, which drops it from the index first.
  std::erase_if(it->second, [&](GameObject* o) { return !o->IsAlive() || o->tag != tag; });
  for (GameObject* o : it->second)
    if (o->activeInHierarchy()) out.push_back(o);
  return out;
}

size_t World::ObjectCount() const {
  return static_cast<size_t>(
      std::count_if(objects_.begin(), objects_.end(), [](auto& o) { return o->IsAlive(); }));
}

size_t World::ComponentCount() const {
  return static_cast<size_t>(std::count_if(components_.begin(), components_.end(),
                                           [](Component* c) { return c->IsAlive(); }));
}

// ---- Scenes

void World::RegisterScene(std::string name, int buildIndex, SceneBuilder builder) {
  std::erase_if(scenes_, [&](const SceneDef& d) { return d.name == name; });
  scenes_.push_back({std::move(name), buildIndex, std::move(builder)});
  requested_ = nullptr;  // the list moved; a pending request would dangle
}

bool World::HasScene(std::string_view name) const {
  return FindScene(name) != nullptr;
}

const World::SceneDef* World::FindScene(std::string_view name) const {
  for (auto& d : scenes_)
    if (d.name == name) return &d;
  return nullptr;
}

const World::SceneDef* World::FindScene(int buildIndex) const {
  for (auto& d : scenes_)
    if (d.buildIndex == buildIndex) return &d;
  return nullptr;
}

void World::LoadScene(std::string_view name) {
  const SceneDef* d = FindScene(name);
  if (!d) {
    Debug::LogError("Scene '" + std::string(name) + "' couldn't be loaded: no such scene");
    return;
  }
  requested_ = d;
  asyncOp_.reset();
}

void World::LoadScene(int buildIndex) {
  const SceneDef* d = FindScene(buildIndex);
  if (!d) {
    Debug::LogError("Scene " + std::to_string(buildIndex) + " couldn't be loaded: no such scene");
    return;
  }
  requested_ = d;
  asyncOp_.reset();
}

std::shared_ptr<AsyncOperation> World::LoadSceneAsync(std::string_view name) {
  auto op = std::make_shared<AsyncOperation>();
  op->scene = std::string(name);
  if (!FindScene(name)) {
    Debug::LogError("Scene '" + std::string(name) + "' couldn't be loaded: no such scene");
    op->isDone = true;
    return op;
  }
  op->framesLeft = kAsyncLoadFrames;
  asyncOp_ = op;
  requested_ = nullptr;
  return op;
}

void World::LoadSceneNow(std::string_view name) {
  const SceneDef* d = FindScene(name);
  if (!d) {
    Debug::LogError("Scene '" + std::string(name) + "' couldn't be loaded: no such scene");
    return;
  }
  requested_ = nullptr;
  DoLoad(*d);
}

void World::TakeSceneLoad() {
  if (asyncOp_) {
    if (--asyncOp_->framesLeft <= 0) {
      requested_ = FindScene(asyncOp_->scene);
    } else {
      asyncOp_->progress = 1.0f - static_cast<float>(asyncOp_->framesLeft) / kAsyncLoadFrames;
    }
  }
  if (!requested_) return;
  const SceneDef* d = requested_;
  requested_ = nullptr;
  DoLoad(*d);
}

void World::DoLoad(const SceneDef& def) {
  SceneDef copy = def;  // the builder may register scenes
  std::vector<GameObject*> roots;
  for (auto& o : objects_)
    if (o->IsAlive() && !o->transform_.parent_ && !o->persistent_) roots.push_back(o.get());
  for (GameObject* r : roots) DestroyNow(r);
  std::erase_if(destroyQueue_, [](Object* o) { return !o->IsAlive(); });
  scheduler_->EndOwnerless();
  Compact();
  scheduler_->Compact();

  active_ = {copy.name, copy.buildIndex};
  ++sceneLoads_;
  {
    BuildScope scope;
    if (copy.builder) copy.builder();
  }
  if (asyncOp_) {
    asyncOp_->progress = 1;
    asyncOp_->isDone = true;
    asyncOp_.reset();
  }
}

// ---- Resources, services, systems

void World::AddResource(std::string name, std::shared_ptr<Asset> asset) {
  resources_[std::move(name)] = std::move(asset);
}

std::shared_ptr<Asset> World::LoadResource(std::string_view name) {
  std::string key(name);
  ++resourceLoads_[key];
  auto it = resources_.find(key);
  return it == resources_.end() ? nullptr : it->second;
}

int World::ResourceLoads(std::string_view name) const {
  auto it = resourceLoads_.find(std::string(name));
  return it == resourceLoads_.end() ? 0 : it->second;
}

PrefsStore& World::Prefs() {
  if (!prefs_) prefs_ = std::make_shared<MemoryPrefsStore>();
  return *prefs_;
}

int World::AddFixedStepSystem(std::function<void(float)> step) {
  systems_.push_back(
      std::make_shared<const System>(System{++lastSystemToken_, std::move(step), nullptr}));
  return lastSystemToken_;
}

int World::AddPoller(std::function<void()> poll) {
  systems_.push_back(
      std::make_shared<const System>(System{++lastSystemToken_, nullptr, std::move(poll)}));
  return lastSystemToken_;
}

void World::RemoveSystem(int token) {
  std::erase_if(systems_, [token](const auto& s) { return s->token == token; });
}

// ---- Random

int Random::Range(int min, int max) {
  if (max <= min) return min;
  std::uniform_int_distribution<int> d(min, max - 1);
  return d(World::Get().rng());
}

float Random::Range(float min, float max) {
  if (max <= min) return min;
  std::uniform_real_distribution<float> d(min, std::nextafter(max, max + 1.0f));
  return std::min(d(World::Get().rng()), max);
}

Vec2 Random::insideUnitCircle() {
  for (;;) {
    Vec2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (glm::dot(p, p) <= 1.0f) return p;
  }
}

void Random::InitState(uint32_t seed) {
  World::Get().rng().seed(seed);
}

}  // namespace engine
