#pragma once
// What the cars look like: each vehicle and enemy kind assembled from primitives (body, cabin,
// four wheels that roll and steer, the gun or the rocket pod, lights), one table row per car.
// The players' cars are clean bright paint with white headlights; the enemies are dark,
// camouflaged and glare with red lamps.
#include <array>

#include "platform/color.h"
#include "platform/scene_object.h"

namespace game::scenes {

enum class CarWeapon { Gun, TwinGuns, Cannon };

struct CarLook {
  engine::Color paint;
  engine::Color accent;  // stripes, bumpers, the spoiler
  float length, width, bodyHeight;
  float cabinLength, cabinHeight, cabinShift;  // shift: along the car, + toward the nose
  float wheelRadius;
  bool noseSlope;  // a sloping bonnet rather than a square front
  bool spoiler;
  bool bullBar;
  bool roofLights;
  bool armour;  // side plates
  bool camo;
  CarWeapon weapon;
  bool rocketPod;
};

// Rows in the order of the vehicle and enemy tables.
extern const std::array<CarLook, 10> kVehicleLooks;
extern const std::array<CarLook, 4> kEnemyLooks;

// The wheels' places: front left, front right, rear left, rear right, at their axle heights.
std::array<engine::Vec3, 4> WheelPlaces(const CarLook& look);

// Builds the model under `car` (a "Model" child holding body, cabin, lights and the wheels'
// pivots with their WheelSpin). Launchers named "Gun" and "Rockets" already on the car get
// their barrels and are moved up to where those barrels point from. An enemy's lamps glare red
// and spikes stick out of its nose.
void BuildCarModel(engine::GameObject& car, const CarLook& look, bool enemy);

}  // namespace game::scenes
