#include "platform/physics/box_box.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <emmintrin.h>

#include <cmath>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

namespace {

// A face axis of the second box is taken over one of the first only when it is clearly
// shallower, and an edge pair over the faces only when clearly shallower than both: near ties
// then give the same face from step to step, and a face gives a patch of points rather than one.
constexpr float kRelFace = 0.98f, kRelEdge = 0.9f, kAbsTolerance = 0.001f;
// Edge pairs this close to parallel (sine squared) have no axis of their own: face axes cover
// them.
constexpr float kParallel = 1e-6f;

// The overlap test along the fifteen candidate axes, three at a time: a's three faces, b's three
// faces, and for each of a's axes its crossings with b's three (a pair of cars pushing one another
// runs all fifteen). Each lane adds its terms in the order the one-axis formula reads.
struct Sat {
  // Rows padded to four floats, written whole; the fourth lane is never read.
  float R[3][4], AR[3][4], t[4], tb[4], A[3], B[3];
  float sA = 0, sB = 0, sE = 0;  // the shallowest face of a and of b, the edge pair's
  int iA = 0, jB = 0, ei = 0, ej = 0;
  bool refA = true;   // a's face is the reference face (else b's)
  bool edge = false;  // two edges cross rather than a face pressing in

  // Whether the boxes overlap along every axis, given their offset (b's centre less a's) and
  // half sizes in lanes 0-2. Sets R, AR, t and tb, and for boxes that overlap the rest.
  bool Overlap(const btMatrix3x3& ma, const btMatrix3x3& mb, __m128 d, __m128 vA, __m128 vB);
};

inline __m128 Splat(float v) {
  return _mm_set1_ps(v);
}
inline __m128 Abs(__m128 v) {
  return _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
}
// Lane i in every lane.
template <int i>
inline __m128 Lane(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i));
}
// Lanes (v1, v2, v0) and (v2, v0, v1): index j + 1 and j + 2 at lane j.
inline __m128 Next(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1));
}
inline __m128 After(__m128 v) {
  return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 2));
}
// The first of the lanes 0-2 holding the largest value, as a scan with a strict comparison gives.
inline int Largest(const float* v, float& value) {
  int at = 0;
  value = -std::numeric_limits<float>::max();
  for (int i = 0; i < 3; ++i)
    if (v[i] > value) value = v[i], at = i;
  return at;
}

