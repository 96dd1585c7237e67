#pragma once
// Sound for a windowed run: the system's default output device, or silence with one line.
namespace engine {
class World;
}

namespace host {

// Opens the default device and makes the game's clips ready to play; without a device one line
// says so and the game plays silent. Headless runs never call it.
void OpenSound(engine::World& world);

}  // namespace host
