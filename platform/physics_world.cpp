/*
 * Steps the bodies of a world at a fixed rate, finds which colliders meet, pushes solid ones apart
 * and tells their components. Step moves the bodies, sorts collider bounds into cells on the
 * ground plane with BuildGrid, and sends candidate pairs through TestPair, which calls Collide for
 * the exact shapes and Resolve for solid contacts. Pairs are remembered by key from one step to
 * the next, so Deliver tells components of a meeting when it begins. Raycast walks the same cells,
 * while SamplePosition looks at the walkable areas alone. The arrays indexed by collider slot hold
 * good until the next Add or Remove of a collider.
 */
#include "platform/physics_world.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/log.h"
#include "platform/world.h"

namespace engine {

namespace {

// A collider spanning more cells than this (ground, long walls) is tested against everyone
// instead of being written into every cell it covers.
constexpr int kMaxCellsPerCollider = 16;
// Solid contacts are left this deep, so a body resting against a wall stays in one contact
// instead of touching and leaving on alternate steps.
constexpr float kContactSlop = 0.01f;

// The smaller serial goes in the high half, so (7, 3) and (3, 7) give the same key. Serials are
// used because a slot can pass to another collider between steps.
uint64_t PairKey(uint64_t a, uint64_t b) {
  if (a > b) std::swap(a, b);
  return (a << 32) | (b & 0xffffffffu);
}

struct Box {
  Vec3 c, axes[3], half;
};
Box BoxOf(const BoxCollider& b) {
  Box x;
  b.Frame(x.c, x.axes, x.half);
  return x;
}

}  // namespace

PhysicsWorld& PhysicsWorld::Get() {
  auto& w = World::Get();
  if (auto* p = w.Service<PhysicsWorld>()) return *p;
  auto p = std::make_shared<PhysicsWorld>();
  PhysicsWorld* raw = p.get();
  w.SetService<PhysicsWorld>(p);
  // The step system is added once, when the service is first made. It holds a plain pointer, so it
  // must not run after the service is gone.
  w.AddFixedStepSystem([raw](float dt) { raw->Step(dt); });
  return *raw;
}

PhysicsWorld* PhysicsWorld::Find() {
  return World::Get().Service<PhysicsWorld>();
}

// ---- Registration: swap-remove lists, each member knows its slot.

void PhysicsWorld::Add(Collider* c) {
  if (c->slot_ >= 0) return;
  c->slot_ = static_cast<int>(colliders_.size());
  colliders_.push_back(c);
  serials_.push_back(++nextSerial_);
  dirty_ = true;
}

// The last collider moves into the freed slot, and its serial moves with it. The slot of c is set
// to -1 last, because when c is itself the last entry the line before has just given it s again.
void PhysicsWorld::Remove(Collider* c) {
  int s = c->slot_;
  if (s < 0) return;
  colliders_[s] = colliders_.back();
  serials_[s] = serials_.back();
  colliders_[s]->slot_ = s;
  colliders_.pop_back();
  serials_.pop_back();
  c->slot_ = -1;
  dirty_ = true;
}

void PhysicsWorld::Add(Rigidbody* b) {
  if (b->slot_ >= 0) return;
  b->slot_ = static_cast<int>(bodies_.size());
  bodies_.push_back(b);
}

// No grid mark is needed here: the grid stores collider slots, and BuildGrid looks up the owners
// afresh before a step uses them.
void PhysicsWorld::Remove(Rigidbody* b) {
  int s = b->slot_;
  if (s < 0) return;
  bodies_[s] = bodies_.back();
  bodies_[s]->slot_ = s;
  bodies_.pop_back();
  b->slot_ = -1;
}

void PhysicsWorld::Add(WalkableArea* a) {
  if (std::find(areas_.begin(), areas_.end(), a) == areas_.end()) areas_.push_back(a);
}

void PhysicsWorld::Remove(WalkableArea* a) {
  std::erase(areas_, a);
}

// ---- Step

int PhysicsWorld::CellOf(float v) const {
  float c = std::floor(v / cellSize);
  return static_cast<int>(std::clamp(c, -1e9f, 1e9f));
}

void PhysicsWorld::BuildGrid() {
  const size_t n = colliders_.size();
  bounds_.resize(n);
  owners_.resize(n);
  layers_.resize(n);
  entries_.clear();
  large_.clear();
  isLarge_.assign(n, 0);
  dirty_ = false;
  for (size_t i = 0; i < n; ++i) {
    bounds_[i] = colliders_[i]->bounds();
    owners_[i] = colliders_[i]->attachedRigidbody();
    layers_[i] = colliders_[i]->gameObject().layer;
    const Bounds& b = bounds_[i];
    int x0 = CellOf(b.min.x), x1 = CellOf(b.max.x), z0 = CellOf(b.min.z), z1 = CellOf(b.max.z);
    // A collider over 4 by 4 cells is still written into the grid, one over 17 by 1 goes to the
    // large list. The product is taken in 64 bits because both spans can be huge.
    if (static_cast<int64_t>(x1 - x0 + 1) * (z1 - z0 + 1) > kMaxCellsPerCollider) {
      large_.push_back(static_cast<int>(i));
      isLarge_[i] = 1;
      continue;
    }
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z) entries_.push_back({CellKey(x, z), static_cast<int>(i)});
  }
  // Step needs equal cells side by side to read them as runs, and Raycast finds a cell by binary
  // search. Ordering by slot within a cell keeps the order of tests fixed.
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return a.cell != b.cell ? a.cell < b.cell : a.slot < b.slot;
  });
}

