#include "actors/enemy_dead_ai.h"

#include "mission/game_objects_container.h"

namespace game {

void EnemyDeadAI::OnStart() {
  OnDead.Subscribe([self = engine::Ref<EnemyDeadAI>(this)] {
    if (auto* n = self.get()) n->Death();
  });
}

void EnemyDeadAI::Death() {
  auto* registry = GameObjectsContainer::Instance();
  if (!registry) return;
  auto& cars = registry->enemiesCarContainer;
  engine::GameObject* self = &gameObject();
  // A car placed in the level by hand is not listed; then nothing happens.
  for (auto it = cars.begin(); it != cars.end(); ++it)
    if (it->get() == self) {
      cars.erase(it);
      break;
    }
}

}  // namespace game
