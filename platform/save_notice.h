#pragma once
// Telling the player when progress is not being saved. The notice is the text the window shows
// and a headless run prints while the world's preferences store has changes it could not keep;
// it clears once a retry lands.
#include <string>

#include "platform/scene_object.h"

namespace engine {

class World;

// "Progress not saved: " + the store's reason; empty while everything written is saved.
std::string UnsavedProgressNotice();

// Retries the world's pending preference changes every `seconds` of real time, from the
// frame's polling phase.
void RetryUnsavedPrefs(World& world, double seconds = 3.0);

// Draws the notice across the top of the screen in the GUI pass, while there is one. Hosts put
// it on an object that lives for the whole run.
class SaveNotice : public Component {
 public:
  void OnGui() override;
};

}  // namespace engine