void PhysicsWorld::Step(float dt) {
  // Game code does not run until the reports go out, so the lists hold still meanwhile.
  for (Rigidbody* b : bodies_)
    if (!b->isKinematic && !b->IsSleeping()) b->Integrate(dt, gravity);

  // Built after the bodies have moved, so the bounds are those of the new positions. They then
  // stay as they are for the whole step, even when Resolve moves a body, which keeps the choice of
  // cell in TestPair the same for a pair throughout.
  BuildGrid();
  pairTests = 0;
  nextOverlaps_.clear();
  nextContacts_.clear();
  reports_.clear();

  for (size_t r = 0; r < entries_.size();) {
    size_t end = r;
    while (end < entries_.size() && entries_[end].cell == entries_[r].cell) ++end;
    for (size_t i = r; i < end; ++i)
      for (size_t j = i + 1; j < end; ++j)
        TestPair(entries_[i].slot, entries_[j].slot, entries_[r].cell, true);
    r = end;
  }
  for (size_t li = 0; li < large_.size(); ++li) {
    int l = large_[li];
    for (int i = 0; i < static_cast<int>(colliders_.size()); ++i) {
      if (i == l) continue;
      if (isLarge_[i] && i < l) continue;  // that pair is tested from the other side
      TestPair(l, i, 0, false);
    }
  }

  // TestPair searches last step's lists by binary search, so they must be sorted, and they may be
  // replaced only once all pairs are tested.
  std::sort(nextOverlaps_.begin(), nextOverlaps_.end());
  std::sort(nextContacts_.begin(), nextContacts_.end());
  std::swap(overlaps_, nextOverlaps_);
  std::swap(contacts_, nextContacts_);
  Deliver(reports_);
}

