/*
 * Draws the textures in code and turns them, with colours and primitive meshes, into materials and
 * renderers for scene objects. Each Make function hands Draw a rule that gives a colour for one
 * texel; Texture keeps the results and Textured puts them into a material. Part creates a child
 * object and passes it to Dress, which sets its mesh and material. SizedMesh instead bakes the
 * transform into a copied mesh and caches it. The textures and baked meshes live in function
 * statics, so callers share them.
 */
#include "scenes/looks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

namespace game::scenes::looks {

namespace {

struct Rgb {
  float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A repeatable grain, so the same picture comes out on every machine.
float Grain(int x, int y) {
  // Unsigned arithmetic wraps by definition, which keeps the hash identical everywhere. The low 16
  // bits divided by 65535 give a value from 0 to 1 inclusive.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

// Calls pixel once per texel, at the texel's centre, and packs the colour as opaque RGBA bytes.
// Row 0 is the top of the picture: at size 32 its v is 1 - 0.5 / 32, about 0.984.
template <class Fn>
TextureRef Draw(const char* name, int size, Fn pixel) {
  auto t = std::make_shared<engine::Texture>();
  t->name = name;
  t->width = t->height = size;
  t->pixels.resize(static_cast<size_t>(size * size * 4));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // u across, v from the bottom row up, as the meshes' uv run.
      float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
      float v = 1.0f - (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
      Rgb c = pixel(u, v, x, y);
      auto* p = &t->pixels[static_cast<size_t>((y * size + x) * 4)];
      // Clamping comes first because converting an out-of-range float to a byte is undefined.
      // Adding 0.5 rounds to nearest: 0.5 becomes 127.5, then 128.
      p[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255.0f + 0.5f);
      p[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255.0f + 0.5f);
      p[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255.0f + 0.5f);
      p[3] = 255;
    }
  return t;
}

// Half-open, so bands that share an edge never overlap: the facade's sill ends at 0.25 exactly
// where its glass begins.
bool Within(float v, float lo, float hi) {
  return v >= lo && v < hi;
}

TextureRef MakeRoad() {
  return Draw("road", 128, [](float u, float v, int x, int y) {
    // Fine grain per texel plus a coarser one per 4 by 4 block, since integer division gives
    // neighbours the same input. The grey stays between 0.2 and 0.29.
    float n = 0.2f + 0.06f * Grain(x, y) + 0.03f * Grain(x / 4, y / 4);
    Rgb c{n, n, n * 1.05f};
    if (Within(u, 0.05f, 0.08f) || Within(u, 0.92f, 0.95f)) c = {0.88f, 0.88f, 0.85f};
    // The dash fills the lower 55% of the tile and the rest is the gap, so repeating the texture
    // along v makes the broken line.
    if (Within(u, 0.485f, 0.515f) && v < 0.55f) c = {0.95f, 0.78f, 0.2f};
    return c;
  });
}

TextureRef MakePavement() {
  return Draw("pavement", 64, [](float u, float v, int x, int y) {
    float n = 0.78f + 0.14f * Grain(x, y) + 0.08f * Grain(x / 8, y / 8);
    // Joints lie only on the low u and v edges, two texels wide at this size; the neighbouring
    // repeat closes the other two sides of the slab.
    bool joint = Within(u, 0.0f, 0.03f) || Within(v, 0.0f, 0.03f);
    float k = joint ? 0.6f : n;
    return Rgb{k, k, k};
  });
}

TextureRef MakeFacade() {
  return Draw("facade", 64, [](float u, float v, int x, int y) {
    float n = 0.85f + 0.1f * Grain(x, y);
    Rgb wall{n, n, n};
    // The pane's height is mapped to 0..1 for the mix: v = 0.55 gives 0.3 / 0.6, an even blend of
    // the two glass colours.
    if (Within(u, 0.18f, 0.82f) && Within(v, 0.25f, 0.85f)) {
      // Glass: darker low, the sky's reflection high, a frame bar across.
      Rgb glass = Mix({0.12f, 0.16f, 0.22f}, {0.45f, 0.55f, 0.68f}, (v - 0.25f) / 0.6f);
      if (Within(v, 0.53f, 0.57f) || Within(u, 0.48f, 0.52f)) glass = {0.3f, 0.3f, 0.32f};
      return glass;
    }
    if (Within(v, 0.18f, 0.25f) && Within(u, 0.14f, 0.86f)) return Rgb{0.6f, 0.6f, 0.6f};  // sill
    return wall;
  });
}

TextureRef MakeHazardWall() {
  return Draw("hazard wall", 64, [](float u, float v, int x, int y) {
    float n = 0.7f + 0.15f * Grain(x, y);
    // Adding u and v slants the stripes. At u = v = 0.1 the sum times 8 is 1.6, cut to 1, so
    // yellow. One tile spans eight stripes, an even number, so the pattern meets itself when
    // repeated along u.
    if (v < 0.3f)
      return ((static_cast<int>((u + v) * 8.0f)) % 2) ? Rgb{0.95f, 0.75f, 0.1f}
                                                      : Rgb{0.1f, 0.1f, 0.1f};
    if (Within(v, 0.3f, 0.34f) || Within(u, 0.0f, 0.02f)) return Rgb{0.45f, 0.45f, 0.45f};
    return Rgb{n, n, n * 0.97f};
  });
}

TextureRef MakeHealthBox() {
  return Draw("health box", 32, [](float u, float v, int, int) {
    float du = std::fabs(u - 0.5f), dv = std::fabs(v - 0.5f);
    bool cross = (du < 0.12f && dv < 0.34f) || (dv < 0.12f && du < 0.34f);
    bool border = du > 0.44f || dv > 0.44f;
    if (cross || border) return Rgb{0.85f, 0.08f, 0.08f};
    return Rgb{0.97f, 0.97f, 0.97f};
  });
}

TextureRef MakeOilBarrel() {
  return Draw("oil barrel", 32, [](float, float v, int x, int y) {
    if (Within(v, 0.4f, 0.6f)) return Rgb{0.95f, 0.75f, 0.1f};
    if (Within(v, 0.12f, 0.16f) || Within(v, 0.84f, 0.88f)) return Rgb{0.35f, 0.35f, 0.38f};
    float n = 0.12f + 0.05f * Grain(x, y);
    return Rgb{n, n, n * 1.2f};
  });
}

TextureRef MakeMoneyBills() {
  return Draw("money", 32, [](float u, float v, int x, int y) {
    // Dividing by the half-widths turns the oval into a unit circle, so one distance test is
    // enough.
    float du = (u - 0.5f) / 0.3f, dv = (v - 0.5f) / 0.38f;
    if (du * du + dv * dv < 1.0f) return Rgb{0.75f, 0.9f, 0.7f};
    if (u < 0.06f || u > 0.94f || v < 0.06f || v > 0.94f) return Rgb{0.55f, 0.75f, 0.5f};
    float n = 0.05f * Grain(x, y);
    return Rgb{0.2f + n, 0.55f + n, 0.25f + n};
  });
}

TextureRef MakePlayScreen() {
  return Draw("play screen", 32, [](float u, float v, int, int) {
    // A triangle pointing right, on a bright blue screen with a dark bezel.
    if (u < 0.08f || u > 0.92f || v < 0.08f || v > 0.92f) return Rgb{0.1f, 0.1f, 0.12f};
    float x = u - 0.38f, y = std::fabs(v - 0.5f);
    // The half-height shrinks linearly from 0.22 at the left edge to zero at the tip; halfway, at
    // x = 0.15, it is 0.11.
    if (x > 0 && x < 0.3f && y < 0.22f * (1.0f - x / 0.3f)) return Rgb{1, 1, 1};
    return Rgb{0.15f, 0.45f, 0.95f};
  });
}

TextureRef MakeWheelHub() {
  return Draw("wheel hub", 64, [](float u, float v, int, int) {
    float dx = u - 0.5f, dy = v - 0.5f;
    float r = std::sqrt(dx * dx + dy * dy);
    // The rings are tested from the outside in, and the tile's corners also count as tyre.
    if (r > 0.46f) return Rgb{0.08f, 0.08f, 0.08f};  // tyre wall
    if (r > 0.4f) return Rgb{0.75f, 0.75f, 0.78f};   // rim
    if (r < 0.08f) return Rgb{0.55f, 0.55f, 0.58f};  // hub nut
    float a = std::atan2(dy, dx);
    // The sine of 2.5 times the angle is zero every 72 degrees, which gives five spokes. Its
    // absolute value is 1 on both sides of the jump in atan2 at half a turn, so no seam shows.
    float spoke = std::fabs(std::sin(a * 2.5f));
    return spoke < 0.3f ? Rgb{0.8f, 0.8f, 0.84f} : Rgb{0.15f, 0.15f, 0.17f};
  });
}

TextureRef MakeChecker() {
  return Draw("checker", 32, [](float u, float v, int, int) {
    // Odd cell sums are dark: u = 0.3, v = 0.1 gives 1 + 0. Four cells a side, an even count, keep
    // the pattern unbroken across repeats.
    bool dark = (static_cast<int>(u * 4.0f) + static_cast<int>(v * 4.0f)) % 2;
    return dark ? Rgb{0.08f, 0.08f, 0.08f} : Rgb{0.95f, 0.95f, 0.95f};
  });
}

TextureRef MakeCamo() {
  return Draw("camo", 64, [](float, float, int x, int y) {
    // Large and small blocks are mixed with weights that sum to 1, and the offsets make the two
    // layers sample different grain. Values of 0.9 and 0.5 give 0.74, above 0.62, hence the
    // darkest shade.
    float n = 0.6f * Grain(x / 8, y / 8) + 0.4f * Grain(x / 3 + 17, y / 3 + 5);
    float k = n > 0.62f ? 0.55f : n > 0.38f ? 0.8f : 1.0f;
    return Rgb{k, k, k};
  });
}

}  // namespace

TextureRef Texture(Picture picture) {
  // Drawn on first use and kept: the same picture is the same texture everywhere.
  static const std::array<TextureRef, 11> pictures = {
      MakeRoad(),      MakePavement(),  MakeFacade(),     MakeHazardWall(),
      MakeHealthBox(), MakeOilBarrel(), MakeMoneyBills(), MakePlayScreen(),
      MakeWheelHub(),  MakeChecker(),   MakeCamo()};
  // The enum value is the index, so the array above must keep the order of Picture, and a new
  // picture needs an entry in both. The first call draws the whole set.
  return pictures[static_cast<size_t>(picture)];
}

Material Plain(Color color, float specular) {
  Material m;
  m.baseColor = color;
  m.specular = specular;
  return m;
}

Material Textured(Picture picture, Color tint, Vec2 scale, float specular) {
  Material m = Plain(tint, specular);
  m.texture = Texture(picture);
  m.textureScale = scale;
  return m;
}

Material Glowing(Color color, float glow) {
  Material m = Plain(color, 0.1f);
  // The glow multiplies colour only, so a factor above 1 can push the emissive channels past 1.
  m.emissive = {color.r * glow, color.g * glow, color.b * glow, 1};
  m.castShadows = false;
  return m;
}

namespace {

const char* ShapeName(PrimitiveShape shape) {
  switch (shape) {
    case PrimitiveShape::Box:
      return "box";
    case PrimitiveShape::Wedge:
      return "wedge";
    case PrimitiveShape::Cylinder:
      return "cylinder";
    case PrimitiveShape::Sphere:
      return "sphere";
    case PrimitiveShape::Plane:
      return "plane";
  }
  return "box";
}

// Half the diagonal of the unit cube: every unit primitive fits in this sphere.
constexpr float kUnitRadius = 0.87f;

}  // namespace

engine::MeshRenderer* Dress(GameObject& obj, PrimitiveShape shape, const Material& material) {
  // An existing renderer is reused, so dressing an object again changes its look without adding a
  // second renderer.
  auto* r = obj.GetComponent<engine::MeshRenderer>();
  if (!r) r = obj.AddComponent<engine::MeshRenderer>();
  // A mesh name set earlier is kept; only the geometry below is replaced.
  if (r->mesh.empty()) r->mesh = ShapeName(shape);
  r->meshData = engine::PrimitiveMesh(shape);
  r->material = material;
  r->boundsRadius = kUnitRadius;
  return r;
}

engine::MeshRenderer* Part(GameObject& parent, const std::string& name, PrimitiveShape shape,
                           Vec3 at, Vec3 size, const Material& material, engine::Quat rotation) {
  auto* obj = GameObject::Create(name, &parent.transform());
  auto& t = obj->transform();
  t.localPosition = at;
  t.localRotation = rotation;
  t.localScale = size;
  return Dress(*obj, shape, material);
}

engine::MeshRef SizedMesh(PrimitiveShape shape, Vec3 size, Vec3 offset, engine::Quat turn) {
  using Key = std::tuple<int, float, float, float, float, float, float, float, float, float, float>;
  static std::map<Key, engine::MeshRef> made;
  // Floats are compared exactly, so sizes that differ by a rounding error get separate meshes.
  Key key{static_cast<int>(shape),
          size.x,
          size.y,
          size.z,
          offset.x,
          offset.y,
          offset.z,
          turn.w,
          turn.x,
          turn.y,
          turn.z};
  if (auto it = made.find(key); it != made.end()) return it->second;
  // Works on a copy, because the loop below rewrites the vertices and the primitive itself must
  // keep its unit shape.
  auto mesh = std::make_shared<engine::Mesh>(*engine::PrimitiveMesh(shape));
  mesh->name += " sized";
  // The bounds start inside out, so the first vertex sets both ends.
  Vec3 lo{1e30f}, hi{-1e30f};
  for (auto& v : mesh->vertices) {
    // Scale, then turn, then offset: the offset is not rotated. Without a turn, x = 0.5 with size
    // 2 and offset 3 lands at 4.
    v.position = turn * (v.position * size) + offset;
    // Normals of a scaled shape follow the inverse scale.
    Vec3 n = v.normal / glm::max(size, Vec3(1e-4f));
    v.normal = turn * (glm::length(n) > 0 ? glm::normalize(n) : v.normal);
    lo = glm::min(lo, v.position);
    hi = glm::max(hi, v.position);
  }
  mesh->boundsMin = lo;
  mesh->boundsMax = hi;
  made[key] = mesh;
  return mesh;
}

}  // namespace game::scenes::looks
