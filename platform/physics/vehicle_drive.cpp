#include "platform/physics/vehicle_drive.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/physics/physics_world.h"
#include "platform/vehicle_kit.h"
#include "platform/world.h"

namespace engine {

namespace {

// Rolling resistance when nothing is pressed, and the engine's braking down to a lower chosen
// speed, as decelerations.
constexpr float kCoast = 1.5f;
constexpr float kEngineBraking = 5.0f;
// The drive eases off over the last units per second below the chosen speed, so it settles there.
constexpr float kEase = 2.0f;
// Backing up is slower than driving ahead.
constexpr float kReverseShare = 0.5f;
// Tyres push sideways at this share of the height from the centre of mass to the road: what
// keeps a car hard in a turn on its wheels rather than rolling it over.
constexpr float kRollInfluence = 0.1f;
// The same for the push along the road.
constexpr float kPitchInfluence = 0.2f;

// The side of the ground's square cells the moving broad-phase entries are sorted into once a
// step, a little more than a car's length (wider where the grid of them would have more than
// kMostGrid cells); an entry over more cells than kMostCells is looked at by every car instead.
constexpr float kCell = 8.0f;
constexpr int kMostCells = 16;
constexpr float kMostGrid = 1 << 16;

// Bullet's closest-hit ray result, with the triangle of a mesh it met.
struct Closest : btCollisionWorld::ClosestRayResultCallback {
  using ClosestRayResultCallback::ClosestRayResultCallback;
  int child = 0;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    btScalar f = ClosestRayResultCallback::addSingleResult(r, normalInWorld);
    child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : 0;
    return f;
  }
};

// Four floats side by side, one per wheel: SSE2 where there is one (every x86-64), plain
// arrays elsewhere. The same single-precision operations either way, so both give the same bits.
#if defined(__SSE2__)
struct F4 {
  __m128 v;
  static F4 Load(const float* p) { return {_mm_loadu_ps(p)}; }
  static F4 All(float x) { return {_mm_set1_ps(x)}; }
  void Store(float* p) const { _mm_storeu_ps(p, v); }
};
struct M4 {
  __m128 v;
  bool Any() const { return _mm_movemask_ps(v) != 0; }
  bool Lane(int i) const { return (_mm_movemask_ps(v) >> i) & 1; }
  int Bits() const { return _mm_movemask_ps(v); }  // lane i as bit i
};
inline F4 operator+(F4 a, F4 b) {
  return {_mm_add_ps(a.v, b.v)};
}
inline F4 operator-(F4 a, F4 b) {
  return {_mm_sub_ps(a.v, b.v)};
}
inline F4 operator*(F4 a, F4 b) {
  return {_mm_mul_ps(a.v, b.v)};
}
inline F4 operator/(F4 a, F4 b) {
  return {_mm_div_ps(a.v, b.v)};
}
inline F4 operator-(F4 a) {
  return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))};
}
inline M4 operator<(F4 a, F4 b) {
  return {_mm_cmplt_ps(a.v, b.v)};
}
inline M4 operator<=(F4 a, F4 b) {
  return {_mm_cmple_ps(a.v, b.v)};
}
inline M4 operator!=(F4 a, F4 b) {
  return {_mm_cmpneq_ps(a.v, b.v)};
}
inline M4 operator==(F4 a, F4 b) {
  return {_mm_cmpeq_ps(a.v, b.v)};
}
// Lane i set where bit i is.
inline M4 Lanes(int bits) {
  const __m128i b = _mm_and_si128(_mm_set1_epi32(bits), _mm_setr_epi32(1, 2, 4, 8));
  return {_mm_castsi128_ps(_mm_cmpeq_epi32(b, _mm_setr_epi32(1, 2, 4, 8)))};
}
inline M4 operator&&(M4 a, M4 b) {
  return {_mm_and_ps(a.v, b.v)};
}
inline M4 operator||(M4 a, M4 b) {
  return {_mm_or_ps(a.v, b.v)};
}
inline M4 operator!(M4 a) {
  return {_mm_xor_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(-1)))};
}
inline F4 Select(M4 m, F4 a, F4 b) {
  return {_mm_or_ps(_mm_and_ps(m.v, a.v), _mm_andnot_ps(m.v, b.v))};
}
inline F4 Sqrt(F4 a) {
  return {_mm_sqrt_ps(a.v)};
}
inline F4 Abs(F4 a) {
  return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)};
}
#else
struct F4 {
  float v[4];
  static F4 Load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
  static F4 All(float x) { return {{x, x, x, x}}; }
  void Store(float* p) const { std::copy(v, v + 4, p); }
};
struct M4 {
  bool v[4];
  bool Any() const { return v[0] || v[1] || v[2] || v[3]; }
  bool Lane(int i) const { return v[i]; }
  int Bits() const { return v[0] | v[1] << 1 | v[2] << 2 | v[3] << 3; }
};
template <class Op>
inline F4 Each(F4 a, F4 b, Op op) {
  return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
}
template <class Op>
inline M4 Test(F4 a, F4 b, Op op) {
  return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
}
inline F4 operator+(F4 a, F4 b) {
  return Each(a, b, [](float x, float y) { return x + y; });
}
inline F4 operator-(F4 a, F4 b) {
  return Each(a, b, [](float x, float y) { return x - y; });
}
inline F4 operator*(F4 a, F4 b) {
  return Each(a, b, [](float x, float y) { return x * y; });
}
inline F4 operator/(F4 a, F4 b) {
  return Each(a, b, [](float x, float y) { return x / y; });
}
inline F4 operator-(F4 a) {
  return Each(a, a, [](float x, float) { return -x; });
}
inline M4 operator<(F4 a, F4 b) {
  return Test(a, b, [](float x, float y) { return x < y; });
}
inline M4 operator<=(F4 a, F4 b) {
  return Test(a, b, [](float x, float y) { return x <= y; });
}
inline M4 operator!=(F4 a, F4 b) {
  return Test(a, b, [](float x, float y) { return x != y; });
}
inline M4 operator==(F4 a, F4 b) {
  return Test(a, b, [](float x, float y) { return x == y; });
}
inline M4 Lanes(int bits) {
  return {{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0}};
}
inline M4 operator&&(M4 a, M4 b) {
  return {{a.v[0] && b.v[0], a.v[1] && b.v[1], a.v[2] && b.v[2], a.v[3] && b.v[3]}};
}
inline M4 operator||(M4 a, M4 b) {
  return {{a.v[0] || b.v[0], a.v[1] || b.v[1], a.v[2] || b.v[2], a.v[3] || b.v[3]}};
}
inline M4 operator!(M4 a) {
  return {{!a.v[0], !a.v[1], !a.v[2], !a.v[3]}};
}
inline F4 Select(M4 m, F4 a, F4 b) {
  F4 r;
  for (int i = 0; i < 4; ++i) r.v[i] = m.v[i] ? a.v[i] : b.v[i];
  return r;
}
inline F4 Sqrt(F4 a) {
  return Each(a, a, [](float x, float) { return std::sqrt(x); });
}
inline F4 Abs(F4 a) {
  return Each(a, a, [](float x, float) { return std::fabs(x); });
}
#endif

