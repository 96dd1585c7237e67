#pragma once
// The game's sounds, made in code: each clip a scene names gets samples from a recipe of the
// same name, made the first time something that mixes plays it and shared by every clip of that
// name and length. A name without a recipe stays silent.
#include <memory>
#include <string>
#include <vector>

namespace engine {
struct AudioClip;
}

namespace game::scenes::sounds {

// A clip of the scene's name and length with the recipe's samples.
std::shared_ptr<engine::AudioClip> Clip(const std::string& name, float seconds);
// The engine loop of a car, by the car's name: each car has its own voice.
std::shared_ptr<engine::AudioClip> EngineLoop(const std::string& car);
// Names with a recipe.
std::vector<std::string> Names();
// Makes the samples of every clip handed out so far, so the first shot of a fight does not
// wait for them.
void PrepareAll();

}  // namespace game::scenes::sounds
