#pragma once
// Every scene of the game, registered with its name and build position, and the data assets
// the scenes read.
namespace game::scenes {

void RegisterAllScenes();

}  // namespace game::scenes