// std::clamp, std::min and std::max as they choose, lane by lane (the same on ties and noughts,
// and for a clamp whose ends are in order). SSE's min and max pick the second where the first
// is not less or greater: the operands swapped, the same choice.
#if defined(__SSE2__)
inline F4 Min(F4 a, F4 b) {
  return {_mm_min_ps(b.v, a.v)};
}
inline F4 Max(F4 a, F4 b) {
  return {_mm_max_ps(b.v, a.v)};
}
#else
inline F4 Min(F4 a, F4 b) {
  return Select(b < a, b, a);
}
inline F4 Max(F4 a, F4 b) {
  return Select(a < b, b, a);
}
#endif
inline F4 Clamp(F4 x, F4 lo, F4 hi) {
  return Max(Min(x, hi), lo);
}
// The least and the most of the four lanes.
inline float Least(F4 a) {
  alignas(16) float v[4];
  a.Store(v);
  return std::min(std::min(v[0], v[1]), std::min(v[2], v[3]));
}
inline F4 Lanes4(float a, float b, float c, float d) {
  alignas(16) const float v[4] = {a, b, c, d};
  return F4::Load(v);
}
inline float Most(F4 a) {
  alignas(16) float v[4];
  a.Store(v);
  return std::max(std::max(v[0], v[1]), std::max(v[2], v[3]));
}

// Four vectors, lane by lane, summed and crossed the way btVector3 does it.
struct V4 {
  F4 x, y, z;
  static V4 All(const btVector3& v) { return {F4::All(v.x()), F4::All(v.y()), F4::All(v.z())}; }
  static V4 Load(const float (&p)[3][4]) {
    return {F4::Load(p[0]), F4::Load(p[1]), F4::Load(p[2])};
  }
  void Store(float (&p)[3][4]) const { x.Store(p[0]), y.Store(p[1]), z.Store(p[2]); }
};
inline V4 operator+(const V4& a, const V4& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V4 operator-(const V4& a, const V4& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V4 operator-(const V4& a) {
  return {-a.x, -a.y, -a.z};
}
inline V4 operator*(const V4& a, F4 s) {
  return {a.x * s, a.y * s, a.z * s};
}
inline V4 operator*(const V4& a, const V4& b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline F4 Dot(const V4& a, const V4& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V4 Cross(const V4& a, const V4& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline V4 Select(M4 m, const V4& a, const V4& b) {
  return {Select(m, a.x, b.x), Select(m, a.y, b.y), Select(m, a.z, b.z)};
}
// A body's speed at a point `at` from its centre of mass.
inline V4 SpeedAt(const btRigidBody& b, const V4& at) {
  return V4::All(b.getLinearVelocity()) + Cross(V4::All(b.getAngularVelocity()), at);
}
// Unit length, as btVector3::normalize: times one over the length.
inline V4 Unit(const V4& a, F4 length2) {
  return a * (F4::All(1.0f) / Sqrt(length2));
}

// A vector's three lanes and a nought, put together in registers: a value stored a moment ago
// lane by lane and read back whole would wait for the stores to leave.
#if defined(__SSE2__)
inline F4 Xyz(const btVector3& v) {
  return {_mm_setr_ps(v.x(), v.y(), v.z(), 0)};
}
// The same from a vector stored long before (a broad-phase entry's bounds): read whole, its
// fourth lane cleared.
inline F4 Stored(const float* v) {
  return {_mm_and_ps(_mm_loadu_ps(v), _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0)))};
}
inline F4 Stored(const btVector3& v) {
  return Stored(v.m_floats);
}
// Each of the first three lanes across all four.
inline V4 Spread(F4 a) {
  return {{_mm_shuffle_ps(a.v, a.v, 0x00)},
          {_mm_shuffle_ps(a.v, a.v, 0x55)},
          {_mm_shuffle_ps(a.v, a.v, 0xaa)}};
}
// Stored whole, so a read of it whole soon after takes it straight from the store.
inline void Put(btVector3& v, F4 a) {
  _mm_storeu_ps(v.m_floats, a.v);
}
#else
inline F4 Xyz(const btVector3& v) {
  return {{v.x(), v.y(), v.z(), 0}};
}
inline F4 Stored(const float* v) {
  return {{v[0], v[1], v[2], 0}};
}
inline F4 Stored(const btVector3& v) {
  return Xyz(v);
}
inline V4 Spread(F4 a) {
  return {F4::All(a.v[0]), F4::All(a.v[1]), F4::All(a.v[2])};
}
inline void Put(btVector3& v, F4 a) {
  v = btVector3(a.v[0], a.v[1], a.v[2]);
}
#endif

// Impulses summed lane after lane, in the wheels' order, as btVector3's += would; lanes left
// out add a nought, which leaves a sum begun at nought as it is.
#if defined(__SSE2__)
struct Sum {
  __m128 acc = _mm_setzero_ps();
  void Add(const V4& a, M4 m) {
    __m128 x = _mm_and_ps(m.v, a.x.v), y = _mm_and_ps(m.v, a.y.v), z = _mm_and_ps(m.v, a.z.v),
           w = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(x, y, z, w);
    acc = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(acc, x), y), z), w);
  }
  btVector3 Get() const {
    alignas(16) float v[4];
    _mm_store_ps(v, acc);
    return {v[0], v[1], v[2]};
  }
};
#else
struct Sum {
  btVector3 acc{0, 0, 0};
  void Add(const V4& a, M4 m) {
    for (int l = 0; l < 4; ++l)
      if (m.Lane(l)) acc += btVector3(a.x.v[l], a.y.v[l], a.z.v[l]);
  }
  btVector3 Get() const { return acc; }
};
#endif

}  // namespace