bool Sat::Overlap(const btMatrix3x3& ma, const btMatrix3x3& mb, __m128 d, __m128 vA, __m128 vB) {
  // b's axes in a's frame (R[i][j] = a_i . b_j), row i as the sum over k of a's k-th row's i-th
  // entry times b's k-th row.
  const __m128 b0 = _mm_loadu_ps(&mb[0][0]), b1 = _mm_loadu_ps(&mb[1][0]),
               b2 = _mm_loadu_ps(&mb[2][0]);
  const __m128 a0 = _mm_loadu_ps(&ma[0][0]), a1 = _mm_loadu_ps(&ma[1][0]),
               a2 = _mm_loadu_ps(&ma[2][0]);
  const __m128 tiny = Splat(1e-6f);
  __m128 row[3], abs[3];
  auto rowOf = [&](auto axis) {
    constexpr int i = decltype(axis)::value;
    row[i] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Lane<i>(a0), b0), _mm_mul_ps(Lane<i>(a1), b1)),
                        _mm_mul_ps(Lane<i>(a2), b2));
    abs[i] = _mm_add_ps(Abs(row[i]), tiny);
    _mm_storeu_ps(R[i], row[i]);
    _mm_storeu_ps(AR[i], abs[i]);
  };
  rowOf(std::integral_constant<int, 0>());
  rowOf(std::integral_constant<int, 1>());
  rowOf(std::integral_constant<int, 2>());
  // The columns of AR, for a's faces.
  __m128 col[4] = {abs[0], abs[1], abs[2], _mm_setzero_ps()};
  _MM_TRANSPOSE4_PS(col[0], col[1], col[2], col[3]);
  // b's centre in a's frame, and along b's axes.
  const __m128 vt = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Lane<0>(d), a0), _mm_mul_ps(Lane<1>(d), a1)),
                               _mm_mul_ps(Lane<2>(d), a2));
  _mm_storeu_ps(t, vt);
  const __m128 t0 = Lane<0>(vt), t1 = Lane<1>(vt), t2 = Lane<2>(vt);
  const __m128 vtb = _mm_add_ps(_mm_add_ps(_mm_mul_ps(t0, row[0]), _mm_mul_ps(t1, row[1])),
                                _mm_mul_ps(t2, row[2]));
  _mm_storeu_ps(tb, vtb);
  const __m128 A0 = Lane<0>(vA), A1 = Lane<1>(vA), A2 = Lane<2>(vA);
  const __m128 B0 = Lane<0>(vB), B1 = Lane<1>(vB), B2 = Lane<2>(vB);
  // Faces: the centres' distance along the axis less both boxes' reach along it.
  const __m128 faceA = _mm_sub_ps(
      Abs(vt),
      _mm_add_ps(_mm_add_ps(_mm_add_ps(vA, _mm_mul_ps(B0, col[0])), _mm_mul_ps(B1, col[1])),
                 _mm_mul_ps(B2, col[2])));
  const __m128 faceB = _mm_sub_ps(
      Abs(vtb),
      _mm_add_ps(_mm_add_ps(_mm_add_ps(vB, _mm_mul_ps(A0, abs[0])), _mm_mul_ps(A1, abs[1])),
                 _mm_mul_ps(A2, abs[2])));
  // Not at most zero (NaN included): apart.
  const __m128 zero = _mm_setzero_ps();
  if ((_mm_movemask_ps(_mm_or_ps(_mm_cmpnle_ps(faceA, zero), _mm_cmpnle_ps(faceB, zero))) & 7) != 0)
    return false;
  // The shallowest face of each box, and the face a patch would be clipped to.
  float fa[4], fb[4];
  _mm_storeu_ps(fa, faceA);
  _mm_storeu_ps(fb, faceB);
  iA = Largest(fa, sA);
  jB = Largest(fb, sB);
  refA = !(sB > kRelFace * sA + kAbsTolerance);
  const float beat = kRelEdge * (refA ? sA : sB) + kAbsTolerance;  // what an edge pair must beat
  // Edges: the axis a_i x b_j, which in a's frame is -R[i2][j] at i1 and R[i1][j] at i2.
  const __m128 nextB = Next(vB), afterB = After(vB);
  float gaps[3][4], lens[3][4];
  int valid = 0, rival = 0;
  auto edges = [&](auto axis) {
    constexpr int i = decltype(axis)::value, i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    const __m128 len2 = _mm_add_ps(_mm_mul_ps(row[i1], row[i1]), _mm_mul_ps(row[i2], row[i2]));
    const __m128 ts[3] = {t0, t1, t2}, as[3] = {A0, A1, A2};
    const __m128 dist = _mm_sub_ps(_mm_mul_ps(ts[i2], row[i1]), _mm_mul_ps(ts[i1], row[i2]));
    const __m128 r =
        _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(as[i1], abs[i2]), _mm_mul_ps(as[i2], abs[i1])),
                              _mm_mul_ps(nextB, After(abs[i]))),
                   _mm_mul_ps(afterB, Next(abs[i])));
    const __m128 gap = _mm_sub_ps(Abs(dist), r);
    // Near parallel edge pairs have no axis of their own: face axes cover them.
    const int counts = _mm_movemask_ps(_mm_cmpnlt_ps(len2, Splat(kParallel))) & 7;
    if (_mm_movemask_ps(_mm_cmpgt_ps(gap, zero)) & counts) return false;
    valid |= counts << (3 * i);
    // A pair whose gap along its normalised axis beats the face (worked out as for the chosen
    // pair below, so no pair that could win is missed).
    rival |=
        _mm_movemask_ps(_mm_cmpgt_ps(_mm_div_ps(gap, _mm_sqrt_ps(len2)), Splat(beat))) & counts;
    _mm_storeu_ps(gaps[i], gap);
    _mm_storeu_ps(lens[i], len2);
    return true;
  };
  if (!edges(std::integral_constant<int, 0>()) || !edges(std::integral_constant<int, 1>()) ||
      !edges(std::integral_constant<int, 2>()))
    return false;
  // Overlapping. Only when some edge pair may beat the face is the shallowest pair picked: gap
  // over its axis's length nearest zero, compared squared so that only the best needs a square
  // root.
  edge = false;
  if (!rival) return true;
  float eGap = -std::numeric_limits<float>::max(), eLen2 = 1;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      if (!(valid >> (3 * i + j) & 1)) continue;
      const float gap = gaps[i][j], len2 = lens[i][j];
      if (gap * gap * eLen2 < eGap * eGap * len2) eGap = gap, eLen2 = len2, ei = i, ej = j;
    }
  sE = eGap / std::sqrt(eLen2);
  edge = sE > beat;
  return true;
}

