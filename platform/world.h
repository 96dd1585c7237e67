#pragma once
// The world: every object, the loaded scene, time, sequences, services. One per process (tests
// install a fresh one per case). See Frame() for the order of a frame.
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/routine.h"
#include "platform/scene_object.h"

namespace engine {

struct SceneInfo {
  std::string name;
  int buildIndex = -1;
};

struct AsyncOperation {
  bool isDone = false;
  float progress = 0;
  int framesLeft = 0;
  std::string scene;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The current world; a default one is made on first use. Asked for everywhere, many times a
  // frame, so the world in place is read straight from a plain pointer.
  static World& Get() { return current_ ? *current_ : Make(); }
  // Replaces the current world; the old one and all its objects are gone (handles read none).
  static World& Install(std::unique_ptr<World> world);
  static World& Fresh() { return Install(std::make_unique<World>()); }

  // ---- Frame. realDelta is clamped to 1/3 s. In order:
  // 1. a requested scene load takes effect;
  // 2. time advances (unscaled = real step, scaled = unscaled x timeScale);
  // 3. fixed steps of fixedDeltaTime game time while accumulated: physics-step calls of
  //    started components, then every fixed-step system (physics integration, triggers);
  // 4. first-run calls of components that have not had them, then per-frame calls;
  // 5. sequences waiting for the next frame, game or real seconds, or a condition resume;
  // 6. pollers (HTTP, ping, ad networks);
  // 7. the GUI pass, when enabled (window host or tests that ask);
  // 8. sequences waiting for the end of the frame resume;
  // 9. destructions that are due take effect.
  void Frame(float realDelta);
  bool guiPass = false;
  // Sees every frame from outside (a recording, a playback): told of the frame's real step
  // before the frame runs, and may change it (a playback feeds the recorded one); then told
  // when the frame has ended. Null for none.
  class FrameWatcher {
   public:
    virtual ~FrameWatcher() = default;
    virtual float FrameStarting(float realDelta) = 0;
    virtual void FrameEnded() = 0;
    // The world is going; it must not be called after this.
    virtual void WorldGone() {}
  };
  void SetFrameWatcher(FrameWatcher* watcher) { watcher_ = watcher; }
  // The step a frame takes for a given real step.
  static float ClampStep(float realDelta);
  float fixedDeltaTime = 0.02f;
  static constexpr float kMaxStep = 1.0f / 3.0f;