// The cars attached to one world's physics, stepped in the order they came. What a car's rays
// may meet is looked up once a step for every car that steps: the broad phase's moving entries
// (the cars among them) sorted into square cells of the ground they lie over, by their exact
// bounds; the resting ones (the road, walls) in the broad phase's own tree of them.
struct VehicleDrive::Fleet {
  PhysicsWorld* physics = nullptr;
  std::vector<VehicleDrive*> list;
  // A moving entry's exact bounds (the fourth lanes nought) and the cells it covers.
  struct Box {
    alignas(16) float lo[4], hi[4];
    const btBroadphaseProxy* proxy;
    int x0, z0, x1, z1;
  };
  std::vector<Box> boxes;
  std::vector<int> wide;     // boxes every car looks at: too big for the cells, or unbounded
  std::vector<int> starts;   // by cell (x first), where its entries begin; one more at the end
  std::vector<int> entries;  // the boxes in each cell, cell after cell
  std::vector<const btDbvtNode*> stack;
  std::vector<Rays> rays;  // for the car stepping
  // This step's cells: their side, and the grid of them over the moving boxes.
  float inverse = 1.0f / kCell, left = 0, near = 0;
  int columns = 0, rows = 0;
  void Sort(const btCollisionObjectArray& all, const btDbvt& moving);
  void Find(VehicleDrive& car, const btDbvt& resting);
  // The cells from `lo` to `hi`, clipped to the grid: the whole part of each bound over the
  // cells' side, counted from the grid's first cell (the same steps for every box and car, so the
  // cells of two boxes that meet meet too).
  void Cells(const float* lo, const float* hi, int& x0, int& z0, int& x1, int& z1) const {
    const F4 v =
        Lanes4(lo[0], lo[2], hi[0], hi[2]) * F4::All(inverse) - Lanes4(left, near, left, near);
    const F4 most = Lanes4(static_cast<float>(columns), static_cast<float>(rows),
                           static_cast<float>(columns), static_cast<float>(rows));
    alignas(16) float c[4];
    // (A bound that is not a number covers no cell.)
    Clamp(Select(v == v, v, F4::All(-1.0f)), F4::All(-1.0f), most).Store(c);
    int i[4];
    for (int k = 0; k < 4; ++k) {
      i[k] = static_cast<int>(c[k]);
      i[k] -= c[k] < static_cast<float>(i[k]);  // the whole part below, for noughts to minus one
    }
    x0 = std::max(i[0], 0), z0 = std::max(i[1], 0);
    x1 = std::min(i[2], columns - 1), z1 = std::min(i[3], rows - 1);
  }
};

namespace {

// Closed boxes that share a point, their fourth lanes nought; false where a bound is not a
// number.
inline bool Overlap(F4 lo0, F4 hi0, F4 lo1, F4 hi1) {
  return ((lo0 <= hi1) && (lo1 <= hi0)).Bits() == 15;
}
inline bool Overlap(const float* lo0, const float* hi0, F4 lo1, F4 hi1) {
  return Overlap(F4::Load(lo0), F4::Load(hi0), lo1, hi1);
}

}  // namespace

// Every leaf of the moving entries' tree, by its exact bounds, into the cells: a grid over them
// all, of cells kCell wide, or wider where the grid would grow past kMostGrid cells.
void VehicleDrive::Fleet::Sort(const btCollisionObjectArray& all, const btDbvt& moving) {
  boxes.clear();
  wide.clear();
  entries.clear();
  columns = rows = 0;
  if (!moving.m_root) return;
  // Room for a walk of either tree (this one's below, should it be needed, and the resting one's
  // for each car), grown as the moving entries grow, so that a steady step allocates nothing
  // when a body comes to rest and its entry moves to the other tree.
  const size_t leaves = static_cast<size_t>(moving.m_leaves);
  if (stack.size() < leaves + 2) stack.resize(leaves + 2);
  float x0 = BT_LARGE_FLOAT, z0 = BT_LARGE_FLOAT, x1 = -BT_LARGE_FLOAT, z1 = -BT_LARGE_FLOAT;
  auto take = [&](const btBroadphaseProxy* proxy) {
    const btVector3 &lo = proxy->m_aabbMin, &hi = proxy->m_aabbMax;
    Box& b = boxes.emplace_back(
        Box{{lo.x(), lo.y(), lo.z(), 0}, {hi.x(), hi.y(), hi.z(), 0}, proxy, 0, 0, -1, -1});
    // Written so that a bound that is not a number fails too: such a box is looked at whole.
    if (!(lo.x() > -BT_LARGE_FLOAT && lo.z() > -BT_LARGE_FLOAT && hi.x() < BT_LARGE_FLOAT &&
          hi.z() < BT_LARGE_FLOAT && lo.x() <= hi.x() && lo.z() <= hi.z()) ||
        !std::isfinite(lo.y()) || !std::isfinite(hi.y())) {
      wide.push_back(static_cast<int>(boxes.size() - 1));
      return;
    }
    b.x1 = 0;  // in the cells
    x0 = std::min(x0, lo.x()), z0 = std::min(z0, lo.z());
    x1 = std::max(x1, hi.x()), z1 = std::max(z1, hi.z());
  };
  // The moving entries are those not in the resting set: found down the world's list of objects,
  // read one after another and asked for ahead, rather than down the tree's scattered nodes.
  const int objects = all.size();
  for (int i = 0; i < objects; ++i) {
    if (i + 8 < objects) __builtin_prefetch(all[i + 8]->getBroadphaseHandle());
    const auto* proxy = static_cast<const btDbvtProxy*>(all[i]->getBroadphaseHandle());
    if (proxy && proxy->stage != btDbvtBroadphase::STAGECOUNT) take(proxy);
  }
  // An entry the list does not hold (none is made outside it): the tree's leaves, as they come.
  if (boxes.size() != static_cast<size_t>(moving.m_leaves)) {
    boxes.clear();
    wide.clear();
    x0 = z0 = BT_LARGE_FLOAT, x1 = z1 = -BT_LARGE_FLOAT;
    size_t depth = 0;
    stack[depth++] = moving.m_root;
    do {
      const btDbvtNode* n = stack[--depth];
      if (n->isinternal()) {
        stack[depth++] = n->childs[0];
        stack[depth++] = n->childs[1];
        continue;
      }
      take(static_cast<const btBroadphaseProxy*>(n->data));
    } while (depth);
  }
  if (x0 > x1) return;  // none for the cells
  float side = kCell;
  for (;;) {
    inverse = 1.0f / side;
    left = std::floor(x0 * inverse), near = std::floor(z0 * inverse);
    const float across = std::floor(x1 * inverse - left) + 1,
                deep = std::floor(z1 * inverse - near) + 1;
    if (across * deep <= kMostGrid) {
      columns = static_cast<int>(across), rows = static_cast<int>(deep);
      break;
    }
    side *= 2;
  }
  const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
  starts.assign(cells + 1, 0);
  size_t count = 0;
  for (size_t i = 0; i < boxes.size(); ++i) {
    Box& b = boxes[i];
    if (b.x1 < 0) continue;
    Cells(b.lo, b.hi, b.x0, b.z0, b.x1, b.z1);
    const int covered = (b.x1 - b.x0 + 1) * (b.z1 - b.z0 + 1);
    if (covered > kMostCells) {
      b.x1 = -1;
      wide.push_back(static_cast<int>(i));
      continue;
    }
    for (int z = b.z0; z <= b.z1; ++z)
      for (int x = b.x0; x <= b.x1; ++x) ++starts[static_cast<size_t>(z * columns + x)];
    count += static_cast<size_t>(covered);
  }
  // Counts into where each cell's entries end, then filled from there down to where they begin.
  for (size_t c = 1; c <= cells; ++c) starts[c] += starts[c - 1];
  entries.resize(count);
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    if (b.x1 < 0) continue;
    for (int z = b.z0; z <= b.z1; ++z)
      for (int x = b.x0; x <= b.x1; ++x)
        entries[static_cast<size_t>(--starts[static_cast<size_t>(z * columns + x)])] =
            static_cast<int>(i);
  }
  starts[cells] = static_cast<int>(count);
}

