#pragma once
// The world's physics state: registered bodies and colliders, the broad-phase grid, the overlap
// and contact sets of the last step. Internal to the engine; game code uses physics.h.
#include <cstdint>
#include <vector>

#include "platform/physics.h"

namespace engine {

class PhysicsWorld {
 public:
  // The current world's physics; made (and hooked into the fixed step) on first use.
  static PhysicsWorld& Get();
  // The current world's physics if it has been made, else null.
  static PhysicsWorld* Find();

  void Add(Collider* c);
  void Remove(Collider* c);
  void Add(Rigidbody* b);
  void Remove(Rigidbody* b);
  void Add(WalkableArea* a);
  void Remove(WalkableArea* a);

  void Step(float dt);
  std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 dir, float maxDist, bool triggers,
                                    const Rigidbody* ignoreBody = nullptr);
  std::optional<Vec3> SamplePosition(Vec3 source, float maxDistance) const;

  void IgnoreLayers(int a, int b, bool ignore) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return;
    if (ignore) {
      ignoredLayers_[a] |= 1u << b;
      ignoredLayers_[b] |= 1u << a;
    } else {
      ignoredLayers_[a] &= ~(1u << b);
      ignoredLayers_[b] &= ~(1u << a);
    }
  }
  bool LayersIgnored(int a, int b) const {
    return a >= 0 && a <= 31 && b >= 0 && b <= 31 && ((ignoredLayers_[a] >> b) & 1u);
  }

  Vec3 gravity{0.0f, -9.81f, 0.0f};
  float cellSize = 8.0f;
  long pairTests = 0;

 private:
  struct Entry {
    uint64_t cell;
    int slot;
  };
  struct Contact {
    Vec3 normal;  // from a towards b
    float depth;
  };
  struct Report {
    Ref<Collider> a, b;
    bool trigger;
  };
  static uint64_t CellKey(int x, int z) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(z);
  }
  int CellOf(float v) const;
  void BuildGrid();
  void TestPair(int i, int j, uint64_t cell, bool dedupe);
  static std::optional<Contact> Collide(const Collider& a, const Collider& b);
  void Resolve(int i, int j, const Contact& c);
  void Deliver(std::vector<Report>& reports);

  std::vector<Collider*> colliders_;
  std::vector<Rigidbody*> bodies_;
  std::vector<WalkableArea*> areas_;

  // Per step, by collider slot.
  std::vector<Bounds> bounds_;
  std::vector<Rigidbody*> owners_;
  std::vector<int> layers_;
  std::vector<Entry> entries_;  // sorted by cell
  std::vector<int> large_;      // colliders spanning too many cells for the grid
  std::vector<char> isLarge_;
  bool dirty_ = true;
  uint32_t ignoredLayers_[32] = {};

  // Pair keys, sorted once a step is done; kept as vectors so a steady step allocates nothing.
  std::vector<uint64_t> overlaps_, nextOverlaps_;
  std::vector<uint64_t> contacts_, nextContacts_;
  std::vector<Report> reports_, delivering_;
  std::vector<Component*> receivers_;
  std::vector<int> seen_;
  std::vector<uint64_t> serials_;  // by slot, to tell pairs apart across steps
  uint64_t nextSerial_ = 0;
};

}  // namespace engine
