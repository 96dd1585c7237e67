#include "actors/pc_weapon_fire_system.h"

#include "platform/input.h"

namespace game {

void PcWeaponFireSystem::OnStart() {
  weapon = GetComponentInChildren<engine::WeaponController>();
}

void PcWeaponFireSystem::OnUpdate() {
  // Launch first: holding both fires the current weapon, then moves on to the next one.
  if (engine::Input::GetButton(kFireButton))
    if (auto* w = weapon.get()) w->LaunchWeapon();
  if (engine::Input::GetButton(kSwitchButton))
    if (auto* w = weapon.get()) w->SwitchWeapon();
}

}  // namespace game
