#include "scenes/showroom.h"

#include <cmath>

#include "actors/cam_rotate.h"
#include "platform/vehicle_kit.h"
#include "scenes/arena.h"
#include "scenes/looks.h"
#include "scenes/vehicle_models.h"

namespace game::scenes {

namespace {

using engine::GameObject;
using engine::PrimitiveShape;
using engine::Vec3;
using looks::kGroundY;
using looks::Part;

constexpr float kSpin = 18;  // degrees per second while nobody drags

const Theme& ShowroomLight() {
  static const Theme theme{"Showroom",
                           {0.3f, 0.32f, 0.36f, 1},
                           {{{0.3f, 0.3f, 0.35f, 1},
                             {0.3f, 0.3f, 0.35f, 1},
                             {0.3f, 0.3f, 0.35f, 1},
                             {0.3f, 0.3f, 0.35f, 1}}},
                           {-0.35f, -0.85f, 0.4f},
                           {1, 0.96f, 0.9f, 1},
                           1.1f,
                           {0.45f, 0.5f, 0.62f, 1},
                           0.65f,
                           {0.12f, 0.16f, 0.26f, 1},
                           {0.12f, 0.16f, 0.26f, 1},
                           25,
                           70};
  return theme;
}

}  // namespace

GameObject* BuildShowroom() {
  auto* room = GameObject::Create("Showroom");
  auto floor = looks::Textured(looks::Picture::Pavement, {0.35f, 0.37f, 0.42f, 1}, {30, 30}, 0.3f);
  floor.castShadows = false;
  Part(*room, "Showroom Floor", PrimitiveShape::Plane, {0, kGroundY - 0.3f, 0}, {120, 1, 120},
       floor);
  Part(*room, "Turntable Disc", PrimitiveShape::Cylinder, {0, kGroundY - 0.15f, 0}, {8, 0.3f, 8},
       looks::Plain({0.2f, 0.21f, 0.24f, 1}, 0.8f));
  Part(*room, "Turntable Ring", PrimitiveShape::Cylinder, {0, kGroundY - 0.2f, 0},
       {8.5f, 0.25f, 8.5f}, looks::Glowing({0.2f, 0.7f, 1.0f, 1}, 0.8f));
  // Light columns in a ring round the floor.
  for (int i = 0; i < 8; ++i) {
    const float a = glm::radians(45.0f * static_cast<float>(i) + 22.5f);
    Part(*room, "Light Column", PrimitiveShape::Box,
         {14 * std::sin(a), kGroundY + 3.5f, 14 * std::cos(a)}, {0.6f, 7.6f, 0.6f},
         looks::Glowing({0.95f, 0.55f, 0.2f, 1}, 0.9f));
  }
  AddSunAndSky(*room, ShowroomLight());

  // The camera circles the car: its rig follows the turntable handle, which spins or is dragged.
  auto* rig = GameObject::Create("ShowroomRig", &room->transform());
  auto* eye = GameObject::Create("ShowroomCamera", &rig->transform());
  // Far enough back that the longest car, side on, turns clear of the screen's stats and buttons.
  eye->transform().localPosition = {0, 2.9f, -11.5f};
  eye->transform().LookAt({0, -0.05f, 0});
  auto* cam = eye->AddComponent<engine::Camera>();
  cam->fieldOfView = 40;
  auto* handle = GameObject::Create("Turntable", &room->transform());
  auto* turn = handle->AddComponent<CamRotate>();
  turn->camObj = rig;
  turn->target = handle;
  turn->speed = kSpin;

  return GameObject::Create("Display Models", &room->transform());
}

GameObject* ShowroomModel(GameObject& showroom, size_t vehicleIndex, const std::string& name) {
  auto* model = GameObject::Create(name, &showroom.transform());
  // The weapons the car carries in a mission, shown on their mounts.
  GameObject::Create("Gun", &model->transform());
  GameObject::Create("Rockets", &model->transform());
  BuildCarModel(*model, kVehicleLooks[vehicleIndex % kVehicleLooks.size()], false);
  model->SetActive(false);
  return model;
}

}  // namespace game::scenes
