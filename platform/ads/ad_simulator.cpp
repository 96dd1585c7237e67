#include "platform/ads/ad_simulator.h"

#include <algorithm>

#include "platform/log.h"

namespace engine {

AdSimulator::AdSimulator(AdSimulatorSettings settings) : settings_(settings), rng_(settings.seed) {}

double AdSimulator::Now() {
  return World::Get().unscaledTime();
}

void AdSimulator::Schedule(double delaySeconds, std::function<void()> fn) {
  queue_.push_back({Now() + std::max(0.0, delaySeconds), nextOrder_++, std::move(fn)});
}

bool AdSimulator::DrawFill() {
  if (settings_.fillRate >= 1.0) return true;
  if (settings_.fillRate <= 0.0) return false;
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < settings_.fillRate;
}

void AdSimulator::Poll() {
  const double now = Now() + 1e-9;
  std::vector<Pending> due;
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (it->due <= now) {
      due.push_back(std::move(*it));
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
  std::stable_sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  // Callbacks scheduled while these run wait for the next poll.
  // A callback into game code that throws is logged and the rest still run.
  for (auto& p : due) {
    try {
      p.fn();
    } catch (const std::exception& e) {
      Debug::LogException(e);
    }
  }
}

}  // namespace engine
