#pragma once
// The game's reactions inside the platform kits: damage numbers, the health bar and the death
// dispatch by tag in the damage kit, the NOS blur in the vehicle camera, and the indicator
// canvas recorded in the HUD. Installed by the combat controller when it registers.
namespace engine {
class Damage;
}

namespace game {

void InstallKitHooks();

// The death dispatch: "Player" asks the level's fail check and fails the level; "Enemy" raises
// the car's death notifier and counts a kill; any other tag does nothing.
void DispatchDeath(engine::Damage& dying);

}  // namespace game
