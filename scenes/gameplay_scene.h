#pragma once
// The "GamePlay" scene and the content it creates: vehicle templates and the level templates.
#include <memory>

#include "mission/prefabs_container.h"

namespace game::scenes {

// Vehicle templates, in the order the profile's "playerSelected" indexes them.
std::shared_ptr<PrefabsContainer> MakeGamePlayContent();

// Registers "GamePlay" at build position 2: the registry, the game state and the content.
void RegisterGamePlayScene();

}  // namespace game::scenes