// A point of the incident face in the reference face's coordinates (x, y) with its depth below
// the reference face (d), which is linear along the face and so clips like the coordinates.
struct alignas(16) Point {
  float x, y, d, unused;  // four lanes, so that a point moves and blends as one
};
inline __m128 Lanes(const Point& p) {
  return _mm_load_ps(&p.x);
}

// Keeps the part of the polygon where coordinate x (or y) times `side` is at most `limit`.
template <bool alongX, int side>
int Clip(const Point* in, int n, Point* out, float limit) {
  int m = 0;
  const Point* a = &in[n - 1];
  float da = side * (alongX ? a->x : a->y) - limit;
  for (int i = 0; i < n; ++i) {
    const Point* b = &in[i];
    float db = side * (alongX ? b->x : b->y) - limit;
    if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
      const float f = da / (da - db);
      const __m128 pa = Lanes(*a);
      _mm_store_ps(&out[m++].x,
                   _mm_add_ps(pa, _mm_mul_ps(_mm_set1_ps(f), _mm_sub_ps(Lanes(*b), pa))));
    }
    if (db <= 0) out[m++] = *b;
    a = b;
    da = db;
  }
  return m;
}

}  // namespace

int BoxBoxContacts(const btVector3& halfA, const btTransform& a, const btVector3& halfB,
                   const btTransform& b, BoxContact out[4]) {
  const btMatrix3x3& ma = a.getBasis();
  const btMatrix3x3& mb = b.getBasis();
  Sat q;
  q.A[0] = halfA.x(), q.A[1] = halfA.y(), q.A[2] = halfA.z();
  q.B[0] = halfB.x(), q.B[1] = halfB.y(), q.B[2] = halfB.z();
  const float* A = q.A;
  const float* B = q.B;
  float(&R)[3][4] = q.R;
  const float* t = q.t;
  // Separation along each candidate axis (negative: overlap); apart on any one, no contact.
  const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
  auto load = [&](const btVector3& v) { return _mm_and_ps(_mm_loadu_ps(&v[0]), xyz); };
  if (!q.Overlap(ma, mb, _mm_sub_ps(load(b.getOrigin()), load(a.getOrigin())), load(halfA),
                 load(halfB)))
    return 0;
  const int iA = q.iA, jB = q.jB, ei = q.ei, ej = q.ej;
  const float* tb = q.tb;
  const bool refA = q.refA;
  if (q.edge) {
    // Two edges cross: one point where they come closest.
    const int i = ei, j = ej, i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    float L[3] = {0, 0, 0};
    L[i1] = -R[i2][j];
    L[i2] = R[i1][j];
    float inv = 1.0f / std::sqrt(L[i1] * L[i1] + L[i2] * L[i2]);
    float sign = (t[i1] * L[i1] + t[i2] * L[i2]) < 0 ? -inv : inv;  // from a towards b
    for (float& l : L) l *= sign;
    // a's edge along a_i on its side facing b; b's edge along b_j on its side facing a.
    float pa[3], pb[3];
    for (int k = 0; k < 3; ++k) pa[k] = k == i ? 0 : (L[k] > 0 ? A[k] : -A[k]);
    for (int k = 0; k < 3; ++k) pb[k] = t[k];
    for (int k = 0; k < 3; ++k) {
      if (k == j) continue;
      float along = R[0][k] * L[0] + R[1][k] * L[1] + R[2][k] * L[2];
      float e = along > 0 ? -B[k] : B[k];
      for (int m = 0; m < 3; ++m) pb[m] += e * R[m][k];
    }
    // Closest points of the two lines, kept on the edges.
    float r[3] = {pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2]};
    float c = R[i][j];
    float rb = r[0] * R[0][j] + r[1] * R[1][j] + r[2] * R[2][j];
    float s = (c * rb - r[i]) / (1.0f - c * c);
    s = std::fmax(-A[i], std::fmin(A[i], s));
    float u = std::fmax(-B[j], std::fmin(B[j], rb + s * c));
    for (int m = 0; m < 3; ++m) pb[m] += u * R[m][j];
    out[0].normalOnB = -(ma * btVector3(L[0], L[1], L[2]));
    out[0].pointOnB = a * btVector3(pb[0], pb[1], pb[2]);
    out[0].distance = q.sE;
    return 1;
  }

  // A face of the reference box (the one whose face axis was chosen) against the face of the
  // other box turned most against it, worked out in the reference box's frame.
  const float* H = refA ? A : B;  // reference half sizes
  const float* h = refA ? B : A;  // incident half sizes
  float u[3][3], c[3];            // incident axes and centre in the reference frame
  if (refA) {
    for (int m = 0; m < 3; ++m) {
      for (int k = 0; k < 3; ++k) u[m][k] = R[k][m];
      c[m] = t[m];
    }
  } else {
    for (int m = 0; m < 3; ++m) {
      for (int k = 0; k < 3; ++k) u[m][k] = R[m][k];
      c[m] = -tb[m];
    }
  }
  const int k = refA ? iA : jB, k1 = (k + 1) % 3, k2 = (k + 2) % 3;
  const float side = c[k] < 0 ? -1.0f : 1.0f;  // the reference face's normal is side * e_k
  int m = 0;
  for (int q = 1; q < 3; ++q)
    if (std::fabs(u[q][k]) > std::fabs(u[m][k])) m = q;
  const int m1 = (m + 1) % 3, m2 = (m + 2) % 3;
  const float faceSide = u[m][k] * side > 0 ? -1.0f : 1.0f;
  // The incident face's corners in the reference face's coordinates.
  Point poly[8], buf[8];
  {
    float fc[3], e1[3], e2[3];
    for (int v = 0; v < 3; ++v) {
      fc[v] = c[v] + faceSide * h[m] * u[m][v];
      e1[v] = h[m1] * u[m1][v];
      e2[v] = h[m2] * u[m2][v];
    }
    const float H0 = H[k];
    auto corner = [&](float s1, float s2) {
      return Point{fc[k1] + s1 * e1[k1] + s2 * e2[k1], fc[k2] + s1 * e1[k2] + s2 * e2[k2],
                   H0 - side * (fc[k] + s1 * e1[k] + s2 * e2[k]), 0};
    };
    poly[0] = corner(1, 1);
    poly[1] = corner(-1, 1);
    poly[2] = corner(-1, -1);
    poly[3] = corner(1, -1);
  }
  // Only the sides the face reaches past need a pass (clipping never widens its bounds).
  float lo[2] = {poly[0].x, poly[0].y}, hi[2] = {poly[0].x, poly[0].y};
  for (int v = 1; v < 4; ++v) {
    lo[0] = std::fmin(lo[0], poly[v].x), hi[0] = std::fmax(hi[0], poly[v].x);
    lo[1] = std::fmin(lo[1], poly[v].y), hi[1] = std::fmax(hi[1], poly[v].y);
  }
  Point* in = poly;
  Point* spare = buf;
  int n = 4;
  auto pass = [&](auto clip, bool needed) {
    if (!needed || n == 0) return;
    n = clip(in, n, spare);
    std::swap(in, spare);
  };
  pass([&](const Point* i, int c, Point* o) { return Clip<true, 1>(i, c, o, H[k1]); },
       hi[0] > H[k1]);
  pass([&](const Point* i, int c, Point* o) { return Clip<true, -1>(i, c, o, H[k1]); },
       lo[0] < -H[k1]);
  pass([&](const Point* i, int c, Point* o) { return Clip<false, 1>(i, c, o, H[k2]); },
       hi[1] > H[k2]);
  pass([&](const Point* i, int c, Point* o) { return Clip<false, -1>(i, c, o, H[k2]); },
       lo[1] < -H[k2]);
  Point* pts = in;
  // The clipped points that reach into the reference box.
  int kept = 0;
  for (int v = 0; v < n; ++v)
    if (pts[v].d >= 0) pts[kept++] = pts[v];
  if (kept == 0) return 0;
  // More than four: the deepest, the one farthest from it, and the two that span the most area
  // on either side of the line between them.
  int pick[4] = {0, 1, 2, 3};
  int count = kept;
  if (kept > 4) {
    int p0 = 0;
    for (int v = 1; v < kept; ++v)
      if (pts[v].d > pts[p0].d) p0 = v;
    int p1 = p0 == 0 ? 1 : 0;
    float far = -1;
    for (int v = 0; v < kept; ++v) {
      float dx = pts[v].x - pts[p0].x, dy = pts[v].y - pts[p0].y;
      if (v != p0 && dx * dx + dy * dy > far) far = dx * dx + dy * dy, p1 = v;
    }
    int p2 = -1, p3 = -1;
    float most = 0, least = 0;
    const float ex = pts[p1].x - pts[p0].x, ey = pts[p1].y - pts[p0].y;
    for (int v = 0; v < kept; ++v) {
      if (v == p0 || v == p1) continue;
      float area = ex * (pts[v].y - pts[p0].y) - ey * (pts[v].x - pts[p0].x);
      if (area > most) most = area, p2 = v;
      if (area < least) least = area, p3 = v;
    }
    count = 0;
    for (int v : {p0, p1, p2, p3})
      if (v >= 0) pick[count++] = v;
  }
  // Back into the world: the reference face's frame is the reference box's with the face's
  // normal along axis k.
  const btTransform& ref = refA ? a : b;
  const btMatrix3x3& basis = ref.getBasis();
  const btVector3 normal = side * basis.getColumn(k);  // out of the reference box
  const btVector3 face = ref.getOrigin() + normal * H[k];
  // Lanes 0-2, each worked as the btVector3 sums would: (face + ax1 x) + ax2 y.
  const __m128 vNormal = load(normal), vFace = load(face);
  const __m128 ax1 = load(basis.getColumn(k1)), ax2 = load(basis.getColumn(k2));
  // b's normal: out of b, so against a's face when a's is the reference.
  const btVector3 normalOnB = refA ? -normal : normal;
  for (int v = 0; v < count; ++v) {
    const Point& pt = pts[pick[v]];
    BoxContact& o = out[v];
    o.distance = -pt.d;
    o.normalOnB = normalOnB;
    __m128 onFace = _mm_add_ps(_mm_add_ps(vFace, _mm_mul_ps(ax1, _mm_set1_ps(pt.x))),
                               _mm_mul_ps(ax2, _mm_set1_ps(pt.y)));
    // b's point: the clipped one below a's face, or (b the reference) moved out onto its face.
    if (refA) onFace = _mm_sub_ps(onFace, _mm_mul_ps(vNormal, _mm_set1_ps(pt.d)));
    _mm_storeu_ps(&o.pointOnB[0], onFace);
  }
  return count;
}
namespace {

// What a pair's points share: the bodies' mixed friction and bounce, worked out once per pair
// by the same callbacks Bullet's contact result calls for every point.
struct Mix {
  float friction, restitution, rolling, spinning;
};

// The place a new point takes in a full manifold, as Bullet chooses it: the deepest point stays,
// and of the others the one whose loss leaves the widest patch goes.
int Widest(const btPersistentManifold& m, const btVector3& localA, float depth) {
  int deepest = -1;
  float most = depth;
  for (int i = 0; i < 4; ++i)
    if (m.getContactPoint(i).getDistance() < most)
      deepest = i, most = m.getContactPoint(i).getDistance();
  const btVector3& p0 = m.getContactPoint(0).m_localPointA;
  const btVector3& p1 = m.getContactPoint(1).m_localPointA;
  const btVector3& p2 = m.getContactPoint(2).m_localPointA;
  const btVector3& p3 = m.getContactPoint(3).m_localPointA;
  float r[4] = {0, 0, 0, 0};
  if (deepest != 0) r[0] = (localA - p1).cross(p3 - p2).length2();
  if (deepest != 1) r[1] = (localA - p0).cross(p3 - p2).length2();
  if (deepest != 2) r[2] = (localA - p0).cross(p3 - p1).length2();
  if (deepest != 3) r[3] = (localA - p0).cross(p2 - p1).length2();
  return btVector4(r[0], r[1], r[2], r[3]).closestAxis4();
}

// A pair's own manifold brought up to date with this step's points the way Bullet's contact
// result and refresh do it, in one pass and writing each point in place: a new point takes over
// the kept point nearest it (within the breaking distance) with its impulse and age, else a free
// place, else the place Widest gives; then the points kept from before follow the boxes and go
// once they have drifted apart. A new point stays where this step's test put it.
void Keep(btPersistentManifold& m, const btTransform& ta, const btTransform& tb,
          const BoxContact* in, int n, const Mix& mix) {
  const float reach = m.getContactBreakingThreshold();
  bool fresh[4] = {false, false, false, false};
  // Four lanes at a time, each adding its terms as Bullet's transforms do; the fourth kept zero.
  const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
  auto load = [&](const btVector3& v) { return _mm_and_ps(_mm_loadu_ps(&v[0]), xyz); };
  const __m128 oa = load(ta.getOrigin()), ob = load(tb.getOrigin());
  const btMatrix3x3 &ba = ta.getBasis(), &bb = tb.getBasis();
  const __m128 a0 = load(ba[0]), a1 = load(ba[1]), a2 = load(ba[2]);
  const __m128 b0 = load(bb[0]), b1 = load(bb[1]), b2 = load(bb[2]);
  // A world point in a frame: the transposed basis times the offset from the origin.
  auto local = [](__m128 p, __m128 o, __m128 r0, __m128 r1, __m128 r2) {
    const __m128 v = _mm_sub_ps(p, o);
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0)), r0),
                                 _mm_mul_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)), r1)),
                      _mm_mul_ps(_mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2)), r2));
  };
  for (int c = 0; c < n; ++c) {
    const BoxContact& k = in[c];
    if (k.distance > reach) continue;
    const __m128 onB = load(k.pointOnB), normal = load(k.normalOnB);
    const __m128 onA = _mm_add_ps(onB, _mm_mul_ps(normal, _mm_set1_ps(k.distance)));
    const __m128 localA = local(onA, oa, a0, a1, a2);
    const __m128 localB = local(onB, ob, b0, b1, b2);
    int at = -1;
    float nearest = reach * reach;
    const int count = m.getNumContacts();
    for (int i = 0; i < count; ++i) {
      const __m128 d = _mm_sub_ps(_mm_loadu_ps(&m.getContactPoint(i).m_localPointA[0]), localA);
      const __m128 d2 = _mm_mul_ps(d, d);
      const float len2 =
          _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(d2, _mm_shuffle_ps(d2, d2, _MM_SHUFFLE(1, 1, 1, 1))),
                                   _mm_shuffle_ps(d2, d2, _MM_SHUFFLE(2, 2, 2, 2))));
      if (len2 < nearest) nearest = len2, at = i;
    }
    bool kept = at >= 0;
    if (!kept) {
      if (count == MANIFOLD_CACHE_SIZE) {
        btVector3 place;
        _mm_storeu_ps(&place[0], localA);
        at = Widest(m, place, k.distance);
        m.clearUserCache(m.getContactPoint(at));
      } else {
        at = count;
        m.setNumContacts(count + 1);
      }
    }
    btManifoldPoint& p = m.getContactPoint(at);
    _mm_storeu_ps(&p.m_localPointA[0], localA);
    _mm_storeu_ps(&p.m_localPointB[0], localB);
    _mm_storeu_ps(&p.m_positionWorldOnB[0], onB);
    _mm_storeu_ps(&p.m_positionWorldOnA[0], onA);
    _mm_storeu_ps(&p.m_normalWorldOnB[0], normal);
    p.m_distance1 = k.distance;
    p.m_combinedFriction = mix.friction;
    p.m_combinedRollingFriction = mix.rolling;
    p.m_combinedSpinningFriction = mix.spinning;
    p.m_combinedRestitution = mix.restitution;
    p.m_partId0 = p.m_partId1 = p.m_index0 = p.m_index1 = -1;
    p.m_contactPointFlags = 0;
    p.m_contactMotion1 = p.m_contactMotion2 = 0;
    p.m_contactCFM = p.m_contactERP = p.m_frictionCFM = 0;
    if (!kept) {
      p.m_userPersistentData = nullptr;
      p.m_appliedImpulse = p.m_prevRHS = 0;
      p.m_appliedImpulseLateral1 = p.m_appliedImpulseLateral2 = 0;
      p.m_lifeTime = 0;
      p.m_lateralFrictionDir1.setZero();
      p.m_lateralFrictionDir2.setZero();
    }
    fresh[at] = true;
  }
  // The refresh: every point one step older, the kept ones placed where the boxes now hold
  // them and dropped once apart along the normal or slid apart across it.
  const float reach2 = reach * reach;
  for (int i = m.getNumContacts() - 1; i >= 0; --i) {
    btManifoldPoint& p = m.getContactPoint(i);
    ++p.m_lifeTime;
    if (fresh[i]) continue;
    p.m_positionWorldOnA = ta(p.m_localPointA);
    p.m_positionWorldOnB = tb(p.m_localPointB);
    p.m_distance1 = (p.m_positionWorldOnA - p.m_positionWorldOnB).dot(p.m_normalWorldOnB);
  }
  for (int i = m.getNumContacts() - 1; i >= 0; --i) {
    if (fresh[i]) continue;
    const btManifoldPoint& p = m.getContactPoint(i);
    bool gone = p.m_distance1 > reach;
    if (!gone) {
      const btVector3 across =
          p.m_positionWorldOnB - (p.m_positionWorldOnA - p.m_normalWorldOnB * p.m_distance1);
      gone = across.dot(across) > reach2;
    }
    if (gone) m.removeContactPoint(i);
  }
}

