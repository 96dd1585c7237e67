#pragma once
// Every scene of the game, registered with its name and build position.
namespace game::scenes {

void RegisterAllScenes();

}  // namespace game::scenes