// What may meet one car's rays: the moving boxes in the cells its rays' box covers (each met in
// one cell only, the first both cover), the wide ones, and the resting entries' tree walked
// against that box.
void VehicleDrive::Fleet::Find(VehicleDrive& car, const btDbvt& resting) {
  const btBroadphaseProxy* own = car.chassis_->getBroadphaseHandle();  // never the rays' ground
  alignas(16) float lo[4], hi[4];
  const F4 lo4 = Stored(car.lo_), hi4 = Stored(car.hi_);
  lo4.Store(lo), hi4.Store(hi);
  if (columns > 0) {
    int x0 = 0, z0 = 0, x1 = -1, z1 = -1;
    Cells(lo, hi, x0, z0, x1, z1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        const size_t c = static_cast<size_t>(z * columns + x);
        for (int k = starts[c], end = starts[c + 1]; k < end; ++k) {
          const Box& b = boxes[static_cast<size_t>(entries[static_cast<size_t>(k)])];
          if (b.proxy != own && Overlap(b.lo, b.hi, lo4, hi4) && std::max(x0, b.x0) == x &&
              std::max(z0, b.z0) == z)
            car.Meet(b.proxy, b.lo, b.hi);
        }
      }
  }
  for (int i : wide)
    if (Overlap(boxes[i].lo, boxes[i].hi, lo4, hi4))
      car.Meet(boxes[i].proxy, boxes[i].lo, boxes[i].hi);
  if (!resting.m_root) return;
  const btDbvtVolume box = btDbvtVolume::FromMM(car.lo_, car.hi_);
  const size_t most = static_cast<size_t>(resting.m_leaves) + 2;
  if (stack.size() < most) stack.resize(most);
  size_t depth = 0;
  stack[depth++] = resting.m_root;
  do {
    const btDbvtNode* n = stack[--depth];
    if (!Intersect(n->volume, box)) continue;
    if (n->isinternal()) {
      stack[depth++] = n->childs[0];
      stack[depth++] = n->childs[1];
      continue;
    }
    // The tree's bounds are grown; the exact ones pass over what lies near but off the rays.
    const auto* proxy = static_cast<const btBroadphaseProxy*>(n->data);
    const float *plo = proxy->m_aabbMin.m_floats, *phi = proxy->m_aabbMax.m_floats;
    if (Overlap(Stored(plo), Stored(phi), lo4, hi4)) car.Meet(proxy, plo, phi);
  } while (depth);
}

// Four wheels lane by lane: what they are, set when built, and what the last step left of their
// springs for the wheels' readers between steps. Idle lanes (past the last wheel) stand on
// nothing.
struct VehicleDrive::Quad {
  float mount[3][4]{}, reach[4]{}, radius[4]{}, rest[4]{}, hang[4]{}, front[4]{};
  float live[4]{};  // one for a lane that is a wheel
  // On the ground, where, how long, and the wheel's centre's distance to the contact.
  float down[4]{}, contact[3][4]{}, length[4]{}, distance[4]{};
  int count = 0;  // lanes that are wheels
  Ref<Collider> ground[4];
};

// A quad's rays and springs within one car's step: each ray from the top of its spring straight
// down, its bounds, and how far along it the nearest solid met so far lies, with that solid, its
// child shape, broad-phase entry and normal there; then the springs' forces and the axles. Only
// one car steps at a time, so the fleet keeps one set for all (it stays in the nearest cache).
struct VehicleDrive::Rays {
  float top[3][4]{}, lo[3][4]{}, hi[3][4]{}, along[4]{}, normal[3][4]{};
  const btCollisionObject* best[4]{};
  int bestChild[4]{}, bestId[4]{};
  float force[4]{}, axle[3][4]{};
  int near = 0;  // while a box is met: the lanes whose rays' bounds meet its, as bits
};

void VehicleDrive::StepAll(btDynamicsWorld* world, btScalar dt) {
  auto* fleet = static_cast<Fleet*>(world->getWorldUserInfo());
  if (!fleet) return;
  // Bounds as the broad phase holds them, for the moving and the resting entries alike, sorted
  // once the first car steps. A car's rays, ground and push one after the other, while its data
  // is at hand: a car's push changes only its body's speeds, which no other car's rays read.
  auto* broadphase = static_cast<btDbvtBroadphase*>(world->getBroadphase());
  bool sorted = false;
  for (VehicleDrive* d : fleet->list) {
    if (!d->Prepare(*fleet)) continue;
    if (!sorted)
      fleet->Sort(world->getCollisionObjectArray(), broadphase->m_sets[0]), sorted = true;
    fleet->Find(*d, broadphase->m_sets[1]);
    d->Drive(dt);
  }
}

VehicleDrive::VehicleDrive(ArcadeCar& car, Rigidbody& body) : car_(car), body_(&body) {}

VehicleDrive::~VehicleDrive() {
  Release();
}

void VehicleDrive::Attach() {
  PhysicsWorld& physics = PhysicsWorld::Get();
  if (world_ == &physics) return;
  Detach();
  World& w = World::Get();
  auto* fleet = w.Service<Fleet>();
  if (!fleet) {
    w.SetService<Fleet>(std::make_shared<Fleet>());
    fleet = w.Service<Fleet>();
    // Room enough up front that a steady step allocates nothing.
    fleet->list.reserve(64);
  }
  if (fleet->physics != &physics) {
    // The cars of a world gone are not touched: only the lists and the tree are started anew.
    fleet->physics = &physics;
    fleet->list.clear();
    physics.dynamics().setInternalTickCallback(StepAll, fleet, true);
  }
  fleet->list.push_back(this);
  world_ = &physics;
}

void VehicleDrive::Detach() {
  // A world that is no longer the current one may be gone already; it steps no more either way.
  if (world_ && world_ == PhysicsWorld::Find())
    if (auto* fleet = World::Get().Service<Fleet>(); fleet && fleet->physics == world_) {
      std::erase(fleet->list, this);
    }
  world_ = nullptr;
  Release();
}

void VehicleDrive::Release() {
  for (auto& ref : colliders_)
    if (auto* w = ref.get()) w->drive_ = nullptr;
  colliders_.clear();
  wheels_.clear();
  quads_.clear();
  chassis_ = nullptr;
}

