#pragma once
// The real services of a desktop run, installed into the world before the first scene loads.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace engine {
class World;
}

namespace host {

struct ServiceOptions {
  // Where the profile and the device's files live; empty keeps the profile in memory only.
  std::filesystem::path dataDir;
  // Why there is no data directory, when dataDir is empty; the notice the player sees.
  std::string dataDirProblem;
  uint32_t seed = 1;
  // Headless runs have nobody to look at an ad, so simulated ads close quickly.
  bool headless = true;
  // Never start a browser: the headless player only logs addresses it would open.
  bool openAddresses = true;
  // Pings answered at once rather than by the network: the headless player's run must not hang
  // on how fast the machine answers an echo.
  bool steadyPing = false;
  // Called once the services that reach outside (HTTP, ping) are in and before anything uses
  // them: a recording or a playback stands between them and the game here.
  std::function<void(engine::World&)> outsideReady;
};

// Profile store, device, HTTP, ping, remote settings, the four ad-network simulators, input.
void InstallServices(engine::World& world, const ServiceOptions& options);

}  // namespace host
