#include "scenes/vehicle_models.h"

#include <algorithm>
#include <string>

#include "platform/physics.h"
#include "platform/wheel_spin.h"
#include "platform/wheels.h"
#include "scenes/looks.h"

namespace game::scenes {

namespace {

using engine::Color;
using engine::GameObject;
using engine::PrimitiveShape;
using engine::Vec3;
using looks::Part;

constexpr CarWeapon G = CarWeapon::Gun, T = CarWeapon::TwinGuns, C = CarWeapon::Cannon;

constexpr float kClearance = 0.22f;  // from the road to the underside of the body

float BodyBottom() {
  return looks::kGroundY + kClearance;
}
float BodyTop(const CarLook& l) {
  return BodyBottom() + l.bodyHeight;
}
float CabinTop(const CarLook& l) {
  return BodyTop(l) + l.cabinHeight;
}

engine::Quat About(float degrees, Vec3 axis) {
  return engine::AngleAxis(degrees, axis);
}

void Wheel(GameObject& pivot, const CarLook& look, bool front) {
  auto* spin = pivot.AddComponent<engine::WheelSpin>();
  spin->radius = look.wheelRadius;
  spin->steers = front;
  const float d = 2 * look.wheelRadius, w = 0.3f + 0.25f * look.wheelRadius;
  // The cylinder stands along y; laid on its side its axis is the axle.
  const auto side = About(90, {0, 0, 1});
  Part(pivot, "Tyre", PrimitiveShape::Cylinder, Vec3{0.0f}, {d, w, d},
       looks::Plain({0.07f, 0.07f, 0.08f, 1}, 0.05f), side);
  Part(pivot, "Hub", PrimitiveShape::Cylinder, Vec3{0.0f}, {d * 0.98f, w * 1.04f, d * 0.98f},
       looks::Textured(looks::Picture::WheelHub, {1, 1, 1, 1}, {1, 1}, 0.5f), side);
}

void Barrels(GameObject& mount, const CarLook& look, bool enemy) {
  const auto metal = looks::Plain({0.18f, 0.18f, 0.2f, 1}, 0.6f);
  const auto along = About(90, {1, 0, 0});
  Part(mount, "Gun Base", PrimitiveShape::Box, {0, -0.08f, -0.75f}, {0.45f, 0.22f, 0.5f},
       looks::Plain(look.accent, 0.3f));
  switch (look.weapon) {
    case CarWeapon::Gun:
      Part(mount, "Barrel", PrimitiveShape::Cylinder, {0, 0, -0.4f}, {0.12f, 0.8f, 0.12f}, metal,
           along);
      break;
    case CarWeapon::TwinGuns:
      for (float x : {-0.12f, 0.12f})
        Part(mount, "Barrel", PrimitiveShape::Cylinder, {x, 0, -0.4f}, {0.1f, 0.8f, 0.1f}, metal,
             along);
      break;
    case CarWeapon::Cannon:
      Part(mount, "Turret", PrimitiveShape::Sphere, {0, -0.02f, -0.8f}, {0.6f, 0.4f, 0.6f},
           looks::Plain(look.accent, 0.3f));
      Part(mount, "Barrel", PrimitiveShape::Cylinder, {0, 0, -0.45f}, {0.2f, 0.9f, 0.2f}, metal,
           along);
      break;
  }
  // The muzzle glows a little, in the side's colour.
  Part(mount, "Muzzle", PrimitiveShape::Box, {0, 0, 0.0f}, {0.14f, 0.14f, 0.06f},
       looks::Glowing(enemy ? Color{1, 0.25f, 0.1f, 1} : Color{1, 0.85f, 0.4f, 1}, 0.6f));
}

void RocketPod(GameObject& mount, const CarLook& look) {
  Part(mount, "Pod", PrimitiveShape::Box, Vec3{0.0f}, {0.5f, 0.34f, 0.9f},
       looks::Plain(look.accent, 0.35f));
  const auto along = About(90, {1, 0, 0});
  for (float x : {-0.12f, 0.12f}) {
    Part(mount, "Tube", PrimitiveShape::Cylinder, {x, 0.02f, 0.05f}, {0.18f, 0.9f, 0.18f},
         looks::Plain({0.12f, 0.12f, 0.12f, 1}, 0.4f), along);
    Part(mount, "Warhead", PrimitiveShape::Sphere, {x, 0.02f, 0.5f}, {0.15f, 0.15f, 0.15f},
         looks::Glowing({0.9f, 0.15f, 0.1f, 1}, 0.3f));
  }
}

}  // namespace

// paint, accent, length, width, body height, cabin length, cabin height, cabin shift, wheel
// radius, sloped nose, spoiler, bull bar, roof lights, armour, camo, weapon, rocket pod
const std::array<CarLook, 10> kVehicleLooks{{
    // Interceptor: a red coupe with a white stripe and a wing.
    {{0.85f, 0.1f, 0.1f, 1},
     {0.95f, 0.95f, 0.95f, 1},
     4.2f,
     1.9f,
     0.5f,
     1.7f,
     0.45f,
     -0.3f,
     0.38f,
     true,
     true,
     false,
     false,
     false,
     false,
     G,
     false},
    // Brawler: an orange muscle pickup behind a bull bar.
    {{0.95f, 0.45f, 0.05f, 1},
     {0.15f, 0.15f, 0.15f, 1},
     4.4f,
     2.0f,
     0.65f,
     1.4f,
     0.55f,
     0.4f,
     0.45f,
     false,
     false,
     true,
     false,
     false,
     false,
     T,
     false},
    // Wasp: a short yellow buggy on big wheels.
    {{0.98f, 0.82f, 0.05f, 1},
     {0.1f, 0.1f, 0.1f, 1},
     3.5f,
     1.8f,
     0.45f,
     1.3f,
     0.5f,
     -0.2f,
     0.5f,
     true,
     false,
     false,
     true,
     false,
     false,
     G,
     false},
    // Rhino: a tall armoured SUV in olive.
    {{0.4f, 0.5f, 0.3f, 1},
     {0.25f, 0.25f, 0.22f, 1},
     4.3f,
     2.1f,
     0.75f,
     2.4f,
     0.55f,
     -0.3f,
     0.48f,
     false,
     false,
     true,
     false,
     true,
     false,
     C,
     false},
    // Viper: a long low green sports car.
    {{0.1f, 0.75f, 0.3f, 1},
     {0.05f, 0.05f, 0.05f, 1},
     4.5f,
     1.9f,
     0.42f,
     1.5f,
     0.4f,
     -0.6f,
     0.36f,
     true,
     true,
     false,
     false,
     false,
     false,
     T,
     false},
    // Hammer: a blue truck with its cab up front.
    {{0.15f, 0.35f, 0.85f, 1},
     {0.85f, 0.85f, 0.88f, 1},
     4.6f,
     2.1f,
     0.7f,
     1.5f,
     0.7f,
     1.2f,
     0.5f,
     false,
     false,
     true,
     true,
     false,
     false,
     C,
     false},
    // Falcon: a white GT with blue stripes and a wing.
    {{0.93f, 0.94f, 0.96f, 1},
     {0.1f, 0.3f, 0.9f, 1},
     4.5f,
     2.0f,
     0.48f,
     1.8f,
     0.42f,
     -0.4f,
     0.4f,
     true,
     true,
     false,
     false,
     false,
     false,
     T,
     false},
    // Warlord: a navy and gold brute with plates.
    {{0.16f, 0.2f, 0.32f, 1},
     {0.9f, 0.7f, 0.15f, 1},
     4.4f,
     2.1f,
     0.65f,
     1.8f,
     0.5f,
     -0.2f,
     0.46f,
     false,
     true,
     true,
     true,
     true,
     false,
     C,
     false},
    // Phantom: a purple wedge of a supercar.
    {{0.5f, 0.15f, 0.8f, 1},
     {0.2f, 0.95f, 0.95f, 1},
     4.5f,
     2.05f,
     0.4f,
     1.4f,
     0.38f,
     -0.5f,
     0.37f,
     true,
     true,
     false,
     false,
     false,
     false,
     T,
     false},
    // Juggernaut: a dark red armoured hauler on the biggest wheels.
    {{0.5f, 0.08f, 0.08f, 1},
     {0.3f, 0.3f, 0.32f, 1},
     4.7f,
     2.2f,
     0.85f,
     1.6f,
     0.7f,
     1.0f,
     0.55f,
     false,
     false,
     true,
     true,
     true,
     false,
     C,
     false},
}};

const std::array<CarLook, 4> kEnemyLooks{{
    // Raider: a rusty camouflaged buggy.
    {{0.55f, 0.32f, 0.18f, 1},
     {0.2f, 0.16f, 0.12f, 1},
     3.8f,
     1.9f,
     0.5f,
     1.4f,
     0.45f,
     -0.3f,
     0.45f,
     true,
     false,
     true,
     false,
     false,
     true,
     G,
     false},
    // Hunter: a khaki camouflaged pickup with a red light bar.
    {{0.45f, 0.4f, 0.3f, 1},
     {0.55f, 0.08f, 0.06f, 1},
     4.2f,
     2.0f,
     0.6f,
     1.5f,
     0.5f,
     0.4f,
     0.45f,
     false,
     false,
     false,
     true,
     false,
     true,
     T,
     false},
    // Enforcer: a black armoured saloon with a white roof.
    {{0.12f, 0.12f, 0.14f, 1},
     {0.85f, 0.85f, 0.85f, 1},
     4.3f,
     2.0f,
     0.55f,
     2.0f,
     0.5f,
     -0.2f,
     0.42f,
     true,
     false,
     true,
     true,
     true,
     false,
     C,
     false},
    // Destroyer: a charcoal war truck with a rocket pod.
    {{0.22f, 0.2f, 0.2f, 1},
     {0.55f, 0.1f, 0.08f, 1},
     4.6f,
     2.2f,
     0.8f,
     1.6f,
     0.65f,
     1.0f,
     0.52f,
     false,
     false,
     true,
     true,
     true,
     true,
     C,
     true},
}};

std::array<Vec3, 4> WheelPlaces(const CarLook& l) {
  const float x = l.width * 0.5f, y = looks::kGroundY + l.wheelRadius;
  const float z = l.length * 0.5f - l.wheelRadius - 0.3f;
  return {Vec3{-x, y, z}, Vec3{x, y, z}, Vec3{-x, y, -z}, Vec3{x, y, -z}};
}

void BuildCarModel(GameObject& car, const CarLook& l, bool enemy) {
  auto* model = GameObject::Create("Model", &car.transform());
  const float bottom = BodyBottom(), top = BodyTop(l), cabinTop = CabinTop(l);
  const float halfLen = l.length * 0.5f;
  const auto paint = l.camo ? looks::Textured(looks::Picture::Camo, l.paint, {2, 2}, 0.2f)
                            : looks::Plain(l.paint, 0.5f);
  const auto accent = looks::Plain(l.accent, 0.35f);
  const auto glass = looks::Plain({0.1f, 0.14f, 0.2f, 1}, 0.9f);
  const auto wedgeBack = About(180, {0, 1, 0});  // a wedge's low edge toward the nose

  // Body: the sloped nose takes the front third off the top of the box.
  const float noseLen = l.noseSlope ? l.length * 0.3f : 0.0f;
  Part(*model, "Body", PrimitiveShape::Box, {0, bottom + l.bodyHeight * 0.5f, 0},
       {l.width, l.bodyHeight, l.length}, paint);
  if (l.noseSlope)
    Part(*model, "Bonnet", PrimitiveShape::Wedge, {0, top + 0.09f, halfLen - noseLen * 0.5f},
         {l.width * 0.96f, 0.18f, noseLen}, paint, wedgeBack);
  // Cabin: glass all round under a painted roof, the windscreen raked toward the nose.
  const float cabinW = l.width * 0.82f;
  Part(*model, "Cabin", PrimitiveShape::Box, {0, top + l.cabinHeight * 0.5f, l.cabinShift},
       {cabinW, l.cabinHeight, l.cabinLength}, glass);
  Part(*model, "Roof", PrimitiveShape::Box, {0, cabinTop + 0.03f, l.cabinShift},
       {cabinW * 1.02f, 0.07f, l.cabinLength * 1.02f}, paint);
  Part(*model, "Windscreen", PrimitiveShape::Wedge,
       {0, top + l.cabinHeight * 0.5f, l.cabinShift + l.cabinLength * 0.5f + 0.25f},
       {cabinW, l.cabinHeight, 0.5f}, glass, wedgeBack);
  // Stripe along the roof and the bumpers.
  Part(*model, "Stripe", PrimitiveShape::Box, {0, cabinTop + 0.07f, l.cabinShift},
       {0.3f, 0.02f, l.cabinLength}, accent);
  for (float end : {1.0f, -1.0f})
    Part(*model, "Bumper", PrimitiveShape::Box, {0, bottom + 0.1f, end * (halfLen + 0.06f)},
         {l.width * 1.02f, 0.2f, 0.14f}, accent);
  // Lamps: white ahead and red behind on the players' cars, red glare all round on enemies.
  const Color headlamp = enemy ? Color{1, 0.1f, 0.05f, 1} : Color{1, 0.97f, 0.85f, 1};
  for (float x : {-1.0f, 1.0f}) {
    Part(*model, "Headlamp", PrimitiveShape::Box,
         {x * l.width * 0.32f, top - 0.13f, halfLen + 0.01f}, {0.38f, 0.14f, 0.04f},
         looks::Glowing(headlamp, 0.9f));
    Part(*model, "Tail Lamp", PrimitiveShape::Box,
         {x * l.width * 0.36f, top - 0.13f, -halfLen - 0.01f}, {0.32f, 0.12f, 0.04f},
         looks::Glowing({0.9f, 0.05f, 0.05f, 1}, 0.7f));
  }
  if (l.spoiler) {
    Part(*model, "Wing", PrimitiveShape::Box, {0, top + 0.38f, -halfLen + 0.25f},
         {l.width * 0.95f, 0.06f, 0.42f}, accent);
    for (float x : {-1.0f, 1.0f})
      Part(*model, "Wing Post", PrimitiveShape::Box,
           {x * l.width * 0.3f, top + 0.18f, -halfLen + 0.25f}, {0.08f, 0.36f, 0.12f}, accent);
  }
  if (l.bullBar) {
    for (float y : {bottom + 0.25f, bottom + 0.55f})
      Part(*model, "Bull Bar", PrimitiveShape::Box, {0, y, halfLen + 0.22f},
           {l.width * 0.85f, 0.08f, 0.08f}, looks::Plain({0.6f, 0.6f, 0.62f, 1}, 0.8f));
    for (float x : {-0.35f, 0.35f})
      Part(*model, "Bull Bar", PrimitiveShape::Box, {x * l.width, bottom + 0.35f, halfLen + 0.18f},
           {0.08f, 0.55f, 0.08f}, looks::Plain({0.6f, 0.6f, 0.62f, 1}, 0.8f));
  }
  if (l.roofLights) {
    const Color lamp = enemy ? Color{1, 0.05f, 0.05f, 1} : Color{1, 0.65f, 0.1f, 1};
    Part(*model, "Light Bar", PrimitiveShape::Box,
         {0, cabinTop + 0.12f, l.cabinShift + l.cabinLength * 0.35f}, {cabinW * 0.8f, 0.1f, 0.18f},
         looks::Glowing(lamp, 0.8f));
  }
  // Enemies ram with spikes on the nose.
  if (enemy)
    for (float x : {-0.3f, 0.0f, 0.3f})
      Part(*model, "Spike", PrimitiveShape::Wedge, {x * l.width, bottom + 0.3f, halfLen + 0.35f},
           {0.16f, 0.22f, 0.5f}, looks::Plain({0.7f, 0.7f, 0.72f, 1}, 0.9f), About(180, {0, 1, 0}));
  if (l.armour)
    for (float x : {-1.0f, 1.0f})
      Part(*model, "Armour", PrimitiveShape::Box,
           {x * (l.width * 0.5f + 0.04f), bottom + l.bodyHeight * 0.5f, 0},
           {0.08f, l.bodyHeight * 0.75f, l.length * 0.5f},
           looks::Plain({0.35f, 0.35f, 0.37f, 1}, 0.6f));

  // Wheels: on the wheel colliders' objects when the car has them, so each drawn wheel sits
  // where its contact is worked out; a model for show gets its own pivots.
  std::vector<engine::WheelCollider*> colliders;
  for (auto* child : car.transform().children())
    if (auto* w = child->gameObject().GetComponent<engine::WheelCollider>()) colliders.push_back(w);
  const auto places = WheelPlaces(l);
  for (size_t i = 0; i < places.size(); ++i) {
    GameObject* holder = model;
    Vec3 at = places[i];
    if (colliders.size() == places.size()) {
      holder = &colliders[i]->gameObject();
      at = colliders[i]->center;
    }
    auto* pivot = GameObject::Create(i < 2 ? "Front Wheel" : "Rear Wheel", &holder->transform());
    pivot->transform().localPosition = at;
    Wheel(*pivot, l, i < 2);
  }

  // Weapons: the gun on the roof, the pod beside it; the launchers fire from their muzzles.
  const float mountY = cabinTop + 0.16f;
  auto mount = [&](const char* name, const char* spare) {
    if (auto* t = car.transform().Find(name)) return &t->gameObject();
    return GameObject::Create(spare, &model->transform());
  };
  auto* gun = mount("Gun", "Gun Mount");
  gun->transform().localPosition = {0, mountY, std::min(l.cabinShift + 0.9f, halfLen - 0.1f)};
  Barrels(*gun, l, enemy);
  auto* rockets = car.transform().Find("Rockets");
  if (rockets || l.rocketPod) {
    auto* pod = mount("Rockets", "Rocket Mount");
    pod->transform().localPosition = {l.width * 0.33f, mountY, l.cabinShift - 0.1f};
    RocketPod(*pod, l);
  }
}

}  // namespace game::scenes
