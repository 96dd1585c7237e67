#pragma once
// The navigation mesh of a level, built by Recast from its static geometry and searched with
// Detour. Internal to the engine; game code uses NavMesh in platform/physics.h.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/math.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace engine {

// Triangles in world space: walkable ground and the solid things standing on it.
struct NavGeometry {
  std::vector<float> vertices;  // x, y, z per vertex
  std::vector<int> triangles;
  std::vector<unsigned char> walkable;  // per triangle: 1 = ground to drive on, 0 = obstacle
  void AddTriangle(Vec3 a, Vec3 b, Vec3 c, bool ground);
  uint64_t Hash() const;
};

class NavigationMesh {
 public:
  // The agent the mesh is built for: a car.
  static constexpr float kAgentRadius = 1.0f;
  static constexpr float kAgentHeight = 2.0f;
  static constexpr float kAgentClimb = 0.5f;

  // Builds the mesh, or takes it from the meshes already built for the same geometry in this
  // process. Null (with one error line) when there is nothing walkable.
  static std::shared_ptr<const NavigationMesh> For(const NavGeometry& geometry);
  static long builds();
  // Recast's cell size for a level of this extent.
  static float CellSize(float width, float depth);

  NavigationMesh();
  ~NavigationMesh();
  NavigationMesh(const NavigationMesh&) = delete;
  NavigationMesh& operator=(const NavigationMesh&) = delete;

  std::optional<Vec3> Nearest(Vec3 source, float maxDistance) const;
  // Corners of the shortest path, start and end included; false when there is none. With
  // `startPolygon`, the polygon the last path from near here set out from (0: none) is taken
  // again while `from` is still over it, and the one this path sets out from is kept there.
  bool Path(Vec3 from, Vec3 to, std::vector<Vec3>& corners,
            unsigned int* startPolygon = nullptr) const;

 private:
  bool Build(const NavGeometry& g);
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  float cellHeight_ = 0.1f;
  // The end of the last path asked for and its nearest polygon (none: 0).
  struct End {
    Vec3 at{std::nanf("")};
    unsigned int ref = 0;  // Detour's polygon reference
    float point[3] = {};
  };
  mutable End goal_;
};

}  // namespace engine
