#pragma once
// The building blocks every scene's world is made of: pictures drawn in code, materials, and a
// helper that puts a sized primitive under an object. Nothing here is downloaded; each texture
// is drawn once per run and shared, so equal parts batch together in the window.
#include <string>

#include "platform/render_model.h"
#include "platform/scene_object.h"
#include "platform/ui.h"

namespace game::scenes::looks {

using engine::Color;
using engine::GameObject;
using engine::Material;
using engine::PrimitiveShape;
using engine::TextureRef;
using engine::Vec2;
using engine::Vec3;

// The wheels stand on this height: the road's top face, just below the cars' bodies.
inline constexpr float kGroundY = -0.9f;

enum class Picture {
  Road,        // asphalt, edge lines along v, a dashed centre line
  Pavement,    // square slabs with joints; tinted for grass, sand or concrete
  Facade,      // one storey of wall with a window; repeat it for floors and bays
  HazardWall,  // concrete with yellow and black stripes along the bottom
  HealthBox,   // a red cross on white
  OilBarrel,   // bands round a barrel
  MoneyBills,  // a green note with a pale oval
  PlayScreen,  // a play triangle on a screen
  WheelHub,    // a rim with five spokes, on a tyre's face
  Checker,     // the finish line and the turntable's floor
  Camo,        // blotches for the enemy cars' bodies
};
TextureRef Texture(Picture picture);

Material Plain(Color color, float specular = 0.2f);
Material Textured(Picture picture, Color tint = {1, 1, 1, 1}, Vec2 scale = {1, 1},
                  float specular = 0.15f);
// Lamps, screens and flames: lit from inside as well as by the sun.
Material Glowing(Color color, float glow);

// A unit primitive scaled to `size` under `parent`, drawn with `material`. Returns its renderer,
// whose object carries the scale (so keep its children out of it).
engine::MeshRenderer* Part(GameObject& parent, const std::string& name, PrimitiveShape shape,
                           Vec3 at, Vec3 size, const Material& material,
                           engine::Quat rotation = engine::kIdentity);
// Dresses an existing object with a primitive at its own scale (1: the unit shape).
engine::MeshRenderer* Dress(GameObject& obj, PrimitiveShape shape, const Material& material);

// A primitive with its size, turn and offset baked into the vertices, for objects that cannot
// carry them (a collider shares their transform; a spinner owns their rotation). One mesh per
// distinct call, kept for the run.
engine::MeshRef SizedMesh(PrimitiveShape shape, Vec3 size, Vec3 offset = Vec3{0.0f},
                          engine::Quat turn = engine::kIdentity);

}  // namespace game::scenes::looks
