#include "platform/render_model.h"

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
  MeshRef Done() {
    Vec3 lo{1e30f}, hi{-1e30f};
    for (const auto& v : mesh_->vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
    }
    mesh_->boundsMin = lo;
    mesh_->boundsMax = hi;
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

MeshRef Cylinder() {
  MeshBuilder b("Cylinder");
  constexpr int kSides = 20;
  for (int i = 0; i < kSides; ++i) {
    float a0 = glm::two_pi<float>() * i / kSides, a1 = glm::two_pi<float>() * (i + 1) / kSides;
    Vec3 p0{h * std::cos(a0), 0, h * std::sin(a0)}, p1{h * std::cos(a1), 0, h * std::sin(a1)};
    Vec3 n0 = glm::normalize(p0), n1 = glm::normalize(p1);
    float u0 = float(i) / kSides, u1 = float(i + 1) / kSides;
    uint32_t a = b.Vertex(p0 + Vec3{0, -h, 0}, n0, {u0, 0});
    uint32_t c = b.Vertex(p1 + Vec3{0, -h, 0}, n1, {u1, 0});
    uint32_t d = b.Vertex(p1 + Vec3{0, h, 0}, n1, {u1, 1});
    uint32_t e = b.Vertex(p0 + Vec3{0, h, 0}, n0, {u0, 1});
    b.Triangle(a, d, c);
    b.Triangle(a, e, d);
    // Caps: uv spans the disc so a texture (spokes) shows on the wheel's face.
    Vec2 uv0{0.5f + std::cos(a0) * 0.5f, 0.5f + std::sin(a0) * 0.5f};
    Vec2 uv1{0.5f + std::cos(a1) * 0.5f, 0.5f + std::sin(a1) * 0.5f};
    uint32_t t0 = b.Vertex({0, h, 0}, {0, 1, 0}, {0.5f, 0.5f});
    uint32_t t1 = b.Vertex(p0 + Vec3{0, h, 0}, {0, 1, 0}, uv0);
    uint32_t t2 = b.Vertex(p1 + Vec3{0, h, 0}, {0, 1, 0}, uv1);
    b.Triangle(t0, t2, t1);
    uint32_t b0 = b.Vertex({0, -h, 0}, {0, -1, 0}, {0.5f, 0.5f});
    uint32_t b1 = b.Vertex(p0 + Vec3{0, -h, 0}, {0, -1, 0}, uv0);
    uint32_t b2 = b.Vertex(p1 + Vec3{0, -h, 0}, {0, -1, 0}, uv1);
    b.Triangle(b0, b1, b2);
  }
  return b.Done();
}

MeshRef Sphere() {
  MeshBuilder b("Sphere");
  constexpr int kRings = 12, kSegments = 20;
  for (int r = 0; r <= kRings; ++r) {
    float v = float(r) / kRings, phi = v * glm::pi<float>();
    for (int s = 0; s <= kSegments; ++s) {
      float u = float(s) / kSegments, theta = u * glm::two_pi<float>();
      Vec3 n{std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta)};
      b.Vertex(n * h, n, {u, v});
    }
  }
  for (int r = 0; r < kRings; ++r) {
    for (int s = 0; s < kSegments; ++s) {
      uint32_t a = r * (kSegments + 1) + s, c = a + kSegments + 1;
      b.Triangle(a, a + 1, c);
      b.Triangle(a + 1, c + 1, c);
    }
  }
  return b.Done();
}

}  // namespace

MeshRef PrimitiveMesh(PrimitiveShape shape) {
  // Built on first use and kept for the process: meshes are immutable, so sharing is safe.
  static const std::array<MeshRef, 5> meshes = {Box(), Wedge(), Cylinder(), Sphere(), Plane()};
  return meshes[static_cast<size_t>(shape)];
}

}  // namespace engine
