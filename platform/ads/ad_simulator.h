#pragma once
// What the four local ad-network simulators share: when an ad fills, how often, how long a shown
// ad stays on screen, and a queue of the network's callbacks delivered from the frame loop's
// polling phase. Simulators count real time, so a paused game still sees its ads fill and close.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/world.h"

namespace engine {

struct AdSimulatorSettings {
  double fillSeconds = 1.0;  // from a load or cache request to its result
  double fillRate = 1.0;     // share of requests that fill, 0 to 1
  double showSeconds = 3.0;  // how long a shown ad stays on screen
  uint32_t seed = 7;         // fill draws use their own generator, not the game's
};

// One ad on screen, for the window host to draw as an overlay.
struct AdOverlay {
  std::string network;
  std::string text;
};

class AdSimulator {
 public:
  explicit AdSimulator(AdSimulatorSettings settings);
  virtual ~AdSimulator() = default;
  AdSimulator(const AdSimulator&) = delete;
  AdSimulator& operator=(const AdSimulator&) = delete;

  // Runs every callback that is due, in the order they were scheduled.
  void Poll();
  virtual std::vector<AdOverlay> OnScreen() const = 0;

  AdSimulatorSettings& settings() { return settings_; }
  size_t PendingCallbacks() const { return queue_.size(); }

 protected:
  static double Now();
  // Queues fn for the first poll at least delaySeconds of real time from now.
  void Schedule(double delaySeconds, std::function<void()> fn);
  bool DrawFill();

  AdSimulatorSettings settings_;

 private:
  struct Pending {
    double due;
    long order;
    std::function<void()> fn;
  };
  std::vector<Pending> queue_;
  long nextOrder_ = 0;
  std::mt19937 rng_;
};

// Makes sim the world's service of kind Network and polls it each frame for as long as it stays
// the world's current one.
template <class Network, class Sim>
std::shared_ptr<Sim> InstallAdSimulator(World& world, std::shared_ptr<Sim> sim) {
  world.SetService<Network>(sim);
  std::weak_ptr<Sim> weak = sim;
  world.AddPoller([weak] {
    if (auto s = weak.lock()) s->Poll();
  });
  return sim;
}

// The world's service of kind Network, or a freshly installed simulator when none is set yet:
// the default configuration never reaches a real network.
template <class Network, class Sim>
Network& AdNetworkOrSimulator() {
  World& world = World::Get();
  if (auto* n = world.Service<Network>()) return *n;
  return *InstallAdSimulator<Network>(world, std::make_shared<Sim>(AdSimulatorSettings{}));
}

}  // namespace engine
