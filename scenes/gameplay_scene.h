#pragma once
// The "GamePlay" scene and the content it creates: vehicle, enemy and level templates.
#include <memory>

#include "mission/prefabs_container.h"

namespace game::scenes {

inline constexpr int kGamePlayPosition = 2;

// The template holder: ten vehicles in the order the profile's "playerSelected" indexes them,
// 24 arcade levels, the three mode templates, kill rewards, death effects and clips.
std::shared_ptr<PrefabsContainer> MakeGamePlayContent();

// Registers "GamePlay": the registry with its HUD, the game state, the combat controller, the
// sound, the camera rig, the pause and mission-end panels with their ad placements, the probe.
void RegisterGamePlayScene();

}  // namespace game::scenes