// A pair is reported only if its key was absent last step. Triggers are noted but not pushed
// apart. Solid pairs are resolved at once, so later pairs start from the velocities this one
// leaves.
void PhysicsWorld::TestPair(int i, int j, uint64_t cell, bool dedupe) {
  Rigidbody* bi = owners_[i];
  Rigidbody* bj = owners_[j];
  if (!bi && !bj) return;  // two static colliders never meet
  if (bi == bj) return;    // parts of one body
  if (LayersIgnored(layers_[i], layers_[j])) return;
  // Counted before the bounds are compared, so a pair sharing three cells counts three times.
  ++pairTests;
  const Bounds& a = bounds_[i];
  const Bounds& b = bounds_[j];
  if (!a.Intersects(b)) return;
  // Two colliders share several cells; only the cell holding the low corner of their overlap
  // tests them.
  if (dedupe &&
      CellKey(CellOf(std::max(a.min.x, b.min.x)), CellOf(std::max(a.min.z, b.min.z))) != cell)
    return;
  Collider* ci = colliders_[i];
  Collider* cj = colliders_[j];
  auto contact = Collide(*ci, *cj);
  if (!contact) return;
  uint64_t key = PairKey(serials_[i], serials_[j]);
  if (ci->isTrigger || cj->isTrigger) {
    nextOverlaps_.push_back(key);
    if (!std::binary_search(overlaps_.begin(), overlaps_.end(), key))
      reports_.push_back({ci, cj, true});
    return;
  }
  Resolve(i, j, *contact);
  nextContacts_.push_back(key);
  if (!std::binary_search(contacts_.begin(), contacts_.end(), key))
    reports_.push_back({ci, cj, false});
}

std::optional<PhysicsWorld::Contact> PhysicsWorld::Collide(const Collider& a, const Collider& b) {
  auto* sa = dynamic_cast<const SphereCollider*>(&a);
  auto* sb = dynamic_cast<const SphereCollider*>(&b);
  auto* ba = dynamic_cast<const BoxCollider*>(&a);
  auto* bb = dynamic_cast<const BoxCollider*>(&b);
  if (sa && sb) {
    Vec3 d = sb->worldCenter() - sa->worldCenter();
    float dist = glm::length(d), r = sa->worldRadius() + sb->worldRadius();
    if (dist > r) return std::nullopt;
    // Spheres that just touch count as a contact of depth 0. Coincident centres have no direction,
    // so up is taken.
    return Contact{dist > 1e-6f ? d / dist : Vec3(0, 1, 0), r - dist};
  }
  if ((ba && sb) || (sa && bb)) {
    const BoxCollider& box = ba ? *ba : *bb;
    const SphereCollider& s = sa ? *sa : *sb;
    Box x = BoxOf(box);
    Vec3 c = s.worldCenter();
    float r = s.worldRadius();
    Vec3 q = box.ClosestPoint(c);
    Vec3 d = c - q;
    float dist = glm::length(d);
    Contact out;
    if (dist > 1e-6f) {
      if (dist > r) return std::nullopt;
      out = {d / dist, r - dist};
    } else {
      // Centre inside the box: leave through the nearest face.
      Vec3 rel = c - x.c;
      float best = std::numeric_limits<float>::max();
      for (int k = 0; k < 3; ++k) {
        float p = glm::dot(rel, x.axes[k]);
        // The way out includes the radius, so the whole sphere clears the face. With half 2, p
        // -1.5 and radius 0.5 the depth is 1, along the minus side of the axis.
        float depth = x.half[k] - std::fabs(p) + r;
        if (depth < best) {
          best = depth;
          out = {x.axes[k] * (p < 0 ? -1.0f : 1.0f), depth};
        }
      }
    }
    if (sa) out.normal = -out.normal;  // normal points from a to b
    return out;
  }
  if (ba && bb) {
    Box x = BoxOf(*ba), y = BoxOf(*bb);
    Vec3 t = y.c - x.c;
    // Separating axes: the three face directions of each box and the nine cross products of their
    // edges. One axis with a gap proves the boxes apart; otherwise the axis of least overlap gives
    // the normal. Faces come first and the comparison is strict, so a face wins a tie with an edge
    // pair.
    Vec3 axes[15];
    int n = 0;
    for (int k = 0; k < 3; ++k) axes[n++] = x.axes[k];
    for (int k = 0; k < 3; ++k) axes[n++] = y.axes[k];
    for (int p = 0; p < 3; ++p)
      for (int q = 0; q < 3; ++q) axes[n++] = glm::cross(x.axes[p], y.axes[q]);
    Contact best{Vec3(0, 1, 0), std::numeric_limits<float>::max()};
    for (int k = 0; k < n; ++k) {
      float len = glm::length(axes[k]);
      if (len < 1e-5f) continue;  // parallel edges add nothing
      Vec3 l = axes[k] / len;
      float ra = 0, rb = 0;
      for (int m = 0; m < 3; ++m) {
        ra += x.half[m] * std::fabs(glm::dot(x.axes[m], l));
        rb += y.half[m] * std::fabs(glm::dot(y.axes[m], l));
      }
      float s = glm::dot(t, l);
      float overlap = ra + rb - std::fabs(s);
      if (overlap < 0) return std::nullopt;
      // The sign turns the normal from a to b. Boxes of half 1 with b 1.5 along minus x give s
      // -1.5, overlap 0.5 and a normal of minus x.
      if (overlap < best.depth) best = {s < 0 ? -l : l, overlap};
    }
    return best;
  }
  return std::nullopt;
}

