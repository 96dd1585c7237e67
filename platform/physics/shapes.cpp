// The colliders' own geometry: world bounds, nearest points and exact ray tests, worked out from
// where each shape is at the moment of asking.
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/physics.h"

namespace engine {

namespace {

Vec3 Abs(Vec3 v) {
  return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// Ray against a box centred at the origin with half extents `half`, in the box's own frame;
// `exit` (when asked) is where the ray leaves it, within maxDist.
std::optional<float> SlabRaycast(Vec3 o, Vec3 d, Vec3 half, float maxDist, float* exit = nullptr) {
  // Starting at 0 rather than minus infinity makes a ray that begins inside the box hit at 0, and
  // drops a box wholly behind the origin, whose exit is negative.
  float tmin = 0, tmax = maxDist;
  for (int k = 0; k < 3; ++k) {
    // Nearly parallel to this pair of faces: dividing by d[k] would blow up, and the ray can only
    // hit if it already runs between them. An origin exactly on a face counts as between.
    if (std::fabs(d[k]) < 1e-8f) {
      if (o[k] < -half[k] || o[k] > half[k]) return std::nullopt;
      continue;
    }
    float t1 = (-half[k] - o[k]) / d[k], t2 = (half[k] - o[k]) / d[k];
    // A ray going down the axis meets the high face first. With o = 5, d = -1, half = 1 the two
    // come out as 6 and 4, and the swap makes the stretch 4 to 6.
    if (t1 > t2) std::swap(t1, t2);
    tmin = std::max(tmin, t1);
    tmax = std::min(tmax, t2);
    if (tmin > tmax) return std::nullopt;
  }
  // Written on a hit only, so a caller must not read it after a null result.
  if (exit) *exit = tmax;
  return tmin;
}

// The first t in [t0, t1] at which dist(t) <= r, for a distance that is convex in t (a point
// moving on a line against a convex shape): the least is found by narrowing thirds, then where
// it first came within r by halving.
template <class F>
std::optional<float> FirstWithin(F&& dist, float t0, float t1, float r) {
  if (dist(t0) <= r) return t0;
  float lo = t0, hi = t1;
  // Each round keeps two thirds of the range, so 40 rounds shrink it about ten million times. The
  // tolerance grows with t1, as a float's own spacing does.
  for (int i = 0; i < 40 && hi - lo > 1e-6f * (1 + t1); ++i) {
    float a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
    // For a convex distance, dist(a) <= dist(b) means a least value lies at or before b, so the
    // part past b can go.
    if (dist(a) <= dist(b))
      hi = b;
    else
      lo = a;
  }
  float least = (lo + hi) * 0.5f;
  if (dist(least) > r) return std::nullopt;
  lo = t0, hi = least;  // dist(lo) > r >= dist(hi)
  for (int i = 0; i < 40 && hi - lo > 1e-6f * (1 + t1); ++i) {
    float mid = (lo + hi) * 0.5f;
    (dist(mid) <= r ? hi : lo) = mid;
  }
  // hi has been within r at every step, so the answer is a touching position rather than one just
  // short of it.
  return hi;
}

// Solves |m + t * dir| = r for the smaller t. There is no division by dir's squared length, so dir
// must be of unit length. From 5 away, heading straight at a sphere of radius 1: b = -5, c = 24,
// disc = 1, t = 4.
std::optional<float> SphereRaycast(Vec3 origin, Vec3 dir, Vec3 centre, float r, float maxDist) {
  Vec3 m = origin - centre;
  float b = glm::dot(m, dir), c = glm::dot(m, m) - r * r;
  if (c <= 0) return 0.0f;  // starts inside
  // Outside the sphere and moving away from its centre.
  if (b > 0) return std::nullopt;
  float disc = b * b - c;
  if (disc < 0) return std::nullopt;
  float t = -b - std::sqrt(disc);
  if (t > maxDist) return std::nullopt;
  return t;
}

// Ray against a capsule round the segment a-b: the nearer of the two end spheres and the
// cylinder between them.
std::optional<float> CapsuleRaycast(Vec3 origin, Vec3 dir, Vec3 a, Vec3 b, float r, float maxDist) {
  std::optional<float> best = SphereRaycast(origin, dir, a, r, maxDist);
  if (auto t = SphereRaycast(origin, dir, b, r, maxDist); t && (!best || *t < *best)) best = t;
  Vec3 ab = b - a;
  float len = glm::length(ab);
  // A segment of no length is just a sphere, already tested above, and has no axis to divide out.
  if (len > 1e-6f) {
    Vec3 axis = ab / len;
    Vec3 m = origin - a;
    // With the parts along the axis removed, the cylinder becomes a circle. What is left of dir is
    // no longer of unit length, hence qa in the quadratic.
    Vec3 dp = dir - axis * glm::dot(dir, axis), mp = m - axis * glm::dot(m, axis);
    float qa = glm::dot(dp, dp), qb = glm::dot(mp, dp), qc = glm::dot(mp, mp) - r * r;
    // A ray along the axis can enter only through an end sphere.
    if (qa > 1e-12f) {
      float disc = qb * qb - qa * qc;
      if (disc >= 0) {
        float t = std::max(0.0f, (-qb - std::sqrt(disc)) / qa);
        // The quadratic is for an endless cylinder; a point beyond either end of the segment is
        // left to the spheres.
        float along = glm::dot(m + dir * t, axis);
        if (t <= maxDist && along >= 0 && along <= len && (!best || t < *best)) best = t;
      }
    }
  }
  return best;
}

Vec3 ClosestOnSegment(Vec3 a, Vec3 b, Vec3 p) {
  Vec3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  // When both ends coincide, t stays 0 and the answer is a.
  float t = len2 > 1e-12f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return a + ab * t;
}

Vec3 ClosestOnTriangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
  // Inside the face: the projection; otherwise the nearest of the three edges.
  Vec3 n = glm::cross(b - a, c - a);
  float n2 = glm::dot(n, n);
  // A triangle without area has no usable normal and is treated as its three edges.
  if (n2 > 1e-12f) {
    // n is not normalised, so dividing by its squared length does both the projection and the
    // scaling.
    Vec3 q = p - n * (glm::dot(p - a, n) / n2);
    Vec3 e0 = glm::cross(b - a, q - a), e1 = glm::cross(c - b, q - b),
         e2 = glm::cross(a - c, q - c);
    // n comes from the same corner order as the edges, so the test holds for either winding.
    if (glm::dot(e0, n) >= 0 && glm::dot(e1, n) >= 0 && glm::dot(e2, n) >= 0) return q;
  }
  Vec3 best = ClosestOnSegment(a, b, p);
  for (Vec3 q : {ClosestOnSegment(b, c, p), ClosestOnSegment(c, a, p)})
    if (glm::length(q - p) < glm::length(best - p)) best = q;
  return best;
}

// Solves for the hit's weights u and v on the edges from a, and its distance t. It applies no
// upper limit on t; callers compare it with their own.
std::optional<float> TriangleRaycast(Vec3 o, Vec3 d, Vec3 a, Vec3 b, Vec3 c) {
  Vec3 e1 = b - a, e2 = c - a, h = glm::cross(d, e2);
  float det = glm::dot(e1, h);
  // The ray runs in the triangle's plane, or the triangle has no area. Only det's size is checked,
  // not its sign, so both faces can be hit.
  if (std::fabs(det) < 1e-10f) return std::nullopt;
  float inv = 1.0f / det;
  Vec3 s = o - a;
  float u = glm::dot(s, h) * inv;
  if (u < 0 || u > 1) return std::nullopt;
  Vec3 q = glm::cross(s, e1);
  float v = glm::dot(d, q) * inv;
  if (v < 0 || u + v > 1) return std::nullopt;
  float t = glm::dot(e2, q) * inv;
  if (t < 0) return std::nullopt;
  return t;
}

}  // namespace

// ---- Box

void BoxCollider::Frame(Vec3& c, Vec3 axes[3], Vec3& half) const {
  // The frame is worked out anew only when the placement's stamp or the collider's own center or
  // size differs from what the cache was made from. The two fields are compared by value because
  // the stamp is the transform's, not the collider's. Being const does not stop this from writing
  // frame_.
  const Transform& t = transform();
  const uint64_t stamp = t.placementStamp();
  FrameCache& f = frame_;
  if (stamp != f.stamp || center != f.center || size != f.size) {
    const Mat4& m = t.localToWorldMatrix();
    f.c = Vec3(m * Vec4(center, 1.0f));
    for (int k = 0; k < 3; ++k) {
      Vec3 col(m[k]);
      float len = glm::length(col);
      // An axis scaled to nothing has no direction to normalise, so a plain unit axis stands in
      // and the half extent is next to nothing.
      f.axes[k] = len > 1e-8f ? col / len : Vec3(k == 0, k == 1, k == 2);
      // The column's length is the world scale on that axis: size 2 under scale 3 gives a half
      // extent of 3. A negative size counts as positive, since the slab and clamp code needs half
      // >= 0.
      f.half[k] = std::fabs(size[k]) * 0.5f * len;
    }
    f.stamp = stamp;
    f.center = center;
    f.size = size;
  }
  c = f.c;
  for (int k = 0; k < 3; ++k) axes[k] = f.axes[k];
  half = f.half;
}

Bounds BoxCollider::bounds() const {
  Vec3 c, axes[3], half;
  Frame(c, axes, half);
  // Each half axis adds its reach along every world axis. A box with half extents of 1, turned 45
  // degrees about y, reaches 0.707 + 0.707 = 1.414 along x.
  Vec3 e = Abs(axes[0]) * half.x + Abs(axes[1]) * half.y + Abs(axes[2]) * half.z;
  return {c - e, c + e};
}

Vec3 BoxCollider::ClosestPoint(Vec3 p) const {
  Vec3 c, axes[3], half;
  Frame(c, axes, half);
  Vec3 d = p - c, q = c;
  // Inside the box nothing is clamped, so the point itself comes back, up to rounding.
  for (int k = 0; k < 3; ++k) q += axes[k] * std::clamp(glm::dot(d, axes[k]), -half[k], half[k]);
  return q;
}

std::optional<float> BoxCollider::Raycast(Vec3 origin, Vec3 dir, float maxDist) const {
  Vec3 c, axes[3], half;
  Frame(c, axes, half);
  Vec3 o = origin - c;
  // Turning the ray into the box's frame keeps lengths, so the distance found there is also the
  // world distance.
  Vec3 lo{glm::dot(o, axes[0]), glm::dot(o, axes[1]), glm::dot(o, axes[2])};
  Vec3 ld{glm::dot(dir, axes[0]), glm::dot(dir, axes[1]), glm::dot(dir, axes[2])};
  return SlabRaycast(lo, ld, half, maxDist);
}

std::optional<float> BoxCollider::SphereCast(Vec3 origin, Vec3 dir, float radius,
                                             float maxDist) const {
  Vec3 c, axes[3], half;
  Frame(c, axes, half);
  Vec3 o = origin - c;
  Vec3 lo{glm::dot(o, axes[0]), glm::dot(o, axes[1]), glm::dot(o, axes[2])};
  Vec3 ld{glm::dot(dir, axes[0]), glm::dot(dir, axes[1]), glm::dot(dir, axes[2])};
  // The box grown by the radius holds every point within the radius of the box.
  float exit = 0;
  auto t = SlabRaycast(lo, ld, half + Vec3(radius), maxDist, &exit);
  if (!t) return std::nullopt;
  // Entering the grown box beside a face is touching the box. Beside an edge the sphere touches
  // the box where it touches the capsule round that edge; beside a corner, the nearest of the
  // three capsules round the edges that meet there.
  Vec3 q = lo + ld * *t, side(0.0f);
  int out = 0;
  for (int k = 0; k < 3; ++k)
    if (std::fabs(q[k]) > half[k]) {
      // side names the faces q lies beyond: one entry set is beside a face, two beside an edge,
      // three beside a corner.
      side[k] = q[k] < 0 ? -1.0f : 1.0f;
      ++out;
    }
  if (out <= 1) return t;
  std::optional<float> best;
  for (int k = 0; k < 3; ++k) {
    // Beside an edge, only the axis with side 0 runs along it. For side = (1, 0, 1) that is y,
    // giving the edge from (hx, -hy, hz) to (hx, hy, hz).
    if (out == 2 && side[k] != 0) continue;
    Vec3 a = side * half, b = a;
    a[k] = -half[k];
    b[k] = half[k];
    // The capsules lie within the grown box, so nothing past its exit can be a touch. If none is
    // met, the sphere slips by the rounded edge or corner.
    if (auto h = CapsuleRaycast(lo, ld, a, b, radius, exit); h && (!best || *h < *best)) best = h;
  }
  return best;
}

// ---- Sphere

Vec3 SphereCollider::worldCenter() const {
  return transform().TransformPoint(center);
}

float SphereCollider::worldRadius() const {
  Vec3 s = Abs(transform().lossyScale());
  // The largest scale is used so the shape stays a sphere: radius 0.5 under scale (1, -3, 2)
  // becomes 1.5.
  return radius * std::max({s.x, s.y, s.z});
}

Bounds SphereCollider::bounds() const {
  Vec3 c = worldCenter();
  Vec3 r(worldRadius());
  return {c - r, c + r};
}

Vec3 SphereCollider::ClosestPoint(Vec3 p) const {
  Vec3 c = worldCenter();
  float r = worldRadius();
  Vec3 d = p - c;
  float len = glm::length(d);
  // Returning p when inside also avoids dividing by zero at the centre.
  return len <= r ? p : c + d * (r / len);
}

std::optional<float> SphereCollider::Raycast(Vec3 origin, Vec3 dir, float maxDist) const {
  return SphereRaycast(origin, dir, worldCenter(), worldRadius(), maxDist);
}

std::optional<float> SphereCollider::SphereCast(Vec3 origin, Vec3 dir, float radius,
                                                float maxDist) const {
  // A sphere moving against a sphere is a ray against one whose radius is the sum of both.
  return SphereRaycast(origin, dir, worldCenter(), worldRadius() + radius, maxDist);
}

// ---- Capsule

void CapsuleCollider::Segment(Vec3& a, Vec3& b, float& r) const {
  // Clamped because it indexes the scale and axis vectors below.
  int axis = std::clamp(direction, 0, 2);
  Vec3 s = Abs(transform().lossyScale());
  r = radius * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
  // height includes the round ends: height 2 and radius 0.5 at scale 1 leave 0.5 on each side of
  // the centre. A height under two radii leaves a plain sphere.
  float half = std::max(0.0f, height * s[axis] * 0.5f - r);
  Vec3 along(0.0f);
  along[axis] = 1;
  Vec3 c = transform().TransformPoint(center);
  Vec3 dir = transform().rotation() * along;
  a = c - dir * half;
  b = c + dir * half;
}

Bounds CapsuleCollider::bounds() const {
  Vec3 a, b;
  float r;
  Segment(a, b, r);
  return {glm::min(a, b) - Vec3(r), glm::max(a, b) + Vec3(r)};
}

Vec3 CapsuleCollider::ClosestPoint(Vec3 p) const {
  Vec3 a, b;
  float r;
  Segment(a, b, r);
  Vec3 c = ClosestOnSegment(a, b, p);
  Vec3 d = p - c;
  float len = glm::length(d);
  return len <= r ? p : c + d * (r / len);
}

std::optional<float> CapsuleCollider::Raycast(Vec3 origin, Vec3 dir, float maxDist) const {
  Vec3 a, b;
  float r;
  Segment(a, b, r);
  return CapsuleRaycast(origin, dir, a, b, r, maxDist);
}

std::optional<float> CapsuleCollider::SphereCast(Vec3 origin, Vec3 dir, float radius,
                                                 float maxDist) const {
  Vec3 a, b;
  float r;
  Segment(a, b, r);
  return CapsuleRaycast(origin, dir, a, b, r + radius, maxDist);
}

// ---- Mesh

Bounds MeshCollider::bounds() const {
  const Mat4& m = transform().localToWorldMatrix();
  // Starts inside out, so the first vertex sets both corners.
  Bounds b{Vec3(std::numeric_limits<float>::max()), Vec3(-std::numeric_limits<float>::max())};
  for (Vec3 v : vertices) {
    Vec3 w(m * Vec4(v, 1.0f));
    b.min = glm::min(b.min, w);
    b.max = glm::max(b.max, w);
  }
  // Without vertices the inside-out start would remain, so the bounds become a point at the
  // transform.
  if (vertices.empty()) b = {transform().position(), transform().position()};
  return b;
}

namespace {
// Hands f each triangle in world space. Leftover indices that make no full triple are ignored, and
// a triple with an index outside the vertices is skipped. Every call transforms the corners again,
// so the cost grows with the triangle count.
template <class F>
void ForEachTriangle(const MeshCollider& mesh, F&& f) {
  const Mat4& m = mesh.transform().localToWorldMatrix();
  const int n = static_cast<int>(mesh.vertices.size());
  for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
    int ia = mesh.triangles[i], ib = mesh.triangles[i + 1], ic = mesh.triangles[i + 2];
    if (ia < 0 || ib < 0 || ic < 0 || ia >= n || ib >= n || ic >= n) continue;
    f(Vec3(m * Vec4(mesh.vertices[ia], 1.0f)), Vec3(m * Vec4(mesh.vertices[ib], 1.0f)),
      Vec3(m * Vec4(mesh.vertices[ic], 1.0f)));
  }
}
}  // namespace