std::optional<WheelHit> VehicleDrive::Hit(size_t i) const {
  if (i >= wheels_.size()) return std::nullopt;
  const Quad& q = quads_[i / 4];
  const size_t l = i % 4;
  if (q.down[l] == 0) return std::nullopt;
  return WheelHit{q.ground[l].get(), Vec3(q.contact[0][l], q.contact[1][l], q.contact[2][l]),
                  q.distance[l]};
}

float VehicleDrive::Offset(size_t i) const {
  if (i >= wheels_.size()) return 0;
  return quads_[i / 4].length[i % 4] - wheels_[i].rest + wheels_[i].droop;
}

void VehicleDrive::Build(btRigidBody& chassis) {
  Release();
  ArcadeCar& car = car_;
  Rigidbody& rb = *body_.get();
  chassis_ = &chassis;
  // Car against car: slick shells, so a ram pushes and spins the other car rather than giving
  // the rammer a grip to climb it by.
  chassis.setFriction(0.1f);
  chassis.setRestitution(0.0f);
  // Without the gyroscopic term: with the pitch of a hard start it turned the car off its line.
  chassis.setFlags(chassis.getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);

  const Transform& t = rb.transform();
  const Quat toLocal = glm::inverse(glm::normalize(t.rotation()));
  const float mass = std::max(rb.mass, 1e-3f);
  const float k = std::max(car.suspensionStiffness, 1.0f);
  auto all = car.gameObject().GetComponentsInChildren<WheelCollider>();
  const float n = static_cast<float>(std::max<size_t>(all.size(), 1));
  // The spring sags under the car's weight; the wheels are hung that much higher so that, at
  // rest, each stands where its collider's centre is.
  const float sag = std::fabs(Physics::gravity().y) / (n * k);
  // Critically damped for a quarter of the car's mass on each wheel, a little under.
  const float critical = 2.0f * std::sqrt(k / n);
  float frontZ = -1e9f, rearZ = 1e9f;
  std::vector<Vec3> places;
  for (WheelCollider* w : all) {
    Vec3 local = toLocal * (w->worldCenter() - t.position());
    places.push_back(local);
    frontZ = std::max(frontZ, local.z);
    rearZ = std::min(rearZ, local.z);
  }
  wheelBase_ = std::max(frontZ - rearZ, 0.5f);
  stiffness_ = k;
  compression_ = 0.6f * critical;
  relaxation_ = 0.8f * critical;
  maxForce_ = mass * 100.0f;
  slip_ = std::max(car.grip, 0.0f);
  const float middle = (frontZ + rearZ) * 0.5f;
  for (size_t i = 0; i < all.size(); ++i) {
    WheelCollider& w = *all[i];
    Wheel wheel;
    wheel.rest = std::max(w.suspensionDistance, 0.02f);
    wheel.radius = std::max(w.radius, 0.05f);
    // Front: ahead of the middle, or the first half when they all stand level.
    wheel.front = frontZ - rearZ > 1e-3f ? places[i].z > middle : i < all.size() / 2;
    wheel.droop = std::min(sag, wheel.rest * 0.9f);
    const Vec3 hang = places[i] + Vec3(0, wheel.rest - wheel.droop, 0);
    wheel.mount = btVector3(hang.x, hang.y, hang.z);
    w.drive_ = this;
    w.index_ = i;
    colliders_.emplace_back(&w);
    wheels_.push_back(wheel);
  }
  quads_.resize((wheels_.size() + 3) / 4);
  for (size_t i = 0; i < wheels_.size(); ++i) {
    const Wheel& w = wheels_[i];
    Quad& q = quads_[i / 4];
    const size_t l = i % 4;
    q.radius[l] = w.radius, q.rest[l] = w.rest, q.hang[l] = w.rest - w.droop;
    q.front[l] = w.front ? 1.0f : 0.0f;
    for (int k = 0; k < 3; ++k) q.mount[k][l] = w.mount[k];
    q.reach[l] = w.rest + w.radius;
    q.length[l] = w.rest;
    q.live[l] = 1.0f;
    q.count = static_cast<int>(l + 1);
  }
}

void VehicleDrive::Steer(btRigidBody& chassis) {
  ArcadeCar& car = car_;
  const btVector3 ahead = chassis.getCenterOfMassTransform().getBasis().getColumn(2);
  const float v = chassis.getLinearVelocity().dot(ahead);
  // Steering aims for the car's turn rate at this speed (a wheelbase turning about its rear),
  // never past the wheels' lock.
  float angle = 0;
  if (car.steer != 0) {
    const float degrees = std::clamp(car.maxSteerAngle, 0.0f, 60.0f);
    const float lock = glm::radians(degrees);
    if (degrees != lockDegrees_) {
      // Past this the arc tangent is surely past the lock (it would be by far more than its
      // rounding), so it is not needed: a slow car steers at its lock, and most do.
      lockDegrees_ = degrees;
      lockTangent_ = std::tan(lock) * 1.001f;
    }
    const float ratio =
        glm::radians(std::max(car.turnRate, 0.0f)) * wheelBase_ / std::max(std::fabs(v), 1.0f);
    const float needed = ratio > lockTangent_ ? lock : std::atan(ratio);
    angle = std::clamp(car.steer, -1.0f, 1.0f) * std::min(lock, needed);
  }
  // The same angle as the step before (held at the lock, or straight): the same cosine and sine.
  if (angle != steerAngle_) {
    steerAngle_ = angle;
    steerCos_ = angle == 0 ? 1.0f : std::cos(angle);
    steerSin_ = angle == 0 ? 0.0f : std::sin(angle);
  }
  steered_ = angle != 0;
}