  // ---- Time
  double time() const { return time_; }
  double unscaledTime() const { return realTime_; }
  float deltaTime() const { return inFixedStep_ ? fixedDeltaTime : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  long frameCount() const { return frameCount_; }

  // ---- Scenes
  using SceneBuilder = std::function<void()>;
  void RegisterScene(std::string name, int buildIndex, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  void LoadScene(std::string_view name);
  void LoadScene(int buildIndex);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  // Loads at once, outside a frame (host start-up and tests).
  void LoadSceneNow(std::string_view name);
  const SceneInfo& ActiveScene() const { return active_; }
  long sceneLoads() const { return sceneLoads_; }

  // ---- Objects
  GameObject* CreateObject(std::string name, Transform* parent = nullptr);
  void RequestDestroy(GameObject* obj, double delay);
  void RequestDestroy(Component* c, double delay);
  void MarkPersistent(GameObject* obj);
  template <class T>
  T* FindObjectOfType() const {
    for (auto& o : objects_)
      if (o->IsAlive() && o->activeInHierarchy())
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    for (auto& o : objects_)
      if (o->IsAlive() && o->activeInHierarchy())
        for (auto* t : o->GetComponents<T>()) out.push_back(t);
    return out;
  }
  GameObject* Find(std::string_view name) const;
  std::vector<GameObject*> FindWithTag(std::string_view tag) const;
  size_t ObjectCount() const;
  size_t ComponentCount() const;

  // Objects made inside a build scope get their lifecycle calls when the outermost scope ends:
  // all created first, then all enabled, in creation order.
  class BuildScope {
   public:
    BuildScope();
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
  };
  bool Building() const { return buildDepth_ > 0; }

  // ---- Sequences
  Scheduler& routines() { return *scheduler_; }
  RoutineHandle StartRoutine(Routine r) { return scheduler_->Start(std::move(r), nullptr); }

  // ---- Random
  std::mt19937& rng() { return rng_; }

  // ---- Resources: data assets by name
  void AddResource(std::string name, std::shared_ptr<Asset> asset);
  std::shared_ptr<Asset> LoadResource(std::string_view name);
  int ResourceLoads(std::string_view name) const;

  // ---- Services: the current implementation of each kind
  template <class T>
  void SetService(std::shared_ptr<T> s) {
    const size_t slot = ServiceSlot<T>();
    if (serviceSlots_.size() <= slot) serviceSlots_.resize(slot + 1, nullptr);
    serviceSlots_[slot] = s.get();
    services_[std::type_index(typeid(T))] = std::move(s);
  }
  // Looked up many times a frame, so by a slot fixed per kind rather than by hashing its name.
  template <class T>
  T* Service() const {
    const size_t slot = ServiceSlot<T>();
    return slot < serviceSlots_.size() ? static_cast<T*>(serviceSlots_[slot]) : nullptr;
  }
  template <class T>
  std::shared_ptr<T> SharedService() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }
  PrefsStore& Prefs();
  void SetPrefs(std::shared_ptr<PrefsStore> store) { prefs_ = std::move(store); }

  // Systems run inside every fixed step, after the components' physics-step calls.
  int AddFixedStepSystem(std::function<void(float)> step);
  // Pollers run once a frame after the sequences.
  int AddPoller(std::function<void()> poll);
  void RemoveSystem(int token);

  // ---- Internal, for GameObject and Component
  void OnComponentAttached(Component* c);
  void OnActiveChanged(GameObject* obj);
  void OnEnabledChanged(Component* c);
  void OnTagChanged(GameObject* obj);
  void Guard(Component* c, void (Component::*call)());

 private:
  struct Slot;
  static World& Make();
  static inline World* current_ = nullptr;  // the installed world while it is not going away
  struct SceneDef {
    std::string name;
    int buildIndex;
    SceneBuilder builder;
  };
  struct System {
    int token;
    std::function<void(float)> step;
    std::function<void()> poll;
  };

  void TakeSceneLoad();
  void DoLoad(const SceneDef& def);
  void RunFixedStep();
  void RunUpdates();
  // Runs `call` on each enabled, started component of `list`, and drops from it those that
  // turn out to have no such call (`none` set), are switched off or dead (`in` cleared).
  void RunEach(std::vector<Component*>& list, bool Component::*none, bool Component::*in,
               void (Component::*call)());
  // Puts a switched-on component back in the lists, in its order.
  void List(Component* c);
  void ListIn(std::vector<Component*>& list, bool Component::*none, bool Component::*in,
              Component* c);
  void FlushDestructions();
  void DestroyNow(GameObject* obj);
  void DestroyComponentNow(Component* c);
  void Compact();
  void NoteDead() {
    anyDead_ = true;
    ++deadSinceCompact_;
  }
  void EndBuild();
  template <class Seq>
  void CreateAndEnable(const Seq& list, size_t from, size_t to);
  template <class Apply>
  void ForTree(GameObject* root, Apply apply);
  void ActivateTree(GameObject* root);
  void DeactivateTree(GameObject* root);
  template <class Seq>
  void DisableAll(const Seq& list, size_t from, size_t to);
  void CollectTree(GameObject* root, std::vector<Component*>& out);
  const SceneDef* FindScene(std::string_view name) const;
  const SceneDef* FindScene(int buildIndex) const;

  std::vector<std::unique_ptr<GameObject>> objects_;
  // Objects by the tag they were given, in creation order. Entries whose object died or took
  // another tag since are dropped when their list is next read.
  mutable std::unordered_map<std::string, std::vector<GameObject*>> tagged_;
  std::vector<Component*> components_;
  // The switched-on components that may have a per-frame or physics-step call, in the order of
  // components_: the frame's passes walk only these.
  std::vector<Component*> updaters_, fixedUpdaters_;
  // The pass under way over one of them and where it is, moved along when a component is put in
  // behind it.
  const std::vector<Component*>* passList_ = nullptr;
  size_t passAt_ = 0;
  uint64_t lastOrder_ = 0;
  std::vector<Component*> pending_;  // attached during a build scope
  // The components of the trees being switched on or off, kept so that switching (a pooled
  // shot, every launch and hit) allocates nothing. One switched from inside another's calls adds
  // its own behind and takes them off again when done.
  std::vector<Component*> tree_;
  std::vector<Object*> destroyQueue_;
  int buildDepth_ = 0;
  long serial_ = 0;
  bool anyDead_ = false;
  size_t deadSinceCompact_ = 0;

  std::vector<SceneDef> scenes_;
  SceneInfo active_;
  const SceneDef* requested_ = nullptr;
  std::shared_ptr<AsyncOperation> asyncOp_;
  long sceneLoads_ = 0;

  double time_ = 0, realTime_ = 0, fixedTime_ = 0;
  float deltaTime_ = 0, unscaledDeltaTime_ = 0, timeScale_ = 1;
  double fixedAccumulator_ = 0;
  bool inFixedStep_ = false;
  bool startsPending_ = false;
  long frameCount_ = 0;

  std::unique_ptr<Scheduler> scheduler_;
  std::mt19937 rng_{12345};
  std::unordered_map<std::string, std::shared_ptr<Asset>> resources_;
  std::unordered_map<std::string, int> resourceLoads_;
  // The services by slot, declared first so it outlives their owner below.
  std::vector<void*> serviceSlots_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
  static size_t NextServiceSlot();
  template <class T>
  static size_t ServiceSlot() {
    static const size_t slot = NextServiceSlot();
    return slot;
  }
  std::shared_ptr<PrefsStore> prefs_;
  // Shared so a running system stays whole while it adds or removes systems, without copying.
  std::vector<std::shared_ptr<const System>> systems_;
  int lastSystemToken_ = 0;
  FrameWatcher* watcher_ = nullptr;
};

// ---- Class-wide facades over the current world.
class Time {
 public:
  static float time() { return static_cast<float>(World::Get().time()); }
  static double timeAsDouble() { return World::Get().time(); }
  static float deltaTime() { return World::Get().deltaTime(); }
  static float unscaledDeltaTime() { return World::Get().unscaledDeltaTime(); }
  static float unscaledTime() { return static_cast<float>(World::Get().unscaledTime()); }
  static float realtimeSinceStartup() { return unscaledTime(); }
  static float timeScale() { return World::Get().timeScale(); }
  static void SetTimeScale(float s) { World::Get().SetTimeScale(s); }
  static float fixedDeltaTime() { return World::Get().fixedDeltaTime; }
  static long frameCount() { return World::Get().frameCount(); }
};

class Random {
 public:
  // Uniform over min .. max - 1; min when max <= min.
  static int Range(int min, int max);
  // Uniform over min .. max, both included.
  static float Range(float min, float max);
  static float value() { return Range(0.0f, 1.0f); }
  static Vec2 insideUnitCircle();
  static void InitState(uint32_t seed);
};

class SceneManager {
 public:
  static void LoadScene(std::string_view name) { World::Get().LoadScene(name); }
  static void LoadScene(int buildIndex) { World::Get().LoadScene(buildIndex); }
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name) {
    return World::Get().LoadSceneAsync(name);
  }
  static const SceneInfo& GetActiveScene() { return World::Get().ActiveScene(); }
};

class Resources {
 public:
  static void Add(std::string name, std::shared_ptr<Asset> asset) {
    World::Get().AddResource(std::move(name), std::move(asset));
  }
  // None when missing or of another type.
  template <class T>
  static std::shared_ptr<T> Load(std::string_view name) {
    return std::dynamic_pointer_cast<T>(World::Get().LoadResource(name));
  }
};

template <class T>
T* FindObjectOfType() {
  return World::Get().FindObjectOfType<T>();
}
template <class T>
std::vector<T*> FindObjectsOfType() {
  return World::Get().FindObjectsOfType<T>();
}

}  // namespace engine
