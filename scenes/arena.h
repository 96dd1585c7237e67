#pragma once
// The places the game is played in, made of primitives: paved ground crossed by asphalt roads,
// walls at the bounds, blocks of buildings, ramps and barriers, a sun and a sky. Everything a
// car can run into is solid where it is drawn; the rest (road paint, grates) lies flat.
// Also the looks of the things placed in a level: shop windows that break, pickups, items.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/color.h"
#include "platform/math.h"
#include "platform/scene_object.h"

namespace game::scenes {

struct Theme {
  const char* name;
  engine::Color ground;  // tint of the paving
  std::array<engine::Color, 4> buildings;
  engine::Vec3 sunDirection;  // the way the light travels
  engine::Color sun;
  float sunIntensity;
  engine::Color ambient;
  float ambientIntensity;
  engine::Color sky, fog;
  float fogStart, fogEnd;
};

enum class ThemeId { Downtown, Harbour, Desert, Dusk };
const Theme& GetTheme(ThemeId id);
// Arcade levels take turns through the themes.
const Theme& LevelTheme(int levelIndex);

// "Sun" and "Sky" objects under parent: the directional light with shadows and the ambient
// light with the sky and fog colours.
void AddSunAndSky(engine::GameObject& parent, const Theme& theme);

struct RoadPiece {
  engine::Vec3 from, to;
  float width;
};

struct ArenaPlan {
  float halfSize = 200;  // walls stand this far from the centre on x and z
  engine::Vec3 centre{0.0f};
  std::vector<RoadPiece> roads;
  // Where the fighting or the racing happens: no building stands where this answers true for
  // a building's footprint (centre on the ground and the radius round it).
  std::function<bool(engine::Vec3, float)> keepClear;
  uint32_t seed = 1;
  // A solid slab under the ground for scenes that have no ground collider of their own.
  bool solidGround = false;
  // Depth of the band of buildings outside the walls: the skyline, out of every car's reach.
  float skyline = 0;
};

// Ground, roads, walls and buildings under parent. Returns the arena's root ("Arena").
engine::GameObject* BuildArena(engine::GameObject& parent, const ArenaPlan& plan,
                               const Theme& theme);

// Solid scenery: each stands on the ground and stops cars.
void Ramp(engine::GameObject& parent, engine::Vec3 at, float yawDegrees, engine::Vec3 size);
void Barrier(engine::GameObject& parent, engine::Vec3 at, float yawDegrees);
void Container(engine::GameObject& parent, engine::Vec3 at, float yawDegrees, engine::Color c);
void LampPost(engine::GameObject& parent, engine::Vec3 at);

// The gameplay levels' arena: a crossroads and a ring road inside walls, open for the fight,
// with ramps and lamps toward the walls and the city's towers beyond them. The player starts
// at the origin.
engine::GameObject* BuildCityArena(engine::GameObject& level, const Theme& theme, uint32_t seed);

// A shop window: its own object draws the intact pane, its hidden child "Shards" holds the
// broken pane; the frame and sign round it are a separate solid "Shop Front" beside it in
// `level`, which stays when the broken window goes.
void DressWindow(engine::GameObject& window, engine::GameObject& level, bool facingX);

enum class ItemLook {
  HealthBox,
  OilBarrel,
  CompanionStar,
  MoneyBills,
  Briefcase,
  VideoScreen,
  SparkGrate
};
// Gives a pickup's or item's mesh object its look (and, for a few, a slow spin and bob).
void DressItem(engine::GameObject& meshObject, ItemLook look);
// A coin standing on edge, turned about the vertical by whoever spins it.
void DressCoin(engine::GameObject& coin);

// Turns its object about the vertical and lets it bob, so pickups catch the eye.
class Hover : public engine::Component {
 public:
  float degreesPerSecond = 90;
  float bob = 0.15f;

  void OnStart() override { base_ = transform().localPosition; }
  void OnUpdate() override;

 private:
  engine::Vec3 base_{0.0f};
  float t_ = 0;
};

}  // namespace game::scenes

namespace game::scenes {

// The timed mission's course: a road from the start through every gate in turn, in a walled
// block of buildings. Gates are dressed as arches by DressGate.
engine::GameObject* BuildCourseArena(engine::GameObject& parent,
                                     const std::vector<engine::Vec3>& course, uint32_t seed);
// An arch over a gate's trigger: the banner on the gate's own object, solid pylons beside it.
void DressGate(engine::GameObject& gate, engine::Vec3 triggerSize, bool finish);

// The test bed's yard: a walled square with a road through it and buildings round the edge.
engine::GameObject* BuildYardArena(engine::GameObject& parent);

}  // namespace game::scenes
