/*
 * Builds the walled places the game is played in, and the looks of what stands in them, from
 * primitive shapes. The builder of each place fills an ArenaPlan, BuildArena turns it into ground,
 * roads, walls and buildings under one root at the plan's centre, and the builder then hangs extra
 * scenery, sun and sky on that root. Roads and keepClear are given in the parent's coordinates,
 * while the objects are placed relative to the root. Layout choices come from a seeded generator,
 * so the same plan and theme repeat the same arena. The Dress functions instead give looks to
 * objects that already exist.
 */
#include "scenes/arena.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/physics.h"
#include "platform/render_model.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "scenes/looks.h"

namespace game::scenes {

namespace {

using engine::Color;
using engine::GameObject;
using engine::PrimitiveShape;
using engine::Vec3;
using looks::kGroundY;
using looks::Part;
using looks::Picture;

// The layout's own draws, so building a level never moves the game's random sequence.
class LayoutRandom {
 public:
  // The added 1 keeps seed 0 from giving state 0, which the shifts in Next could never leave.
  explicit LayoutRandom(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  // One xorshift step. The top 24 bits fit a float exactly, so the result runs from 0 up to, but
  // not including, 1 and can be scaled into an array index.
  float Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
  }
  float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }

 private:
  uint32_t state_;
};

// Turns an object's +z toward (sin, 0, cos) of the angle, so Yaw(90) points it along +x. Callers
// that get their angle from atan2(x, z) rely on this.
engine::Quat Yaw(float degrees) {
  return engine::AngleAxis(degrees, {0, 1, 0});
}

Color Darker(Color c, float k) {
  return {c.r * k, c.g * k, c.b * k, c.a};
}

// A solid object standing on the ground: its collider is the box `size` sitting on the road.
GameObject* Solid(GameObject& parent, const std::string& name, Vec3 at, float yaw, Vec3 size) {
  auto* o = GameObject::Create(name, &parent.transform());
  // The height in `at` is ignored: solid things are put on the ground whatever the caller passes.
  o->transform().localPosition = {at.x, kGroundY, at.z};
  o->transform().localRotation = Yaw(yaw);
  auto* box = o->AddComponent<engine::BoxCollider>();
  box->size = size;
  // Raised by half the height, so the underside of the box lies at the object's origin instead of
  // its middle.
  box->center = {0, size.y * 0.5f, 0};
  return o;
}

// Distance on the flat from p to the piece's centre line, with heights dropped. Callers allow for
// the road's width themselves.
float DistanceToPiece(Vec3 p, const RoadPiece& r) {
  Vec3 a{r.from.x, 0, r.from.z}, b{r.to.x, 0, r.to.z}, q{p.x, 0, p.z};
  Vec3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  // t is the nearest point's place along the piece, held to 0..1 so that a point past an end
  // measures to that end. A piece of no length gives t = 0 and the distance to its start, with no
  // division by zero.
  float t = len2 > 0 ? std::clamp(glm::dot(q - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(q - (a + ab * t));
}

void Roads(GameObject& root, const std::vector<RoadPiece>& roads) {
  const auto joint = looks::Plain({0.23f, 0.23f, 0.24f, 1}, 0.1f);
  for (size_t i = 0; i < roads.size(); ++i) {
    const auto& r = roads[i];
    Vec3 d = r.to - r.from;
    d.y = 0;
    const float len = glm::length(d);
    // A piece this short has no usable direction and is skipped along with its patches. Its index
    // still counts, so the heights of the later pieces do not shift.
    if (len < 1e-3f) continue;
    const Vec3 mid = (r.from + r.to) * 0.5f;
    // Each piece a hair above the one before, so crossings never flicker.
    const float y = kGroundY + 0.012f + 0.003f * static_cast<float>(i);
    // Repeating the picture len / width times keeps its tiles square: a road 18 wide and 300 long
    // gets about 16.7 repeats.
    auto material = looks::Textured(Picture::Road, {1, 1, 1, 1}, {1, len / r.width}, 0.1f);
    material.castShadows = false;
    Part(root, "Road", PrimitiveShape::Plane, {mid.x, y, mid.z}, {r.width, 1, len}, material,
         Yaw(glm::degrees(std::atan2(d.x, d.z))));
    // A round patch at each end fills the corner where two pieces meet at an angle.
    for (Vec3 end : {r.from, r.to}) {
      auto patch = joint;
      patch.castShadows = false;
      // The disc is 0.01 thick and centred at 0.005, so its top is at 0.01, just under the lowest
      // road surface at 0.012. The patch shows only where no road covers it.
      Part(root, "Road Joint", PrimitiveShape::Cylinder, {end.x, kGroundY + 0.005f, end.z},
           {r.width, 0.01f, r.width}, patch);
    }
  }
}

void Walls(GameObject& root, float half) {
  constexpr float kHeight = 3.5f, kThick = 1.5f;
  // One thickness longer than the square's side, so the corners close: with half = 150 a wall
  // reaches 150.75 each way, level with the outer face of the wall it meets.
  const float len = 2 * half + kThick;
  for (int side = 0; side < 4; ++side) {
    // Sides 0 and 1 run along x at z = +half and -half; sides 2 and 3 are the same wall turned by
    // 90 degrees at x = +half and -half.
    const float sign = side % 2 ? -1.0f : 1.0f;
    const bool alongX = side < 2;
    const Vec3 at = alongX ? Vec3{0, 0, sign * half} : Vec3{sign * half, 0, 0};
    auto* wall = Solid(root, "Wall", at, alongX ? 0.0f : 90.0f, {len, kHeight, kThick});
    Part(*wall, "Wall Face", PrimitiveShape::Box, {0, kHeight * 0.5f, 0}, {len, kHeight, kThick},
         looks::Textured(Picture::HazardWall, {1, 1, 1, 1}, {len / 6, 1}));
    Part(*wall, "Wall Cap", PrimitiveShape::Box, {0, kHeight + 0.1f, 0}, {len, 0.2f, kThick + 0.3f},
         looks::Plain({0.55f, 0.55f, 0.57f, 1}));
  }
}

// Buildings beyond the walls are out of reach and carry no collider.
void Building(GameObject& root, Vec3 at, Vec3 size, Color color, LayoutRandom& rnd, bool solid) {
  GameObject* b = nullptr;
  if (solid) {
    b = Solid(root, "Building", at, 0, size);
  } else {
    b = GameObject::Create("Building", &root.transform());
    b->transform().localPosition = {at.x, kGroundY, at.z};
  }
  Part(*b, "Walls", PrimitiveShape::Box, {0, size.y * 0.5f, 0}, size,
       looks::Textured(Picture::Facade, color, {std::max(size.x, size.z) / 5, size.y / 4}));
  Part(*b, "Roof", PrimitiveShape::Box, {0, size.y + 0.2f, 0}, {size.x + 0.4f, 0.4f, size.z + 0.4f},
       looks::Plain(Darker(color, 0.55f)));
  // Something on most roofs breaks the skyline: a plant room or a water tank.
  const float pick = rnd.Next();
  if (pick < 0.4f)
    Part(*b, "Plant Room", PrimitiveShape::Box,
         {rnd.Range(-0.2f, 0.2f) * size.x, size.y + 1.4f, rnd.Range(-0.2f, 0.2f) * size.z},
         {size.x * 0.3f, 2.0f, size.z * 0.3f}, looks::Plain({0.6f, 0.6f, 0.62f, 1}));
  else if (pick < 0.65f)
    Part(*b, "Water Tank", PrimitiveShape::Cylinder,
         {rnd.Range(-0.25f, 0.25f) * size.x, size.y + 1.9f, rnd.Range(-0.25f, 0.25f) * size.z},
         {3, 3, 3}, looks::Plain({0.45f, 0.32f, 0.22f, 1}));
}

// Walks a grid of 28-unit cells and puts at most one building in each. Footprints are at most 24
// wide and shift by at most 2, so neighbours at their closest have centres 24 apart and half
// widths of 12 + 12: they can touch but not overlap.
void Buildings(GameObject& root, const ArenaPlan& plan, const Theme& theme) {
  LayoutRandom rnd(plan.seed);
  constexpr float kCell = 28;
  const float half = plan.halfSize;
  const float limit = half + plan.skyline - 3;
  for (float cx = -limit + kCell * 0.5f; cx < limit; cx += kCell)
    for (float cz = -limit + kCell * 0.5f; cz < limit; cz += kCell) {
      // Each cell takes six draws before any test, and a cell that gets its building takes one or
      // three more in Building. A change to a road or to keepClear that adds or drops a building
      // therefore also changes the cells after it.
      const Vec3 size{rnd.Range(12, 24), 0, rnd.Range(12, 24)};
      const Vec3 c{cx + rnd.Range(-2, 2), 0, cz + rnd.Range(-2, 2)};
      // Half the diagonal, the circle that holds the whole footprint: 12 by 24 gives about 13.4.
      const float radius = 0.5f * std::hypot(size.x, size.z);
      const float tall = rnd.Next();
      const Color color = theme.buildings[static_cast<size_t>(rnd.Next() * 3.999f)];
      const float dx = std::fabs(c.x), dz = std::fabs(c.z);
      if (dx + size.x * 0.5f > limit || dz + size.z * 0.5f > limit) continue;
      // A footprint must lie wholly inside the walls with 3 to spare or wholly beyond them with 4
      // to spare; one that would touch a wall is dropped. With a skyline of 0 the limit is half -
      // 3, so no building can count as outside.
      const bool inside = dx + size.x * 0.5f < half - 3 && dz + size.z * 0.5f < half - 3;
      const bool outside = dx - size.x * 0.5f > half + 4 || dz - size.z * 0.5f > half + 4;
      if (!inside && !outside) continue;
      if (inside) {
        // c is relative to the arena's centre, but keepClear and plan.roads are in the parent's
        // coordinates, so the centre is added back before asking. Buildings beyond the walls skip
        // both tests.
        const Vec3 world = c + plan.centre;
        if (plan.keepClear && plan.keepClear(world, radius)) continue;
        bool onRoad = false;
        // Leaves at least 4 between the road's edge and the footprint circle: for a road 18 wide
        // and a radius of 13.4 the centre must be 9 + 4 + 13.4 = 26.4 away.
        for (const auto& r : plan.roads)
          onRoad |= DistanceToPiece(world, r) < r.width * 0.5f + 4 + radius;
        if (onRoad) continue;
      }
      // Taller toward the edge, so the skyline rises round the arena.
      const float out = std::min(1.0f, std::max(dx, dz) / limit);
      Building(root, c, {size.x, 8 + tall * (8 + 34 * out), size.z}, color, rnd, inside);
    }
}

}  // namespace

// ---- Themes

const Theme& GetTheme(ThemeId id) {
  // The entries are picked by the number of their ThemeId, so their order must match the enum, and
  // the values in each must follow the field order of Theme. The table is static, so the returned
  // reference stays valid after the call.
  static const std::array<Theme, 4> themes{{
      {"Downtown",
       {0.78f, 0.78f, 0.76f, 1},
       {{{0.75f, 0.78f, 0.85f, 1},
         {0.9f, 0.85f, 0.75f, 1},
         {0.6f, 0.68f, 0.78f, 1},
         {0.85f, 0.6f, 0.5f, 1}}},
       {-0.45f, -0.8f, 0.35f},
       {1, 0.97f, 0.9f, 1},
       1.05f,
       {0.5f, 0.56f, 0.66f, 1},
       0.55f,
       {0.5f, 0.7f, 0.95f, 1},
       {0.72f, 0.8f, 0.9f, 1},
       90,
       330},
      {"Harbour",
       {0.62f, 0.64f, 0.66f, 1},
       {{{0.55f, 0.6f, 0.62f, 1},
         {0.7f, 0.45f, 0.35f, 1},
         {0.45f, 0.5f, 0.58f, 1},
         {0.75f, 0.75f, 0.7f, 1}}},
       {0.5f, -0.7f, -0.5f},
       {0.9f, 0.92f, 0.95f, 1},
       0.8f,
       {0.55f, 0.6f, 0.66f, 1},
       0.7f,
       {0.62f, 0.68f, 0.75f, 1},
       {0.66f, 0.7f, 0.75f, 1},
       60,
       260},
      {"Desert",
       {0.86f, 0.74f, 0.55f, 1},
       {{{0.9f, 0.75f, 0.55f, 1},
         {0.85f, 0.6f, 0.4f, 1},
         {0.95f, 0.88f, 0.72f, 1},
         {0.7f, 0.55f, 0.4f, 1}}},
       {0.3f, -0.75f, 0.55f},
       {1, 0.92f, 0.78f, 1},
       1.15f,
       {0.6f, 0.52f, 0.45f, 1},
       0.5f,
       {0.55f, 0.72f, 0.92f, 1},
       {0.9f, 0.82f, 0.7f, 1},
       100,
       360},
      {"Dusk",
       {0.6f, 0.58f, 0.6f, 1},
       {{{0.55f, 0.5f, 0.6f, 1},
         {0.7f, 0.55f, 0.5f, 1},
         {0.45f, 0.45f, 0.55f, 1},
         {0.8f, 0.7f, 0.6f, 1}}},
       {0.75f, -0.35f, -0.55f},
       {1, 0.62f, 0.35f, 1},
       0.95f,
       {0.45f, 0.4f, 0.55f, 1},
       0.6f,
       {0.95f, 0.55f, 0.4f, 1},
       {0.75f, 0.5f, 0.5f, 1},
       70,
       280},
  }};
  return themes[static_cast<size_t>(id)];
}

const Theme& LevelTheme(int levelIndex) {
  // The second step brings negative remainders back into range: level 5 gives theme 1, and level
  // -1 gives -1, then 3.
  return GetTheme(static_cast<ThemeId>(((levelIndex % 4) + 4) % 4));
}

void AddSunAndSky(GameObject& parent, const Theme& theme) {
  auto* sun = GameObject::Create("Sun", &parent.transform());
  // The table's directions are not of unit length, so they are normalised before the rotation is
  // built.
  sun->transform().SetRotation(engine::LookRotation(glm::normalize(theme.sunDirection)));
  auto* light = sun->AddComponent<engine::DirectionalLight>();
  light->color = theme.sun;
  light->intensity = theme.sunIntensity;
  light->shadows = true;
  auto* sky = GameObject::Create("Sky", &parent.transform())->AddComponent<engine::AmbientLight>();
  sky->color = theme.ambient;
  sky->intensity = theme.ambientIntensity;
  sky->skyColor = theme.sky;
  sky->fogColor = theme.fog;
  sky->fogStart = theme.fogStart;
  sky->fogEnd = theme.fogEnd;
}

// ---- Arena

GameObject* BuildArena(GameObject& parent, const ArenaPlan& plan, const Theme& theme) {
  auto* root = GameObject::Create("Arena", &parent.transform());
  // From here on everything is a child of the root, with positions relative to the plan's centre.
  root->transform().localPosition = plan.centre;
  // Reaches 40 past the skyline on each side, so the outermost buildings still stand on paving.
  // The city's 150 and 90 give a plane 560 across.
  const float ground = 2 * (plan.halfSize + plan.skyline) + 80;
  auto paving = looks::Textured(Picture::Pavement, theme.ground, {ground / 5, ground / 5}, 0.05f);
  paving.castShadows = false;
  Part(*root, "Ground", PrimitiveShape::Plane, {0, kGroundY, 0}, {ground, 1, ground}, paving);
  if (plan.solidGround) {
    auto* slab = GameObject::Create("Ground Slab", &root->transform());
    // The slab is 1 thick and sunk by half of that, so its top lies exactly at the drawn ground.
    slab->transform().localPosition = {0, kGroundY - 0.5f, 0};
    slab->AddComponent<engine::BoxCollider>()->size = {ground, 1, ground};
  }
  // Roads wants positions relative to the root, so a copy is shifted. plan.roads itself stays as
  // given, because Buildings tests against it in the parent's coordinates.
  std::vector<RoadPiece> local = plan.roads;
  for (auto& r : local) r.from -= plan.centre, r.to -= plan.centre;
  Roads(*root, local);
  Walls(*root, plan.halfSize);
  Buildings(*root, plan, theme);
  return root;
}

void Ramp(GameObject& parent, Vec3 at, float yaw, Vec3 size) {
  // Shaped as it is drawn: low edge toward -z, the high end up at +z, so a car drives up the
  // slope and flies off the top.
  auto* ramp = GameObject::Create("Ramp", &parent.transform());
  ramp->transform().localPosition = {at.x, kGroundY, at.z};
  ramp->transform().localRotation = Yaw(yaw);
  auto* shape = ramp->AddComponent<engine::MeshCollider>();
  const Vec3 h = size * 0.5f;
  // Corners 0 and 1 are the low edge, 2 and 3 the foot of the high end, and 4 and 5 its top. There
  // are no corners at the top of the low edge, which makes the shape a wedge.
  shape->vertices = {{-h.x, 0, -h.z}, {h.x, 0, -h.z},      {-h.x, 0, h.z},
                     {h.x, 0, h.z},   {-h.x, size.y, h.z}, {h.x, size.y, h.z}};
  // Each triangle is wound so that the cross product of its first two edges points out of the
  // wedge: 0, 4, 5 gives up and toward -z. Keep that order when changing a face.
  shape->triangles = {0, 4, 5, 0, 5, 1,   // slope
                      2, 3, 5, 2, 5, 4,   // high end
                      0, 1, 3, 0, 3, 2,   // bottom
                      1, 5, 3, 0, 2, 4};  // sides
  Part(*ramp, "Ramp Deck", PrimitiveShape::Wedge, {0, size.y * 0.5f, 0}, size,
       looks::Textured(Picture::HazardWall, {1, 1, 1, 1}, {size.x / 3, 1}));
}

void Barrier(GameObject& parent, Vec3 at, float yaw) {
  const Vec3 size{4, 1.0f, 0.8f};
  auto* b = Solid(parent, "Barrier", at, yaw, size);
  // The block fills 0 to 0.7 and the top 0.7 to 1.0, together the full height of the collider.
  Part(*b, "Barrier Block", PrimitiveShape::Box, {0, 0.35f, 0}, {4, 0.7f, 0.8f},
       looks::Plain({0.8f, 0.8f, 0.78f, 1}));
  Part(*b, "Barrier Top", PrimitiveShape::Box, {0, 0.85f, 0}, {3.9f, 0.3f, 0.45f},
       looks::Plain({0.85f, 0.15f, 0.1f, 1}));
}

void Container(GameObject& parent, Vec3 at, float yaw, Color c) {
  const Vec3 size{2.6f, 2.7f, 6.5f};
  auto* box = Solid(parent, "Container", at, yaw, size);
  Part(*box, "Container Shell", PrimitiveShape::Box, {0, size.y * 0.5f, 0}, size,
       looks::Plain(c, 0.3f));
  // The ribs are 0.06 wider than the shell, so they stand out by 0.03 on each side and do not
  // share a surface with it.
  for (float z : {-2.2f, -0.75f, 0.75f, 2.2f})
    Part(*box, "Container Rib", PrimitiveShape::Box, {0, size.y * 0.5f, z},
         {size.x + 0.06f, size.y - 0.2f, 0.12f}, looks::Plain(Darker(c, 0.75f), 0.3f));
}

void LampPost(GameObject& parent, Vec3 at) {
  auto* post = Solid(parent, "Lamp Post", at, 0, {0.35f, 6.5f, 0.35f});
  const auto metal = looks::Plain({0.3f, 0.32f, 0.35f, 1}, 0.5f);
  Part(*post, "Pole", PrimitiveShape::Cylinder, {0, 3.25f, 0}, {0.25f, 6.5f, 0.25f}, metal);
  Part(*post, "Lamp", PrimitiveShape::Box, {0, 6.45f, 0}, {0.9f, 0.2f, 0.5f},
       looks::Glowing({1, 0.93f, 0.7f, 1}, 0.8f));
}

GameObject* BuildCityArena(GameObject& level, const Theme& theme, uint32_t seed) {
  constexpr float kHalf = 150, kRing = 118;
  ArenaPlan plan;
  plan.halfSize = kHalf;
  plan.skyline = 90;
  plan.seed = seed;
  plan.roads = {
      {{0, 0, -kHalf}, {0, 0, kHalf}, 18},           {{-kHalf, 0, 0}, {kHalf, 0, 0}, 14},
      {{-kRing, 0, -kRing}, {kRing, 0, -kRing}, 12}, {{kRing, 0, -kRing}, {kRing, 0, kRing}, 12},
      {{kRing, 0, kRing}, {-kRing, 0, kRing}, 12},   {{-kRing, 0, kRing}, {-kRing, 0, -kRing}, 12}};
  // The fight needs open ground: a car that cannot see past a building cannot shoot past it,
  // and neither side here drives round one. So inside the walls only flat paving, the ring's
  // lamps and a few ramps toward the walls; the city's towers stand beyond them.
  plan.keepClear = [](Vec3, float) { return true; };
  auto* arena = BuildArena(level, plan, theme);

  // A paved square round the crossroads, flat under the roads.
  auto square = looks::Textured(Picture::Pavement, Darker(theme.ground, 0.8f), {14, 14}, 0.05f);
  square.castShadows = false;
  // At 0.006 the square lies above the paving but below the tops of the joints at 0.01 and the
  // roads at 0.012.
  Part(*arena, "Square", PrimitiveShape::Plane, {0, kGroundY + 0.006f, 0}, {70, 1, 70}, square);

  for (float t = -96; t <= 96; t += 48) {
    for (float side : {-1.0f, 1.0f}) {
      LampPost(*arena, {t, 0, side * (kRing + 8)});
      LampPost(*arena, {side * (kRing + 8), 0, t});
    }
  }
  // Ramps in the outer corners, facing the middle; containers stacked behind them.
  const std::array<Color, 4> crates{{{0.75f, 0.2f, 0.15f, 1},
                                     {0.15f, 0.4f, 0.7f, 1},
                                     {0.2f, 0.55f, 0.3f, 1},
                                     {0.85f, 0.6f, 0.15f, 1}}};
  int n = 0;
  for (float x : {-1.0f, 1.0f})
    for (float z : {-1.0f, 1.0f}) {
      // For the corner at -x, -z this is atan2(1, 1) = 45 degrees, toward the middle. Adding 180
      // points the high end out at the corner and leaves the low edge for cars coming from the
      // middle.
      const float toMiddle = glm::degrees(std::atan2(-x, -z));
      Ramp(*arena, {x * 132, 0, z * 132}, toMiddle + 180, {6, 1.6f, 9});
      // n runs through 0 to 7 over the four corners, so the two containers of a corner differ in
      // colour.
      Container(*arena, {x * 142, 0, z * 136}, 0, crates[static_cast<size_t>(n++ % 4)]);
      Container(*arena, {x * 136, 0, z * 143}, 90, crates[static_cast<size_t>(n++ % 4)]);
    }
  AddSunAndSky(*arena, theme);
  return arena;
}

// ---- Windows

void DressWindow(GameObject& window, GameObject& level, bool facingX) {
  // The pane spans the 3 m of the window's trigger, floor to lintel.
  constexpr float kWidth = 3.0f, kHeight = 2.6f, kThick = 0.12f;
  const Vec3 paneSize = facingX ? Vec3{kThick, kHeight, kWidth} : Vec3{kWidth, kHeight, kThick};
  // A renderer already on the window is reused, so the object does not end up drawing two panes.
  auto* pane = window.GetComponent<engine::MeshRenderer>();
  if (!pane) pane = window.AddComponent<engine::MeshRenderer>();
  pane->meshData =
      looks::SizedMesh(PrimitiveShape::Box, paneSize, {0, kGroundY + kHeight * 0.5f, 0});
  auto glass = looks::Plain({0.55f, 0.75f, 0.9f, 1}, 0.95f);
  glass.emissive = {0.08f, 0.12f, 0.16f, 1};
  glass.castShadows = false;
  pane->material = glass;
  pane->boundsRadius = 2.1f;

  // The broken pane: jagged pieces left in the frame, the rest scattered on both sides.
  if (auto* shards = window.transform().Find("Shards")) {
    auto& s = shards->gameObject();
    auto piece = glass;
    piece.baseColor = {0.7f, 0.85f, 0.95f, 1};
    struct Bit {
      float across, up, tilt, w, h;
    };
    // Places are measured across the pane from its middle and up from the ground, so one table
    // serves both facings.
    const Bit inFrame[] = {{-1.2f, 2.2f, 25, 0.6f, 0.7f},
                           {1.1f, 2.3f, -30, 0.8f, 0.5f},
                           {-1.3f, 0.3f, -15, 0.4f, 0.9f},
                           {1.25f, 0.5f, 20, 0.5f, 0.8f},
                           {0.2f, 2.45f, 60, 0.9f, 0.25f}};
    for (const auto& b : inFrame) {
      const Vec3 at =
          facingX ? Vec3{0, kGroundY + b.up, b.across} : Vec3{b.across, kGroundY + b.up, 0};
      const Vec3 size = facingX ? Vec3{kThick, b.h, b.w} : Vec3{b.w, b.h, kThick};
      // The tilt turns about the pane's normal, so the pieces stay in the plane of the glass.
      const Vec3 axis = facingX ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
      Part(s, "Shard", PrimitiveShape::Box, at, size, piece, engine::AngleAxis(b.tilt, axis));
    }
    for (int i = 0; i < 10; ++i) {
      // Even pieces fall on the negative side, 0.6 or 1.3 out, and odd ones on the positive side,
      // 0.95 or 1.65 out, while `along` runs from -1.3 to 1.22. No draws are used, so windows of
      // the same facing break alike.
      const float side = i % 2 ? 1.0f : -1.0f;
      const float off = side * (0.6f + 0.35f * static_cast<float>(i % 4));
      const float along = -1.3f + 0.28f * static_cast<float>(i);
      const Vec3 at =
          facingX ? Vec3{off, kGroundY + 0.02f, along} : Vec3{along, kGroundY + 0.02f, off};
      Part(s, "Shard", PrimitiveShape::Box, at, {0.35f, 0.03f, 0.25f}, piece, Yaw(37.0f * i));
    }
  }

  // The shop round it: a glass front between two slim posts (solid, and thin enough not to hide
  // a car in a fight), a canopy reaching back over the drive-through with nothing under it to
  // catch a car, and the sign toward the street. It opens away from the middle of the level.
  constexpr float kDepth = 6, kTop = 3.2f;
  // The front is placed in the level's space with the window's local position, so the window has
  // to be a direct child of the level, or of something that does not move it.
  const Vec3 at = window.transform().localPosition;
  const float away = (facingX ? at.x : at.z) >= 0 ? 1.0f : -1.0f;
  auto* front = GameObject::Create("Shop Front", &level.transform());
  front->transform().localPosition = at;
  // Turns the front's +z, where the canopy reaches, away from the middle. A window at x = -50
  // facing x gets -90 degrees, which is -x.
  front->transform().localRotation = Yaw(facingX ? 90 * away : (away > 0 ? 0.0f : 180.0f));
  const auto frame = looks::Plain({0.25f, 0.25f, 0.28f, 1}, 0.4f);
  for (float x : {-1.0f, 1.0f}) {
    // Posts at 1.8 on each side, 0.4 thick, leave an opening of 3.2 for the pane of 3.
    auto* post =
        Solid(*front, "Shop Post", {x * (kWidth * 0.5f + 0.3f), 0, 0}, 0, {0.4f, kTop, 0.4f});
    Part(*post, "Post", PrimitiveShape::Box, {0, kTop * 0.5f, 0}, {0.4f, kTop, 0.4f}, frame);
  }
  // Fills the gap between the pane's top at 2.6 and the posts' top at 3.2, and is as wide as the
  // posts' outer faces.
  Part(*front, "Lintel", PrimitiveShape::Box, {0, kGroundY + (kHeight + kTop) * 0.5f, 0},
       {kWidth + 1.0f, kTop - kHeight, 0.4f}, frame);
  // Seeded from the position, so a window keeps its canopy colour each time the level is built.
  // The absolute values keep the sum from going negative, which must not be converted to an
  // unsigned number.
  LayoutRandom rnd(static_cast<uint32_t>(std::fabs(at.x) * 7 + std::fabs(at.z) * 13));
  const Color canopies[] = {{0.9f, 0.3f, 0.25f, 1},
                            {0.2f, 0.55f, 0.85f, 1},
                            {0.25f, 0.7f, 0.35f, 1},
                            {0.95f, 0.7f, 0.2f, 1}};
  const Color canopy = canopies[static_cast<size_t>(rnd.Next() * 3.999f)];
  Part(*front, "Canopy", PrimitiveShape::Box, {0, kGroundY + kTop + 0.15f, kDepth * 0.5f},
       {kWidth + 2.0f, 0.3f, kDepth + 1.0f}, looks::Plain(canopy, 0.3f));
  Part(*front, "Shop Sign", PrimitiveShape::Box, {0, kGroundY + kTop + 0.85f, 0},
       {kWidth + 2.0f, 1.1f, 0.25f}, looks::Glowing({0.95f, 0.3f, 0.55f, 1}, 0.6f));
}

// ---- Items

void DressItem(GameObject& obj, ItemLook look) {
  auto& t = obj.transform();
  // Hover takes the object's position as the middle of its bob when it starts, so the cases set
  // localPosition before they call this.
  auto hover = [&obj] { obj.AddComponent<Hover>(); };
  switch (look) {
    case ItemLook::HealthBox:
      t.localPosition = {0, kGroundY + 1.0f, 0};
      t.localScale = {1.3f, 1.0f, 1.3f};
      looks::Dress(obj, PrimitiveShape::Box, looks::Textured(Picture::HealthBox));
      hover();
      break;
    case ItemLook::OilBarrel:
      t.localPosition = {0, kGroundY + 0.7f, 0};
      t.localScale = {1.0f, 1.4f, 1.0f};
      looks::Dress(obj, PrimitiveShape::Cylinder,
                   looks::Textured(Picture::OilBarrel, {1, 1, 1, 1}, {1, 1}, 0.5f));
      break;
    case ItemLook::CompanionStar:
      t.localPosition = {0, kGroundY + 1.0f, 0};
      t.localScale = {1.1f, 1.1f, 1.1f};
      looks::Dress(obj, PrimitiveShape::Sphere, looks::Glowing({0.2f, 0.8f, 1.0f, 1}, 0.7f));
      hover();
      break;
    case ItemLook::MoneyBills:
      t.localPosition = {0, kGroundY + 0.3f, 0};
      t.localScale = {1.6f, 0.6f, 0.9f};
      looks::Dress(obj, PrimitiveShape::Box, looks::Textured(Picture::MoneyBills));
      break;
    case ItemLook::Briefcase: {
      t.localPosition = {0, kGroundY + 0.45f, 0};
      t.localScale = {1.2f, 0.85f, 0.35f};
      looks::Dress(obj, PrimitiveShape::Box, looks::Plain({0.4f, 0.22f, 0.1f, 1}, 0.35f));
      // The handle and the clasps turn with the case: they sit on its axis.
      if (auto* parent = t.parent()) {
        auto& holder = parent->gameObject();
        // These parts go on the parent because the case's own uneven scale would stretch its
        // children. The handle starts just above the case's top at 0.875, and the clasps, 0.4 deep
        // against 0.35, show on both faces.
        Part(holder, "Handle", PrimitiveShape::Box, {0, kGroundY + 0.95f, 0}, {0.45f, 0.12f, 0.1f},
             looks::Plain({0.15f, 0.1f, 0.06f, 1}));
        Part(holder, "Clasps", PrimitiveShape::Box, {0, kGroundY + 0.72f, 0}, {0.8f, 0.1f, 0.4f},
             looks::Plain({0.9f, 0.75f, 0.2f, 1}, 0.9f));
      }
      break;
    }
    case ItemLook::VideoScreen:
      t.localPosition = {0, kGroundY + 1.6f, 0};
      t.localScale = {2.0f, 1.25f, 0.15f};
      {
        auto m = looks::Textured(Picture::PlayScreen);
        m.emissive = {0.35f, 0.35f, 0.35f, 1};
        looks::Dress(obj, PrimitiveShape::Box, m);
      }
      hover();
      break;
    case ItemLook::SparkGrate:
      t.localPosition = {0, kGroundY + 0.03f, 0};
      t.localScale = {2.4f, 0.06f, 2.4f};
      looks::Dress(obj, PrimitiveShape::Box, looks::Plain({0.22f, 0.22f, 0.24f, 1}, 0.6f));
      // The glowing strips rest on the plate: its top is at 0.06, and they fill 0.06 to 0.08.
      if (auto* parent = t.parent())
        for (float z : {-0.5f, 0.0f, 0.5f})
          Part(parent->gameObject(), "Grate Glow", PrimitiveShape::Box, {0, kGroundY + 0.07f, z},
               {1.8f, 0.02f, 0.18f}, looks::Glowing({1, 0.5f, 0.1f, 1}, 0.9f));
      break;
  }
}

void DressCoin(GameObject& coin) {
  auto* r = coin.GetComponent<engine::MeshRenderer>();
  if (!r) r = coin.AddComponent<engine::MeshRenderer>();
  // On edge: the disc's axis lies along z, so a turn about the vertical flips it round.
  r->meshData = looks::SizedMesh(PrimitiveShape::Cylinder, {0.9f, 0.12f, 0.9f}, Vec3{0.0f},
                                 engine::AngleAxis(90, {1, 0, 0}));
  // The size is built into the mesh, so the coin's own position and scale are left as they were.
  auto gold = looks::Plain({1.0f, 0.78f, 0.15f, 1}, 0.9f);
  gold.emissive = {0.25f, 0.18f, 0.02f, 1};
  r->material = gold;
  r->boundsRadius = 0.5f;
}

void Hover::OnUpdate() {
  const float dt = engine::Time::deltaTime();
  t_ += dt;
  // The height is worked out afresh from base_, so the bob never drifts, but anything else that
  // moves the object after OnStart is overwritten here. One bob takes about 2.5 seconds, and a
  // full turn at 90 degrees a second takes 4.
  transform().localPosition = base_ + Vec3{0, bob * std::sin(t_ * 2.5f), 0};
  transform().Rotate({0, 1, 0}, degreesPerSecond * dt);
}

}  // namespace game::scenes

namespace game::scenes {

using engine::GameObject;
using engine::PrimitiveShape;
using engine::Vec3;
using looks::kGroundY;
using looks::Part;

GameObject* BuildCourseArena(GameObject& parent, const std::vector<Vec3>& course, uint32_t seed) {
  // Both corners start at the origin, so the start lies inside the walls even when every gate is
  // far to one side. An empty course gives a bare square with a half size of 60.
  Vec3 lo{0.0f}, hi{0.0f};
  for (const auto& p : course) lo = glm::min(lo, p), hi = glm::max(hi, p);
  ArenaPlan plan;
  plan.centre = {(lo.x + hi.x) * 0.5f, 0, (lo.z + hi.z) * 0.5f};
  // Half the longer side plus a margin of 60: gates at (0, 0, 100) and (80, 0, 200) give the
  // centre (40, 0, 100) and a half size of 160.
  plan.halfSize = std::max(hi.x - lo.x, hi.z - lo.z) * 0.5f + 60;
  plan.seed = seed;
  plan.solidGround = true;
  // The road runs on a little behind the start, so the car does not start at its very end.
  Vec3 from{0, 0, -30};
  for (const auto& p : course) {
    plan.roads.push_back({from, p, 16});
    from = p;
  }
  // Keeps buildings at least 30 from the start. The rest of the course needs no rule here, since
  // Buildings already holds them off the roads.
  plan.keepClear = [](Vec3 p, float r) { return glm::length(Vec3{p.x, 0, p.z}) < 30 + r; };
  const Theme& theme = GetTheme(ThemeId::Harbour);
  auto* arena = BuildArena(parent, plan, theme);
  AddSunAndSky(*arena, theme);
  return arena;
}

void DressGate(GameObject& gate, Vec3 size, bool finish) {
  auto* banner = gate.GetComponent<engine::MeshRenderer>();
  if (!banner) banner = gate.AddComponent<engine::MeshRenderer>();
  // The banner hangs with its top edge at the trigger's height and runs into the pylons on both
  // sides.
  banner->meshData = looks::SizedMesh(PrimitiveShape::Box, {size.x + 1, 1.2f, 0.4f},
                                      {0, kGroundY + size.y - 0.6f, 0});
  banner->material = finish ? looks::Textured(looks::Picture::Checker, {1, 1, 1, 1}, {8, 1})
                            : looks::Glowing({0.1f, 0.6f, 1.0f, 1}, 0.5f);
  banner->boundsRadius = size.x * 0.6f;
  for (float side : {-1.0f, 1.0f}) {
    auto* pylon = GameObject::Create("Gate Pylon", &gate.transform());
    // With a trigger 12 wide the pylons stand at 6.6 and are 1 thick, so their inner faces at 6.1
    // leave the whole trigger open. As children of the gate they go wherever it goes.
    pylon->transform().localPosition = {side * (size.x * 0.5f + 0.6f), kGroundY, 0};
    auto* box = pylon->AddComponent<engine::BoxCollider>();
    box->size = {1, size.y, 1};
    box->center = {0, size.y * 0.5f, 0};
    Part(*pylon, "Pylon", PrimitiveShape::Box, {0, size.y * 0.5f, 0}, {1, size.y, 1},
         looks::Textured(looks::Picture::HazardWall, {1, 1, 1, 1}, {1, 2}));
  }
}

GameObject* BuildYardArena(GameObject& parent) {
  ArenaPlan plan;
  plan.halfSize = 130;
  plan.seed = 7;
  plan.solidGround = true;
  plan.roads = {{{0, 0, -130}, {0, 0, 130}, 18}, {{-130, 0, 30}, {130, 0, 30}, 14}};
  // The cars start at the origin and the enemies wait 60 ahead: that stretch stays open.
  plan.keepClear = [](Vec3 p, float r) {
    // True when the footprint circle's extent reaches into the box of 70 by 95 each way round the
    // origin. Taking r off first keeps whole buildings out, not just their centres.
    return std::fabs(p.x) - r < 70 && std::fabs(p.z) - r < 95;
  };
  const Theme& theme = GetTheme(ThemeId::Downtown);
  auto* arena = BuildArena(parent, plan, theme);
  // A yaw of 0 leaves the high end toward +z, so cars heading that way drive up it.
  Ramp(*arena, {40, 0, -40}, 0, {6, 1.6f, 10});
  Ramp(*arena, {-40, 0, -40}, 0, {6, 1.6f, 10});
  AddSunAndSky(*arena, theme);
  return arena;
}

}  // namespace game::scenes
