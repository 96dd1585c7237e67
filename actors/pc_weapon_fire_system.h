#pragma once
// Keyboard and mouse fire controls of a vehicle's weapons: "Fire1" held asks the weapon
// controller to launch every frame, "Fire2" held makes it switch to its next weapon every frame.
#include <string>

#include "platform/engine.h"
#include "platform/weapon_kit.h"

namespace game {

class PcWeaponFireSystem : public engine::Component {
 public:
  static inline const std::string kFireButton = "Fire1";
  static inline const std::string kSwitchButton = "Fire2";

  // Kept for the templates that set them; nothing drives with them.
  float Speed = 20.0f;
  float TurnSpeed = 100.0f;
  // The first controller on this object or below it, found when the component first runs.
  engine::Ref<engine::WeaponController> weapon;

  void OnStart() override;
  void OnUpdate() override;
};

}  // namespace game
