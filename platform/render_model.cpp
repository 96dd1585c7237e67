#include "platform/render_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/constants.hpp>

namespace engine {

namespace {

class MeshBuilder {
 public:
  explicit MeshBuilder(std::string name) { mesh_->name = std::move(name); }

  uint32_t Vertex(Vec3 p, Vec3 n, Vec2 uv) {
    mesh_->vertices.push_back({p, n, uv});
    return static_cast<uint32_t>(mesh_->vertices.size() - 1);
  }
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    mesh_->indices.insert(mesh_->indices.end(), {a, b, c});
  }
  // A flat quad with corners counter-clockwise seen from the side its normal faces.
  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    Vec3 n = glm::normalize(glm::cross(b - a, d - a));
    uint32_t i = Vertex(a, n, {0, 0});
    Vertex(b, n, {1, 0});
    Vertex(c, n, {1, 1});
    Vertex(d, n, {0, 1});
    Triangle(i, i + 1, i + 2);
    Triangle(i, i + 2, i + 3);
  }
  void Tri(Vec3 a, Vec3 b, Vec3 c) {
    Vec3 n = glm::normalize(glm::cross(b - a, c - a));
    Triangle(Vertex(a, n, {0, 0}), Vertex(b, n, {1, 0}), Vertex(c, n, {0.5f, 1}));
  }
  // coarser stands in for the mesh where it is drawn fewer than below pixels across.
  MeshRef Done(MeshRef coarser = nullptr, float below = 0) {
    mesh_->coarser = std::move(coarser);
    mesh_->coarserBelowPixels = mesh_->coarser ? below : 0;
    Vec3 lo{1e30f}, hi{-1e30f};
    for (const auto& v : mesh_->vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
    }
    mesh_->boundsMin = lo;
    mesh_->boundsMax = hi;
    float r2 = 0;
    for (const auto& v : mesh_->vertices) {
      Vec3 d = v.position - (lo + hi) * 0.5f;
      r2 = std::max(r2, glm::dot(d, d));
    }
    mesh_->boundsRadius = std::sqrt(r2);
    return mesh_;
  }

 private:
  std::shared_ptr<Mesh> mesh_ = std::make_shared<Mesh>();
};

constexpr float h = 0.5f;

MeshRef Box() {
  MeshBuilder b("Box");
  b.Quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});      // front (+z)
  b.Quad({h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h});  // back
  b.Quad({h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h});      // right
  b.Quad({-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h});  // left
  b.Quad({-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h});      // top
  b.Quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});  // bottom
  return b.Done();
}

MeshRef Wedge() {
  // Low edge at -z, high edge at +z: drive up it along +z.
  MeshBuilder b("Wedge");
  b.Quad({-h, -h, -h}, {-h, h, h}, {h, h, h}, {h, -h, -h});    // slope
  b.Quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});      // high end, facing +z
  b.Quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});  // bottom
  b.Tri({h, -h, -h}, {h, h, h}, {h, -h, h});                   // right side
  b.Tri({-h, -h, -h}, {-h, -h, h}, {-h, h, h});                // left side
  return b.Done();
}

MeshRef Plane() {
  MeshBuilder b("Plane");
  b.Quad({-h, 0, h}, {h, 0, h}, {h, 0, -h}, {-h, 0, -h});
  return b.Done();
}

MeshRef Cylinder(int sides, MeshRef coarser = nullptr, float below = 0) {
  // Neighbouring triangles share their vertices (the seam and the cap rims apart, whose normals
  // or uvs differ): the wheels of a hundred cars are a lot of vertices to transform.
  MeshBuilder b("Cylinder");
  for (int i = 0; i <= sides; ++i) {
    float a = glm::two_pi<float>() * i / sides, u = float(i) / sides;
    Vec3 n{std::cos(a), 0, std::sin(a)};
    b.Vertex(n * h + Vec3{0, -h, 0}, n, {u, 0});
    b.Vertex(n * h + Vec3{0, h, 0}, n, {u, 1});
  }
  for (uint32_t i = 0; i < uint32_t(sides); ++i) {
    uint32_t a = 2 * i, e = a + 1, c = a + 2, d = a + 3;
    b.Triangle(a, d, c);
    b.Triangle(a, e, d);
  }
  // Caps: uv spans the disc so a texture (spokes) shows on the wheel's face.
  for (float y : {h, -h}) {
    uint32_t centre = b.Vertex({0, y, 0}, {0, y > 0 ? 1.0f : -1.0f, 0}, {0.5f, 0.5f});
    for (int i = 0; i < sides; ++i) {
      float a = glm::two_pi<float>() * i / sides;
      b.Vertex({h * std::cos(a), y, h * std::sin(a)}, {0, y > 0 ? 1.0f : -1.0f, 0},
               {0.5f + std::cos(a) * 0.5f, 0.5f + std::sin(a) * 0.5f});
    }
    for (uint32_t i = 0; i < uint32_t(sides); ++i) {
      uint32_t p0 = centre + 1 + i, p1 = centre + 1 + (i + 1) % sides;
      if (y > 0)
        b.Triangle(centre, p1, p0);
      else
        b.Triangle(centre, p0, p1);
    }
  }
  return b.Done(std::move(coarser), below);
}

MeshRef Sphere(int rings, int segments, MeshRef coarser = nullptr, float below = 0) {
  MeshBuilder b("Sphere");
  for (int r = 0; r <= rings; ++r) {
    float v = float(r) / rings, phi = v * glm::pi<float>();
    for (int s = 0; s <= segments; ++s) {
      float u = float(s) / segments, theta = u * glm::two_pi<float>();
      Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      b.Vertex(n * h, n, {u, v});
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      uint32_t a = r * (segments + 1) + s, c = a + segments + 1;
      b.Triangle(a, a + 1, c);
      b.Triangle(a + 1, c + 1, c);
    }
  }
  return b.Done(std::move(coarser), below);
}

}  // namespace

MeshRef PrimitiveMesh(PrimitiveShape shape) {
  // Built on first use and kept for the process: meshes are immutable, so sharing is safe.
  // Round shapes come with coarser stand-ins for where they are drawn small (far wheels, shots,
  // the shadow map): each level's outline stays within about a pixel of the round one.
  static const std::array<MeshRef, 5> meshes = {
      Box(), Wedge(), Cylinder(20, Cylinder(10, Cylinder(6), 16), 48),
      Sphere(12, 20, Sphere(6, 10, Sphere(4, 6), 12), 32), Plane()};
  return meshes[static_cast<size_t>(shape)];
}

}  // namespace engine