// Each wheel's ray, from the top of its spring straight down the body, rest length and radius
// long, and the box round them all.
bool VehicleDrive::Prepare(Fleet& fleet) {
  Rigidbody* rb = body_.get();
  // The car owns its drive, so it is there while the drive is: asked whether it is alive in
  // itself, without reaching for its handle's shared state.
  ArcadeCar* car = car_.IsAlive() ? &car_ : nullptr;
  btRigidBody* chassis = rb ? rb->bt_ : nullptr;
  if (!car || !chassis || !chassis->isInWorld() || rb->isKinematic || chassis->getInvMass() <= 0) {
    Release();  // no body to stand on: the wheels touch nothing
    return false;
  }
  if (chassis != chassis_) Build(*chassis);
  if (!chassis->isActive()) {
    if (car->throttle == 0 && car->steer == 0) return false;  // parked: it stays as it stands
    rb->WakeUp();
  }
  if (quads_.empty()) return false;  // no wheels
  if (fleet.rays.size() < quads_.size()) fleet.rays.resize(quads_.size());
  rays_ = fleet.rays.data();
  layer_ = rb->gameObject().layer;
  const btTransform& pose = chassis->getCenterOfMassTransform();
  const btVector3 down = -pose.getBasis().getColumn(1);
  Put(down_, Xyz(down));
  square_.Along(down);
  const btMatrix3x3& basis = pose.getBasis();
  const V4 rows[3] = {V4::All(basis[0]), V4::All(basis[1]), V4::All(basis[2])};
  const V4 origin = V4::All(pose.getOrigin()), along = V4::All(down);
  const F4 zero = F4::All(0);
  // The box round all the rays, lane by lane first (idle lanes left out), then across the lanes.
  V4 lo = V4::All(btVector3(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT)), hi = -lo;
  for (size_t k = 0; k < quads_.size(); ++k) {
    const Quad& q = quads_[k];
    Rays& r = rays_[k];
    const V4 mount = V4::Load(q.mount);
    const F4 reach = F4::Load(q.reach);
    const V4 top = V4{Dot(mount, rows[0]), Dot(mount, rows[1]), Dot(mount, rows[2])} + origin;
    const V4 end = top + along * reach;
    top.Store(r.top);
    const V4 low{Min(top.x, end.x), Min(top.y, end.y), Min(top.z, end.z)},
        high{Max(top.x, end.x), Max(top.y, end.y), Max(top.z, end.z)};
    low.Store(r.lo);
    high.Store(r.hi);
    reach.Store(r.along);  // only what is nearer than the ray's end counts
    const V4 least{Min(lo.x, low.x), Min(lo.y, low.y), Min(lo.z, low.z)},
        most{Max(hi.x, high.x), Max(hi.y, high.y), Max(hi.z, high.z)};
    if (q.count == 4) {
      lo = least, hi = most;
    } else {
      const M4 live = F4::Load(q.live) != zero;
      lo = Select(live, least, lo), hi = Select(live, most, hi);
    }
    for (int l = 0; l < 4; ++l) r.best[l] = nullptr;
  }
  Put(lo_, Xyz(btVector3(Least(lo.x), Least(lo.y), Least(lo.z))));
  Put(hi_, Xyz(btVector3(Most(hi.x), Most(hi.y), Most(hi.z))));
  return true;
}

// What a car's rays may meet: solids only, not the car's own body, nor layers the car ignores.
// Each ray keeps the nearest; of two met at the same distance, the older broad-phase entry, so
// the answer does not hang on the order they come in. Boxes (the road, kerbs, walls) are tested
// in closed form, anything else by Bullet's own test of that one object. Plain pointers to what
// was met: they are read back within the same step, while every collider met is still there.
void VehicleDrive::Meet(const btBroadphaseProxy* proxy, const float* lo, const float* hi) {
  // First the rays whose own bounds meet the entry's (its exact bounds, `lo` and `hi`): a body
  // beside the car (another car, a wall) usually ends here, before anything of it is read.
  {
    const V4 blo = Spread(Stored(lo)), bhi = Spread(Stored(hi));
    const F4 zero = F4::All(0);
    bool any = false;
    for (size_t k = 0; k < quads_.size(); ++k) {
      Rays& r = rays_[k];
      const V4 wlo = V4::Load(r.lo), whi = V4::Load(r.hi);
      const M4 miss = whi.x < blo.x || bhi.x < wlo.x || whi.y < blo.y || bhi.y < wlo.y ||
                      whi.z < blo.z || bhi.z < wlo.z || F4::Load(quads_[k].live) == zero;
      r.near = (!miss).Bits();
      any = any || r.near;
    }
    if (!any) return;
  }
  auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  // The car's own body lies round its rays' tops: the commonest entry met, and never ground.
  if (o == chassis_) return;
  // A switched-off collider meets nothing; neither do triggers.
  if (proxy->m_collisionFilterGroup == 0 || !o->hasContactResponse() ||
      world_->LayersIgnored(layer_, world_->LayerOf(o)))
    return;
  const btCollisionShape* shape = o->getCollisionShape();
  const int id = proxy->m_uniqueId;
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    MeetBox(*o, *static_cast<const btBoxShape*>(shape), id);
    return;
  }
  for (size_t k = 0; k < quads_.size(); ++k) {
    const Quad& q = quads_[k];
    Rays& r = rays_[k];
    for (int l = 0; l < q.count; ++l) {
      if (!((r.near >> l) & 1)) continue;
      const bool older = r.best[l] && id < r.bestId[l];
      const btVector3 top(r.top[0][l], r.top[1][l], r.top[2][l]), end = top + down_ * q.reach[l];
      const btTransform fromT(btQuaternion::getIdentity(), top),
          toT(btQuaternion::getIdentity(), end);
      Closest cb(top, end);
      // Bullet reports only what is nearer than this: an older entry may tie.
      const btScalar nearest = r.along[l] / q.reach[l];
      cb.m_closestHitFraction = older ? std::nextafter(nearest, btScalar(2)) : nearest;
      btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(o), shape,
                                      o->getWorldTransform(), cb);
      if (!cb.hasHit()) continue;
      const float t = cb.m_closestHitFraction * q.reach[l];
      if (t < r.along[l] || (t == r.along[l] && older)) {
        r.best[l] = o, r.along[l] = t, r.bestChild[l] = cb.child, r.bestId[l] = id;
        const btVector3 n = cb.m_hitNormalWorld.safeNormalize();
        for (int c = 0; c < 3; ++c) r.normal[c][l] = n[c];
      }
    }
  }
}

void VehicleDrive::Slabs::Along(const btVector3& v) {
  // The three axes side by side (the fourth lane idle).
  alignas(16) float over[4], sides[4];
  const F4 zero = F4::All(0), along = Select(Lanes(7), Xyz(v), F4::All(1));
  const M4 flat = Abs(along) < F4::All(1e-12f), plus = zero < along;
  Select(flat, zero, F4::All(1) / along).Store(over);
  // Entered through the face the ray comes at, left through the other.
  Select(plus, F4::All(-1), F4::All(1)).Store(sides);
  const int flats = flat.Bits(), pluses = plus.Bits();
  for (int k = 0; k < 3; ++k) {
    inv[k] = over[k], side[k] = sides[k];
    parallel[k] = (flats >> k) & 1, ahead[k] = (pluses >> k) & 1;
  }
}