void PhysicsWorld::Resolve(int i, int j, const Contact& c) {
  Rigidbody* a = owners_[i];
  Rigidbody* b = owners_[j];
  // A static or kinematic body counts as infinitely heavy, with inverse mass 0. A mass of nought
  // or less is taken as 1.
  auto inv = [](Rigidbody* r) {
    return (r && !r->isKinematic) ? 1.0f / (r->mass > 0 ? r->mass : 1.0f) : 0.0f;
  };
  float ia = inv(a), ib = inv(b), sum = ia + ib;
  if (sum <= 0) return;
  // The push is shared by inverse mass. Masses 1 and 3 at depth 0.05 give a push of 0.04, of which
  // the first moves 0.03 and the second 0.01.
  float push = std::max(0.0f, c.depth - kContactSlop);
  if (ia > 0) {
    Transform& t = a->transform();
    t.SetPosition(t.position() - c.normal * (push * ia / sum));
    a->WakeUp();
  }
  if (ib > 0) {
    Transform& t = b->transform();
    t.SetPosition(t.position() + c.normal * (push * ib / sum));
    b->WakeUp();
  }
  // A kinematic body's velocity counts here although it is not changed, so a moving one can shove
  // others. The impulse removes the closing speed exactly, without bounce; bodies already parting
  // are left alone.
  Vec3 va = a ? a->velocity_ : Vec3(0.0f), vb = b ? b->velocity_ : Vec3(0.0f);
  float closing = glm::dot(vb - va, c.normal);
  if (closing >= 0) return;
  float impulse = -closing / sum;
  if (ia > 0) a->velocity_ -= c.normal * (impulse * ia);
  if (ib > 0) b->velocity_ += c.normal * (impulse * ib);
}

void PhysicsWorld::Deliver(std::vector<Report>& reports) {
  // Tells the collider's own object and, when the body sits on a different object, that one too.
  auto send = [this](Collider& self, Collider& other, bool trigger) {
    GameObject* objs[2] = {&self.gameObject(), nullptr};
    if (Rigidbody* body = self.attachedRigidbody(); body && &body->gameObject() != objs[0])
      objs[1] = &body->gameObject();
    for (GameObject* obj : objs) {
      if (!obj) continue;
      // A receiver may add components to the object; the list is taken first.
      std::vector<Component*>& list = receivers_;
      list.clear();
      for (auto& c : obj->components()) list.push_back(c.get());
      for (size_t k = 0; k < list.size(); ++k) {
        Component* c = list[k];
        // Checked just before each call, since an earlier receiver may have destroyed or disabled
        // this component.
        if (!c->IsAlive() || !c->isActiveAndEnabled()) continue;
        try {
          if (trigger)
            c->OnTriggerEnter(other);
          else
            c->OnCollisionEnter(other);
        } catch (const std::exception& e) {
          Debug::LogException(e);
        }
      }
    }
  };
  // The reports move to a member list and the caller's list is left empty, with the old buffer
  // kept for reuse.
  std::swap(delivering_, reports);
  reports.clear();
  for (auto& r : delivering_) {
    Collider* a = r.a.get();
    Collider* b = r.b.get();
    // A collider switched off by an earlier report of this step reports nothing more.
    if (!a || !b || a->slot_ < 0 || b->slot_ < 0) continue;
    send(*a, *b, r.trigger);
    send(*b, *a, r.trigger);
  }
  delivering_.clear();
}

