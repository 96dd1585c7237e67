#pragma once
// What the kits aim at before a scene says otherwise. The kits have no tags of their own: the
// game names its tags here once, when the process starts, and every launcher, projectile and AI
// driver made afterwards starts with them.
#include <string>
#include <vector>

namespace engine {

struct KitTargets {
  std::vector<std::string> weapons;  // first target list of launchers and projectiles
  std::string drivers;               // first target of AI drivers

  // Process-wide; empty until the game names its tags.
  static KitTargets& Defaults();
};

}  // namespace engine