namespace {

// Where four rays enter a box, in the box's frame (`at` their tops there): the largest entry over
// the three pairs of faces, before any exit, and through which face. A ray leaves the test once it
// misses; as the entry only grows and the exit only shrinks, testing all three pairs of faces
// answers the same.
template <class Slabs>
inline M4 Enter(const Slabs& s, const btVector3& half, const V4& at, F4& enter, F4& leave,
                F4& axis) {
  const F4 ats[3] = {at.x, at.y, at.z};
  M4 miss = F4::All(0) != F4::All(0);
  for (int k = 0; k < 3; ++k) {
    if (s.parallel[k]) {
      miss = miss || ats[k] < F4::All(-half[k]) || F4::All(half[k]) < ats[k];
      continue;
    }
    const float nearFace = s.ahead[k] ? -half[k] : half[k];
    const F4 inv = F4::All(s.inv[k]);
    const F4 t0 = (F4::All(nearFace) - ats[k]) * inv, t1 = (F4::All(-nearFace) - ats[k]) * inv;
    const M4 later = enter < t0;
    enter = Select(later, t0, enter);
    axis = Select(later, F4::All(static_cast<float>(k)), axis);
    leave = Min(leave, t1);
  }
  return miss;
}

}  // namespace

// The rays against one box in closed form, in the box's frame. The rays share their direction,
// so what hangs on it alone is worked out once: once a step for boxes square to the world (the
// road, most walls), which need no turning into their frame either.
void VehicleDrive::MeetBox(const btCollisionObject& o, const btBoxShape& box, int id) {
  const F4 zero = F4::All(0);
  const btTransform& pose = o.getWorldTransform();
  const btMatrix3x3& basis = pose.getBasis();
  const btVector3 half = box.getHalfExtentsWithMargin();
  // As btMatrix3x3's == with the identity: each row's three lanes (the fourth is not read).
  const bool square = ((F4::Load(basis[0].m_floats) == Lanes4(1, 0, 0, 0)).Bits() & 7) == 7 &&
                      ((F4::Load(basis[1].m_floats) == Lanes4(0, 1, 0, 0)).Bits() & 7) == 7 &&
                      ((F4::Load(basis[2].m_floats) == Lanes4(0, 0, 1, 0)).Bits() & 7) == 7;
  Slabs turned;
  if (!square) turned.Along(down_ * basis);  // the rays' direction in the box's frame
  const Slabs& s = square ? square_ : turned;
  const V4 origin = V4::All(pose.getOrigin());
  alignas(16) float entry[4], through[4];
  for (size_t k = 0; k < quads_.size(); ++k) {
    Rays& q = rays_[k];
    if (!q.near) continue;
    M4 miss = !Lanes(q.near);
    const V4 from = V4::Load(q.top) - origin;
    F4 enter = zero, leave = F4::Load(q.along), axis = F4::All(-1);
    if (square) {
      miss = miss || Enter(s, half, from, enter, leave, axis);
    } else {
      const V4 columns[3] = {V4::All(basis.getColumn(0)), V4::All(basis.getColumn(1)),
                             V4::All(basis.getColumn(2))};
      const V4 at{Dot(columns[0], from), Dot(columns[1], from), Dot(columns[2], from)};
      miss = miss || Enter(s, half, at, enter, leave, axis);
    }
    // Starting inside there is no face to stand on.
    miss = miss || leave < enter || axis < zero;
    int lanes = (!miss).Bits();
    if (!lanes) continue;
    enter.Store(entry);
    axis.Store(through);
    do {
      const int l = __builtin_ctz(static_cast<unsigned>(lanes));
      lanes &= lanes - 1;
      const float t = entry[l];
      if (t < q.along[l] || (t == q.along[l] && q.best[l] && id < q.bestId[l])) {
        const int face = static_cast<int>(through[l]);
        const btVector3 n = basis.getColumn(face) * s.side[face];
        q.best[l] = &o, q.along[l] = t, q.bestChild[l] = 0, q.bestId[l] = id;
        for (int c = 0; c < 3; ++c) q.normal[c][l] = n[c];
      }
    } while (lanes);
  }
}

// The spring and damper push the body up along the road's normal where each ray met it; the
// wheels' impulses are worked out four at a time, summed in the wheels' order and applied together.
void VehicleDrive::Suspend(btRigidBody& chassis, float dt) {
  const V4 com = V4::All(chassis.getCenterOfMassPosition());
  const V4 down = V4::All(down_), factor = V4::All(chassis.getLinearFactor());
  const F4 zero = F4::All(0), mass = F4::All(1.0f / chassis.getInvMass()), step = F4::All(dt);
  const F4 stiffness = F4::All(stiffness_), compression = F4::All(compression_),
           relaxation = F4::All(relaxation_), most = F4::All(maxForce_);
  Sum linear, turning;
  const btCollisionObject* lastSolid = nullptr;
  int lastChild = 0;
  Collider* lastGround = nullptr;
  for (size_t k = 0; k < quads_.size(); ++k) {
    Quad& q = quads_[k];
    Rays& r = rays_[k];
    const M4 on = F4::Load(q.down) != zero;
    const F4 along = F4::Load(r.along), rest = F4::Load(q.rest);
    // The spring gives as far as its length at rest, either way: from nothing to twice it.
    const F4 length = Select(on, Clamp(along - F4::Load(q.radius), zero, rest + rest), rest);
    length.Store(q.length);
    const V4 contact = V4::Load(r.top) + down * along;
    const V4 normal = Select(on, V4::Load(r.normal), -down);
    // The wheel's centre hangs below the top of the spring by its rest length less the droop.
    Abs(along - F4::Load(q.hang)).Store(q.distance);
    // How fast the spring closes: the body's speed at the contact along the normal, over the
    // share of the normal the spring lies along (no more than ten times it, on a steep face).
    const V4 at = contact - com;
    const F4 facing = Dot(normal, down);
    const M4 steep = facing < F4::All(-0.1f);
    const F4 inv = Select(steep, F4::All(-1.0f) / facing, F4::All(10.0f));
    const F4 closing = Select(steep, Dot(normal, SpeedAt(chassis, at)) * inv, zero);
    F4 force = stiffness * (rest - length) * inv;
    force = force - Select(closing < zero, compression, relaxation) * closing;
    force = Select(on, Max(force * mass, zero), zero);
    const V4 push = normal * (Min(force, most) * step);
    contact.Store(q.contact);
    normal.Store(r.normal);
    force.Store(r.force);
    linear.Add(push, on);
    turning.Add(Cross(at, push * factor), on);
    for (int l = 0; l < q.count; ++l) {
      if (!r.best[l]) continue;
      // The same solid as the wheel before (all four on the road, say): the same collider.
      if (r.best[l] != lastSolid || r.bestChild[l] != lastChild) {
        lastSolid = r.best[l], lastChild = r.bestChild[l];
        lastGround = world_->ColliderOf(lastSolid, lastChild);
      }
      // Still on the same ground (the usual case): no new handle to it.
      if (q.ground[l].get() != lastGround) q.ground[l] = lastGround;
    }
  }
  chassis.applyCentralImpulse(linear.Get());
  chassis.applyTorqueImpulse(turning.Get());
}

