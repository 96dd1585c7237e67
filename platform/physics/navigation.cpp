/*
 * Turns a level's triangles into a walkable mesh and answers nearest-point and path queries on it.
 * Triangles gathered in NavGeometry go to NavigationMesh::For, which hashes them and returns a
 * cached mesh or has Build run the Recast stages and hand the result to Detour. Nearest and Path
 * then query that mesh, lowering the heights they return by one cell. Callers with equal geometry
 * share one mesh, including its query object and the goal Path remembers, and neither these nor
 * the cache are locked, so calls must not overlap.
 */
#include "platform/physics/navigation.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <type_traits>

#include "platform/log.h"

namespace engine {

namespace {

// A level is one Recast tile; cells grow with the level so a big one builds in a moment.
constexpr float kMinCellSize = 0.25f;
constexpr double kMaxCells = 300000;
constexpr float kCellHeight = 0.1f;
// Path keeps both results in stack arrays of these sizes. A longer route is cut at its far end,
// not refused, so it still begins at the walker.
constexpr int kMaxPathPolys = 256;
constexpr int kMaxCorners = 64;

// Counts builds started, including those that fail; a mesh taken from the cache adds nothing.
long& BuildCount() {
  static long n = 0;
  return n;
}

// Meshes already built in this process, by the hash of their geometry: a level loaded again
// (a retry, the next visit) takes its mesh from here. A game has a handful of levels; the
// bound only matters to programs that make up levels by the thousand.
constexpr size_t kCachedMeshes = 32;
std::map<uint64_t, std::shared_ptr<const NavigationMesh>>& Cache() {
  static std::map<uint64_t, std::shared_ptr<const NavigationMesh>> cache;
  return cache;
}

// Owns the intermediate results of one build, so that each early return in Build frees them. They
// can go once Build ends, because dtCreateNavMeshData copies what it needs into its own buffer.
// The false turns off Recast's logging and timers.
struct Recast {
  rcContext ctx{false};
  rcHeightfield* hf = rcAllocHeightfield();
  rcCompactHeightfield* chf = rcAllocCompactHeightfield();
  rcContourSet* cset = rcAllocContourSet();
  rcPolyMesh* pmesh = rcAllocPolyMesh();
  rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
  ~Recast() {
    rcFreeHeightField(hf);
    rcFreeCompactHeightfield(chf);
    rcFreeContourSet(cset);
    rcFreePolyMesh(pmesh);
    rcFreePolyMeshDetail(dmesh);
  }
};

}  // namespace

// Appends three new vertices per triangle, shared with no neighbour, so triangle i uses vertices
// 3i to 3i + 2 and walkable[i] is its flag. A triangle with a NaN or infinite coordinate is
// dropped whole, before it can spoil the bounds taken in Build.
void NavGeometry::AddTriangle(Vec3 a, Vec3 b, Vec3 c, bool ground) {
  for (Vec3 v : {a, b, c})
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return;
  if (glm::length(glm::cross(b - a, c - a)) < 1e-8f) return;  // no area: nothing to stand on
  int base = static_cast<int>(vertices.size() / 3);
  for (Vec3 v : {a, b, c}) vertices.insert(vertices.end(), {v.x, v.y, v.z});
  triangles.insert(triangles.end(), {base, base + 1, base + 2});
  walkable.push_back(ground ? 1 : 0);
}

// Folds in every byte by xor and multiply. The indices are left out because AddTriangle numbers
// them in sequence, so they follow from the vertex count. The order of triangles matters: the same
// level added in another order gets another key and its own mesh.
uint64_t NavGeometry::Hash() const {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, size_t n) {
    auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  mix(vertices.data(), vertices.size() * sizeof(float));
  mix(walkable.data(), walkable.size());
  return h;
}

// Up to 18750 square units (300000 × 0.25²) the cell stays at 0.25; a 600 by 600 level needs about
// 1.1. Rounding the cell count down can only enlarge the cell: a radius of 0.9 at 0.25 would give
// 3 cells of 0.3. When the radius is smaller than a cell, the size is kept as it is.
float NavigationMesh::CellSize(float width, float depth) {
  float cs = std::max(kMinCellSize, std::sqrt(width * depth / static_cast<float>(kMaxCells)));
  // A whole number of cells in the agent's radius, so the ground's edges, pushed out by the
  // radius, come back exactly where they were drawn once Recast erodes them.
  float cells = std::floor(kAgentRadius / cs);
  return cells >= 1 ? kAgentRadius / cells : cs;
}

long NavigationMesh::builds() {
  return BuildCount();
}

NavigationMesh::NavigationMesh() = default;

// The query works on the mesh, so it is freed first.
NavigationMesh::~NavigationMesh() {
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
}

// Returns null when there is no ground or the build fails. A failure is not cached, so asking
// again with the same geometry builds again.
std::shared_ptr<const NavigationMesh> NavigationMesh::For(const NavGeometry& geometry) {
  bool anyGround =
      std::find(geometry.walkable.begin(), geometry.walkable.end(), 1) != geometry.walkable.end();
  if (!anyGround) {
    Debug::LogError("Navigation: the level has no walkable ground; there is no navigation mesh");
    return nullptr;
  }
  uint64_t key = geometry.Hash();
  auto& cache = Cache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  auto mesh = std::make_shared<NavigationMesh>();
  ++BuildCount();
  if (!mesh->Build(geometry)) {
    Debug::LogError("Navigation: no walkable area is left in the level's ground");
    return nullptr;
  }
  // Drops the whole cache at the bound instead of picking a victim. Meshes still held elsewhere
  // live on through their shared pointers.
  if (cache.size() >= kCachedMeshes) cache.clear();
  cache[key] = mesh;
  return mesh;
}

// Runs once on a fresh object, since mesh_ and query_ are overwritten without being freed. On
// failure the destructor releases whatever was already made.
bool NavigationMesh::Build(const NavGeometry& g) {
  const float* verts = g.vertices.data();
  const int nv = static_cast<int>(g.vertices.size() / 3);
  const int nt = static_cast<int>(g.triangles.size() / 3);
  rcConfig cfg{};
  rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
  double w = cfg.bmax[0] - cfg.bmin[0], d = cfg.bmax[2] - cfg.bmin[2];
  cfg.cs = CellSize(static_cast<float>(w), static_cast<float>(d));
  cfg.ch = cellHeight_ = kCellHeight;
  cfg.bmax[1] += kAgentHeight;
  cfg.walkableSlopeAngle = 45;
  // Limits become whole cells, rounded to the strict side: height and radius up, climb down. With
  // 0.1 cells, a height of 1.75 would need 18 cells of headroom and a climb of 0.35 would allow 3.
  cfg.walkableHeight = static_cast<int>(std::ceil(kAgentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(kAgentClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(kAgentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(40 / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  cfg.minRegionArea = 8;
  cfg.mergeRegionArea = 20;
  // Six is the most Detour accepts per polygon in its standard build.
  cfg.maxVertsPerPoly = 6;
  cfg.detailSampleDist = cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch;
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

  Recast r;
  std::vector<unsigned char> areas(nt);
  // Triangles that are not ground are rasterized too, so that they block the space they fill.
  for (int i = 0; i < nt; ++i) areas[i] = g.walkable[i] ? RC_WALKABLE_AREA : RC_NULL_AREA;
  if (!rcCreateHeightfield(&r.ctx, *r.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs,
                           cfg.ch) ||
      !rcRasterizeTriangles(&r.ctx, verts, nv, g.triangles.data(), areas.data(), nt, *r.hf,
                            cfg.walkableClimb))
    return false;
  // This filter can make spans walkable again, so it comes before the other two; run later, it
  // would undo the ledge filter's work.
  rcFilterLowHangingWalkableObstacles(&r.ctx, cfg.walkableClimb, *r.hf);
  rcFilterLedgeSpans(&r.ctx, cfg.walkableHeight, cfg.walkableClimb, *r.hf);
  rcFilterWalkableLowHeightSpans(&r.ctx, cfg.walkableHeight, *r.hf);
  if (!rcBuildCompactHeightfield(&r.ctx, cfg.walkableHeight, cfg.walkableClimb, *r.hf, *r.chf) ||
      !rcErodeWalkableArea(&r.ctx, cfg.walkableRadius, *r.chf) ||
      !rcBuildDistanceField(&r.ctx, *r.chf) ||
      !rcBuildRegions(&r.ctx, *r.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea) ||
      !rcBuildContours(&r.ctx, *r.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *r.cset) ||
      !rcBuildPolyMesh(&r.ctx, *r.cset, cfg.maxVertsPerPoly, *r.pmesh) ||
      !rcBuildPolyMeshDetail(&r.ctx, *r.pmesh, *r.chf, cfg.detailSampleDist,
                             cfg.detailSampleMaxError, *r.dmesh))
    return false;
  // Erosion can eat all the ground, for instance a strip narrower than twice the agent's radius.
  if (r.pmesh->npolys == 0) return false;
  // Detour's default filter passes only polygons with at least one flag set; left at 0, no query
  // would find them.
  for (int i = 0; i < r.pmesh->npolys; ++i) r.pmesh->flags[i] = 1;

  dtNavMeshCreateParams params;
  // Zero leaves out off-mesh links and puts the single tile at 0, 0.
  std::memset(&params, 0, sizeof(params));
  params.verts = r.pmesh->verts;
  params.vertCount = r.pmesh->nverts;
  params.polys = r.pmesh->polys;
  params.polyAreas = r.pmesh->areas;
  params.polyFlags = r.pmesh->flags;
  params.polyCount = r.pmesh->npolys;
  params.nvp = r.pmesh->nvp;
  params.detailMeshes = r.dmesh->meshes;
  params.detailVerts = r.dmesh->verts;
  params.detailVertsCount = r.dmesh->nverts;
  params.detailTris = r.dmesh->tris;
  params.detailTriCount = r.dmesh->ntris;
  params.walkableHeight = kAgentHeight;
  params.walkableRadius = kAgentRadius;
  params.walkableClimb = kAgentClimb;
  rcVcopy(params.bmin, r.pmesh->bmin);
  rcVcopy(params.bmax, r.pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return false;
  mesh_ = dtAllocNavMesh();
  // With DT_TILE_FREE_DATA the mesh owns the buffer once init succeeds; until then it must be
  // freed here.
  if (!mesh_ || dtStatusFailed(mesh_->init(data, size, DT_TILE_FREE_DATA))) {
    dtFree(data);
    return false;
  }
  query_ = dtAllocNavMeshQuery();
  // 2048 caps the nodes of one search. A search that runs out still yields a route to the closest
  // polygon it reached.
  return query_ && !dtStatusFailed(query_->init(mesh_, 2048));
}

std::optional<Vec3> NavigationMesh::Nearest(Vec3 source, float maxDistance) const {
  // Written as a negation so that a NaN distance is refused too. An infinite one passes and is
  // clamped below.
  if (!query_ || !std::isfinite(source.x) || !std::isfinite(source.y) || !std::isfinite(source.z) ||
      !(maxDistance >= 0))
    return std::nullopt;
  float reach = std::min(maxDistance, 1e6f);
  const float centre[3] = {source.x, source.y, source.z};
  const float half[3] = {reach, reach, reach};
  dtQueryFilter filter;
  dtPolyRef ref = 0;
  float at[3];
  if (dtStatusFailed(query_->findNearestPoly(centre, half, &filter, &ref, at)) || !ref)
    return std::nullopt;
  // Recast puts the surface at the top of its cell, a cell height above the ground.
  Vec3 p{at[0], at[1] - cellHeight_, at[2]};
  // The search covers a box, whose corners lie further off than its sides: with a reach of 2, up
  // to about 3.46. This check trims it to a sphere.
  if (glm::length(p - source) > maxDistance) return std::nullopt;
  return p;
}

// The first corner is the start moved onto the mesh. True does not promise arrival: if the goal
// can't be reached, the corners lead to the nearest polygon that can. startPolygon is read as a
// hint and written back once a start is found, even if the rest fails; 0 means none.
bool NavigationMesh::Path(Vec3 from, Vec3 to, std::vector<Vec3>& corners,
                          unsigned int* startPolygon) const {
  corners.clear();
  auto finite = [](Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  };
  if (!query_ || !finite(from) || !finite(to)) return false;
  static const dtQueryFilter filter;  // the default costs, set up once
  const float half[3] = {4, 4, 4};
  float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
  float sa[3], sb[3];
  dtPolyRef ra = 0, rb = 0;
  // A walker still over the polygon it set out from last time starts there again: the nearest
  // polygon to a point above one is that one, unless another layer of the mesh is nearer.
  if (startPolygon && *startPolygon && query_->isValidPolyRef(*startPolygon, &filter)) {
    bool over = false;
    // The height check keeps a walker who is now on a bridge above or a floor below from holding
    // on to the old polygon.
    if (dtStatusSucceed(query_->closestPointOnPoly(*startPolygon, a, sa, &over)) && over &&
        std::fabs(sa[1] - a[1]) <= kAgentHeight)
      ra = *startPolygon;
  }
  if (!ra && (dtStatusFailed(query_->findNearestPoly(a, half, &filter, &ra, sa)) || !ra)) {
    if (startPolygon) *startPolygon = 0;
    return false;
  }
  if (startPolygon) *startPolygon = ra;
  // Every driver after one target asks for the same end within a step: its nearest polygon is
  // looked up once.
  static_assert(std::is_same_v<dtPolyRef, decltype(goal_.ref)>);
  // The match is exact, and one goal is kept per mesh, so callers alternating between two targets
  // look up each time. A miss is remembered as ref 0, which makes repeats for the same point fail
  // without a search.
  if (!(to == goal_.at)) {
    goal_.at = to;
    goal_.ref = 0;
    if (dtStatusFailed(query_->findNearestPoly(b, half, &filter, &goal_.ref, goal_.point)))
      goal_.ref = 0;
  }
  rb = goal_.ref;
  if (!rb) return false;
  std::copy(goal_.point, goal_.point + 3, sb);
  dtPolyRef polys[kMaxPathPolys];
  int n = 0;
  if (dtStatusFailed(query_->findPath(ra, rb, sa, sb, &filter, polys, &n, kMaxPathPolys)) || !n)
    return false;
  float straight[kMaxCorners * 3];
  int count = 0;
  if (dtStatusFailed(query_->findStraightPath(sa, sb, polys, n, straight, nullptr, nullptr, &count,
                                              kMaxCorners)))
    return false;
  for (int i = 0; i < count; ++i)
    corners.push_back({straight[i * 3], straight[i * 3 + 1] - cellHeight_, straight[i * 3 + 2]});
  return !corners.empty();
}

}  // namespace engine