// A box's half sizes with its margin, as getHalfExtentsWithMargin gives them, without its three
// virtual calls.
btVector3 HalfSize(const btBoxShape& box) {
  const btScalar m = box.getMarginNV();
  return box.getHalfExtentsWithoutMargin() + btVector3(m, m, m);
}

// Bullet's per-point hooks, which the in-place update above does not call: with any of them set
// (or a body asking for its own contact handling) the points go through Bullet's contact result.
bool PlainPair(const btCollisionObject* a, const btCollisionObject* b) {
  constexpr int kOwnHandling = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK |
                               btCollisionObject::CF_HAS_CONTACT_STIFFNESS_DAMPING |
                               btCollisionObject::CF_HAS_FRICTION_ANCHOR;
  return !gContactAddedCallback && !gContactStartedCallback && !gContactProcessedCallback &&
         !gContactEndedCallback && !gContactDestroyedCallback &&
         !((a->getCollisionFlags() | b->getCollisionFlags()) & kOwnHandling);
}

// The algorithm a pair of boxes keeps while the broad phase holds them: its own manifold, or
// the one of a compound it is a child pair of.
class BoxBoxAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  BoxBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                  const btCollisionObjectWrapper* b)
      : btActivatingCollisionAlgorithm(ci, a, b), manifold_(ci.m_manifold) {
    if (!manifold_ &&
        m_dispatcher->needsCollision(a->getCollisionObject(), b->getCollisionObject())) {
      manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
      own_ = true;
    }
  }
  ~BoxBoxAlgorithm() override {
    if (own_ && manifold_) m_dispatcher->releaseManifold(manifold_);
  }

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo&, btManifoldResult* result) override {
    if (!manifold_) return;
    // With a thousand cars the manifold is far out of the cache: its lines are asked for before
    // the test, so that they arrive while it works.
    const char* bytes = reinterpret_cast<const char*>(manifold_);
    for (size_t at = 0; at < sizeof(btPersistentManifold); at += 64) __builtin_prefetch(bytes + at);
    result->setPersistentManifold(manifold_);
    auto* boxA = static_cast<const btBoxShape*>(a->getCollisionShape());
    auto* boxB = static_cast<const btBoxShape*>(b->getCollisionShape());
    BoxContact contacts[4];
    int n = BoxBoxContacts(HalfSize(*boxA), a->getWorldTransform(), HalfSize(*boxB),
                           b->getWorldTransform(), contacts);
    if (n == 0 && manifold_->getNumContacts() == 0) return;
    const btCollisionObject* oa = a->getCollisionObject();
    const btCollisionObject* ob = b->getCollisionObject();
    // Two whole objects in the manifold's own order (no compound's children, which need their
    // part numbers): their points are written in place.
    if (own_ && manifold_->getBody0() == oa && oa->getCollisionShape() == boxA &&
        ob->getCollisionShape() == boxB && PlainPair(oa, ob)) {
      Mix mix{};
      if (n > 0)
        mix = {gCalculateCombinedFrictionCallback(oa, ob),
               gCalculateCombinedRestitutionCallback(oa, ob),
               gCalculateCombinedRollingFrictionCallback(oa, ob),
               gCalculateCombinedSpinningFrictionCallback(oa, ob)};
      Keep(*manifold_, oa->getWorldTransform(), ob->getWorldTransform(), contacts, n, mix);
      return;
    }
    for (int i = 0; i < n; ++i)
      result->addContactPoint(contacts[i].normalOnB, contacts[i].pointOnB, contacts[i].distance);
    // Points kept from earlier steps follow the boxes, and go once they have drifted apart.
    if (own_ && manifold_->getNumContacts() > 0) result->refreshContactPoints();
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    return 1;
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (manifold_ && own_) manifolds.push_back(manifold_);
  }

 private:
  btPersistentManifold* manifold_;
  bool own_ = false;
};

}  // namespace

btCollisionAlgorithm* BoxBoxCreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
    const btCollisionObjectWrapper* b) {
  void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(BoxBoxAlgorithm));
  return new (memory) BoxBoxAlgorithm(ci, a, b);
}

}  // namespace engine
