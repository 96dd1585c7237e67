#pragma once
// The interface sound player every scene carries, with the game's short clips.
namespace game {
class SoundManager;
}

namespace game::scenes {

SoundManager* BuildInterfaceSound();

}  // namespace game::scenes
