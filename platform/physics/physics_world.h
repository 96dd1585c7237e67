#pragma once
// The world's physics state on Bullet: registered bodies and colliders, their Bullet objects,
// the overlap and contact sets of the last step. Internal to the engine; game code uses
// platform/physics.h.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/physics.h"
#include "platform/physics/navigation.h"

namespace engine {

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The current world's physics; made (and hooked into the fixed step) on first use.
  static PhysicsWorld& Get();
  // The current world's physics if it has been made, else null.
  static PhysicsWorld* Find();

  // Switching off a shot's sphere or its body keeps them (meeting nothing), so switching them on
  // again (a pooled shot launched anew) builds nothing; anything else switched off, and anything
  // destroyed, is forgotten.
  void Add(Collider* c);
  void Park(Collider* c);
  void Forget(Collider* c);
  void Add(Rigidbody* b);
  void Park(Rigidbody* b);
  void Forget(Rigidbody* b);
  void Add(WalkableArea* a);
  void Remove(WalkableArea* a);

  void Step(float dt);
  std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 dir, float maxDist, bool triggers,
                                    const Rigidbody* ignoreBody = nullptr);
  std::optional<Vec3> SamplePosition(Vec3 source, float maxDistance);
  bool CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>& corners,
                     unsigned int* startPolygon = nullptr);
  // The navigation mesh of the static geometry as it is now; null when nothing is walkable.
  const NavigationMesh* Navigation();

  void IgnoreLayers(int a, int b, bool ignore);
  bool LayersIgnored(int a, int b) const {
    return a >= 0 && a <= 31 && b >= 0 && b <= 31 && ((ignoredLayers_[a] >> b) & 1u);
  }
  void SetGravity(Vec3 g);
  Vec3 gravity() const { return gravity_; }
  long pairTests = 0;

  // Settings a body's fields stand for, applied to its Bullet body.
  void ApplySettings(Rigidbody& rb);
  btDiscreteDynamicsWorld& dynamics() { return *dynamics_; }

  // What a Bullet collision object stands for (its user pointer).
  struct Part;
  struct Body;
  // The collider a Bullet object (and child shape, for a body's compound) stands for; its layer.
  Collider* ColliderOf(const btCollisionObject* o, int child) const;
  int LayerOf(const btCollisionObject* o) const;

 private:
  class Dispatcher;
  class PairFilter;
  struct Report {
    Ref<Collider> a, b;
    bool trigger;
  };
  // Brings Bullet up to date with the scene: membership, shapes, placements.
  void Sync();
  void SyncMembership();
  bool MembershipHolds();
  void SyncBody(Body& b);
  bool SyncFree(Body& b);
  bool SettingsHold(const Body& b, const Rigidbody& rb) const;
  void SyncPart(Part& p);
  bool SyncCast(Part& p);
  Vec3 CastEnd(const Part& p) const;
  void AddBodyToWorld(Body& b);
  void RemoveBodyFromWorld(Body& b);
  void AddPartToWorld(Part& p);
  void RemovePartFromWorld(Part& p);
  void RebuildShape(Body& b);
  void WriteBack();
  void PrefetchBodies(size_t i, bool velocities) const;
  void MoveFree(Body& b, float dt);
  void CollectReports();
  bool Casting(const Part& p) const;
  void Cast();
  void CastAmong();
  bool Live(const Collider* c) const;
  // What the contact reports read of a Bullet object, kept in one small record per object (its
  // user index 3): the collider it stands for (its body's only solid; none when it has several,
  // or none at all), that collider's serial and whether it is a trigger. Written by the sync, so
  // a manifold costs its own lines and two records rather than a walk from the object through
  // its body and part to the collider.
  struct Reported {
    Collider* collider = nullptr;
    uint64_t serial = 0;
    bool trigger = false;
    bool compound = false;  // a body of several solids: its points name them
  };
  int TakeReported(btCollisionObject& o);
  void DropReported(btCollisionObject& o);
  void NoteReported(const btCollisionObject& o, Collider* c, uint64_t serial);
  void Unpark(Part& p);
  void Deliver(std::vector<Report>& reports);
  bool ShouldMeet(const btCollisionObject* a, const btCollisionObject* b) const;

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<Dispatcher> dispatcher_;
  std::unique_ptr<PairFilter> pairFilter_;
  std::unique_ptr<btCollisionAlgorithmCreateFunc> sphereBox_, boxSphere_, boxBox_;
  bool refilter_ = false;  // layers met again: the broad phase must look at every pair anew
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;

  std::vector<Reported> reported_;  // by Bullet object's user index 3
  std::vector<int> freeReported_;
  std::vector<std::unique_ptr<Part>> parts_;  // by collider slot
  // The parts as of the last membership pass, in slot order: the solids of bodies' shapes, the
  // others (static solids, triggers, cast parts, parked ones included), and the cast parts. The
  // step's passes walk these rather than every part.
  std::vector<Part*> solidParts_, looseParts_, castParts_;
  std::vector<std::unique_ptr<Body>> bodies_;  // by body slot
  std::vector<WalkableArea*> areas_;
  std::shared_ptr<const NavigationMesh> nav_;
  bool navDirty_ = true;
  long navSceneLoads_ = -1;
  bool membershipDirty_ = true;
  // Switched on or off since the last step (pooled shots), looked at by MembershipHolds.
  std::vector<Part*> switchedParts_;
  std::vector<Body*> switchedBodies_;
  uint64_t epoch_ = 0;  // ParentingEpoch() at the last membership pass
  uint32_t ignoredLayers_[32] = {};
  Vec3 gravity_{0.0f, -9.81f, 0.0f};

  // Pair keys, sorted once a step is done; kept as vectors so a steady step allocates nothing.
  std::vector<uint64_t> overlaps_, nextOverlaps_;
  std::vector<uint64_t> contacts_, nextContacts_;
  std::vector<Report> reports_, delivering_;
  std::vector<Component*> receivers_;
  std::vector<const btCollisionObject*> candidates_;
  // The casts of a step: each cast part's sweep, and what it touched (`at`, a fraction of it).
  struct Sweep {
    Part* part;
    Vec3 from, to, lo, hi;
    Vec3 dir;
    float len;
    bool awake;
    const Transform* through;  // the root of the tree it passes through, if any
  };
  static bool PassesThrough(const Sweep& s, const GameObject& owner);
  // What the sweeps are tested against: every object in Bullet's world with broad-phase bounds,
  // each step put in a grid by cell (see GridCastTargets).
  void TakeCastTargets();
  void GridCastTargets();
  void CastAgainst(const Sweep& s, const btCollisionObject* o);
  std::vector<const btCollisionObject*> castTargets_;
  std::vector<const btBroadphaseProxy*> castProxies_;  // theirs, read for the bounds
  struct CastBox {
    Vec3 lo, hi;
  };
  struct CastCell {
    int32_t x, z;
    bool inGrid;
  };
  // By object: its bounds and its cell. Slot s of the grid's table holds the objects
  // gridTargets_[gridStart_[s]] up to gridTargets_[gridStart_[s + 1]]; the long ones are aside.
  std::vector<CastBox> castBoxes_;
  std::vector<CastCell> castCells_;
  std::vector<uint32_t> gridStart_, gridTargets_, castBig_;
  size_t castMask_ = 0;
  float castReach_ = 0;        // the longest object of the grid along x or z
  uint64_t worldObjects_ = 0;  // rises whenever an object enters or leaves Bullet's world
  uint64_t castTargetsOf_ = ~uint64_t{0};
  struct Hit {
    uint64_t key;
    float at;
    Collider* a;
    Collider* b;
  };
  std::vector<Sweep> sweeps_;
  struct SweepKey {
    float lo;  // the sweep's low x
    uint32_t sweep;
  };
  std::vector<SweepKey> order_;  // the sweeps in order of low x
  std::vector<Hit> hits_;
  long castTests_ = 0;
  uint64_t nextSerial_ = 0;

  friend class Dispatcher;
  friend class PairFilter;
};

}  // namespace engine