// ---- Queries

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 dir, float maxDist, bool triggers,
                                                const Rigidbody* ignoreBody) {
  if (dirty_) BuildGrid();  // colliders came or went since the last step
  std::optional<RaycastHit> best;
  auto consider = [&](int slot) {
    if (slot >= static_cast<int>(colliders_.size())) return;
    Collider* c = colliders_[slot];
    if (c->isTrigger && !triggers) return;
    if (ignoreBody && c->attachedRigidbody() == ignoreBody) return;
    // Later colliders are asked only as far as the nearest hit so far. Distances are multiples of
    // dir, so they are lengths only when dir has unit length.
    float limit = best ? best->distance : maxDist;
    if (auto t = c->Raycast(origin, dir, limit)) best = RaycastHit{c, origin + dir * *t, *t};
  };
  for (int l : large_) consider(l);
  // Walk the cells under the ray's path on the ground plane.
  Vec3 end = origin + dir * maxDist;
  int x0 = CellOf(std::min(origin.x, end.x)), x1 = CellOf(std::max(origin.x, end.x));
  int z0 = CellOf(std::min(origin.z, end.z)), z1 = CellOf(std::max(origin.z, end.z));
  // A collider can lie in several visited cells; this list keeps it from being tested twice.
  std::vector<int>& seen = seen_;
  seen.clear();
  auto visit = [&](int x, int z) {
    uint64_t key = CellKey(x, z);
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const Entry& e, uint64_t k) { return e.cell < k; });
    for (; it != entries_.end() && it->cell == key; ++it)
      if (std::find(seen.begin(), seen.end(), it->slot) == seen.end()) {
        seen.push_back(it->slot);
        consider(it->slot);
      }
  };
  if (static_cast<int64_t>(x1 - x0 + 1) * (z1 - z0 + 1) <= 64) {
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z) visit(x, z);
  } else {
    // Long rays: step half a cell at a time and look at the cells around each step.
    int steps = static_cast<int>(std::ceil(maxDist / (cellSize * 0.5f)));
    for (int s = 0; s <= steps; ++s) {
      // With a unit dir the samples are at most half a cell apart, so the three by three cells
      // round each cover the path between them. The last sample is held at maxDist.
      Vec3 p = origin + dir * std::min(maxDist, s * cellSize * 0.5f);
      int cx = CellOf(p.x), cz = CellOf(p.z);
      for (int dx = -1; dx <= 1; ++dx)
        for (int dz = -1; dz <= 1; ++dz) visit(cx + dx, cz + dz);
    }
  }
  return best;
}

// Gives the nearest point on any area within maxDistance, that distance included, or nothing. On a
// tie the area earlier in the list wins.
std::optional<Vec3> PhysicsWorld::SamplePosition(Vec3 source, float maxDistance) const {
  std::optional<Vec3> best;
  float bestDist = std::numeric_limits<float>::max();
  for (WalkableArea* a : areas_) {
    Vec3 q = a->ClosestPoint(source);
    float d = glm::length(q - source);
    if (d <= maxDistance && d < bestDist) {
      bestDist = d;
      best = q;
    }
  }
  return best;
}

}  // namespace engine