// Nearest point on the surface: unlike the other shapes, a point enclosed by the mesh is not
// returned as it is. With no usable triangle the answer is the transform's position.
Vec3 MeshCollider::ClosestPoint(Vec3 p) const {
  Vec3 best = transform().position();
  float bestDist = std::numeric_limits<float>::max();
  ForEachTriangle(*this, [&](Vec3 a, Vec3 b, Vec3 c) {
    Vec3 q = ClosestOnTriangle(p, a, b, c);
    float d = glm::length(q - p);
    if (d < bestDist) {
      bestDist = d;
      best = q;
    }
  });
  return best;
}

std::optional<float> MeshCollider::Raycast(Vec3 origin, Vec3 dir, float maxDist) const {
  std::optional<float> best;
  ForEachTriangle(*this, [&](Vec3 a, Vec3 b, Vec3 c) {
    if (auto t = TriangleRaycast(origin, dir, a, b, c); t && *t <= maxDist && (!best || *t < *best))
      best = t;
  });
  return best;
}

std::optional<float> MeshCollider::SphereCast(Vec3 origin, Vec3 dir, float radius,
                                              float maxDist) const {
  // Without a radius the search would have to land exactly on distance 0, so the exact ray test is
  // used.
  if (radius <= 0) return Raycast(origin, dir, maxDist);
  Vec3 end = origin + dir * maxDist;
  // Bounds of the whole sweep, used to drop far triangles before the costly search.
  Vec3 lo = glm::min(origin, end) - Vec3(radius), hi = glm::max(origin, end) + Vec3(radius);
  std::optional<float> best;
  ForEachTriangle(*this, [&](Vec3 a, Vec3 b, Vec3 c) {
    Vec3 tlo = glm::min(a, glm::min(b, c)), thi = glm::max(a, glm::max(b, c));
    if (glm::any(glm::lessThan(thi, lo)) || glm::any(glm::greaterThan(tlo, hi))) return;
    auto dist = [&](float s) {
      Vec3 p = origin + dir * s;
      return glm::length(ClosestOnTriangle(p, a, b, c) - p);
    };
    // The search ends at the best touch so far, so later triangles cost less and can only bring
    // the answer nearer. A sphere already touching at the start gives 0.
    if (auto t = FirstWithin(dist, 0.0f, best ? *best : maxDist, radius);
        t && (!best || *t < *best))
      best = t;
  });
  return best;
}

}  // namespace engine
