#include "actors/coins_rotator.h"

namespace game {

void CoinsRotator::OnStart() {
  coins.clear();
  for (auto* child : transform().children()) coins.emplace_back(&child->gameObject());
}

void CoinsRotator::OnUpdate() {
  const float step = kDegreesPerSecond * engine::Time::deltaTime();
  // A coin picked up (destroyed) meanwhile is simply skipped.
  for (auto& coin : coins)
    if (auto* c = coin.get()) c->transform().Rotate({0, 1, 0}, step);
}

}  // namespace game