// The tyres' side grip: each wheel on the ground takes out a share of the body's sideways speed
// at its contact, along its axle as steered, no more than its load holds; pushed at a tenth of
// the height of the centre of mass, so a hard turn keeps the car on its wheels.
void VehicleDrive::Grip(btRigidBody& chassis, float dt) {
  const btMatrix3x3& basis = chassis.getCenterOfMassTransform().getBasis();
  const V4 right = V4::All(basis.getColumn(0)), up = V4::All(basis.getColumn(1)),
           ahead = V4::All(basis.getColumn(2));
  const V4 com = V4::All(chassis.getCenterOfMassPosition());
  const V4 inertia = V4::All(chassis.getInvInertiaDiagLocal());
  const V4 factor = V4::All(chassis.getLinearFactor());
  const F4 zero = F4::All(0), step = F4::All(dt), invMass = F4::All(chassis.getInvMass());
  const V4 steered = right * F4::All(steerCos_) - ahead * F4::All(steerSin_);
  // Lanes that do not push add noughts, which leave the sums as they are (begun at nought, they
  // are never minus nought).
  const F4 slip = F4::All(slip_);
  Sum linear, turning;
  bool any = false;
  for (size_t k = 0; k < quads_.size(); ++k) {
    const Quad& q = quads_[k];
    Rays& r = rays_[k];
    const V4 axle = steered_ ? Select(F4::Load(q.front) != zero, steered, right) : right;
    axle.Store(r.axle);
    const V4 normal = V4::Load(r.normal);
    V4 across = axle - normal * Dot(axle, normal);
    const F4 length2 = Dot(across, across);
    M4 holds = (F4::Load(q.down) != zero) && !(length2 < F4::All(1e-12f));
    across = Unit(across, length2);
    const V4 at = V4::Load(q.contact) - com;
    const F4 slide = Dot(across, SpeedAt(chassis, at));
    // What an impulse along the axle there does to that speed: the body's mass and its turning.
    const V4 arm = Cross(at, across);
    const V4 turn = {Dot(right, arm), Dot(up, arm), Dot(ahead, arm)};  // in the body's frame
    const F4 reach = invMass + Dot(inertia * turn, turn);
    holds = holds && !(reach <= zero);
    const F4 most = F4::Load(r.force) * step * slip;
    const F4 side = Select(holds, Clamp(F4::All(-0.2f) * slide / reach, -most, most), zero);
    const M4 pushes = side != zero;
    any = any || pushes.Any();
    const V4 lowered = at - up * (Dot(up, at) * F4::All(1.0f - kRollInfluence));
    const V4 push = across * side;
    linear.Add(push, pushes);
    turning.Add(Cross(lowered, push * factor), pushes);
  }
  if (!any) return;
  chassis.applyCentralImpulse(linear.Get());
  chassis.applyTorqueImpulse(turning.Get());
}

void VehicleDrive::Push(btRigidBody& chassis, float dt) {
  ArcadeCar& car = car_;
  const btVector3 ahead = chassis.getCenterOfMassTransform().getBasis().getColumn(2);
  const btVector3 up = chassis.getCenterOfMassTransform().getBasis().getColumn(1);
  const float v = chassis.getLinearVelocity().dot(ahead);
  const float boost = car.nos ? std::max(car.nosMultiplier, 0.0f) : 1.0f;
  const float top = std::max(car.maxSpeed, 0.0f) * boost;
  const float throttle = std::clamp(car.throttle, -1.0f, 1.0f);
  float drive = 0, brake = 0;  // accelerations: along the heading, and against the motion
  if ((throttle > 0 && v < -0.5f) || (throttle < 0 && v > 0.5f)) {
    brake = std::max(car.brakeDeceleration, 0.0f);  // pressing against the motion brakes
  } else if (throttle == 0) {
    brake = kCoast;
  } else {
    const float wanted = std::fabs(throttle) * top * (throttle < 0 ? kReverseShare : 1.0f);
    const float gap = wanted - std::fabs(v);
    if (gap > 0)
      drive = (throttle > 0 ? 1.0f : -1.0f) * std::max(car.acceleration, 0.0f) * boost *
              std::min(1.0f, gap / kEase);
    else
      brake = gap < -kEase ? kEngineBraking : kCoast;
  }
  bool down = false;
  for (const Quad& q : quads_) down = down || (F4::Load(q.down) != F4::All(0)).Any();
  if (!down || (drive == 0 && brake == 0)) return;
  const float mass = 1.0f / chassis.getInvMass();
  // Each wheel on the ground takes its share of the whole car's push: all four drive, so none
  // spins out on its own, and a car with two wheels down pushes half as hard. Brakes take off
  // no more than the speed there is.
  float total = drive * mass * dt;
  if (brake > 0) total = -std::copysign(std::min(brake * dt, std::fabs(v)) * mass, v);
  const size_t wheels = 4 * (quads_.size() - 1) + static_cast<size_t>(quads_.back().count);
  const F4 share = F4::All(total / static_cast<float>(wheels));
  const V4 com = V4::All(chassis.getCenterOfMassPosition()), upward = V4::All(up);
  const V4 factor = V4::All(chassis.getLinearFactor());
  const F4 zero = F4::All(0), step = F4::All(dt), slip = F4::All(slip_);
  Sum linear, turning;
  for (size_t k = 0; k < quads_.size(); ++k) {
    const Quad& q = quads_[k];
    const Rays& r = rays_[k];
    // Along the road under the wheel, the way the wheel points.
    V4 along = Cross(V4::Load(r.normal), -V4::Load(r.axle));
    const F4 length2 = Dot(along, along);
    const M4 pushes = (F4::Load(q.down) != zero) && !(length2 < F4::All(1e-8f));
    if (!pushes.Any()) continue;
    along = Unit(along, length2);
    // No more than the tyre holds under its load.
    const F4 most = F4::Load(r.force) * step * slip;
    const F4 each = Clamp(share, -most, most);
    // Pushed near the height of the centre of mass, so a hard start or stop pitches the car a
    // little rather than lifting its nose wheels off the road.
    V4 at = V4::Load(q.contact) - com;
    at = at - upward * (Dot(upward, at) * F4::All(1.0f - kPitchInfluence));
    const V4 push = along * each;
    linear.Add(push, pushes);
    turning.Add(Cross(at, push * factor), pushes);
  }
  chassis.applyCentralImpulse(linear.Get());
  chassis.applyTorqueImpulse(turning.Get());
}

void VehicleDrive::Drive(float dt) {
  btRigidBody& chassis = *chassis_;
  Steer(chassis);
  for (size_t k = 0; k < quads_.size(); ++k)
    for (int l = 0; l < 4; ++l) quads_[k].down[l] = rays_[k].best[l] ? 1.0f : 0.0f;
  Suspend(chassis, dt);
  Grip(chassis, dt);
  Push(chassis, dt);
}

}  // namespace engine
