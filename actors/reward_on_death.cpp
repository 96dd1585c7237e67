#include "actors/reward_on_death.h"

#include "mission/game_objects_container.h"

namespace game {

void RewardOnDeath::GiveReward() {
  auto* registry = GameObjectsContainer::Instance();
  const auto* prefabs = registry ? registry->prefabsContainer.get() : nullptr;
  if (!prefabs || prefabs->rewardsOnKill.empty()) return;
  // Upper bound count - 1, exclusive: the last template is never dropped.
  int index = engine::Random::Range(0, static_cast<int>(prefabs->rewardsOnKill.size()) - 1);
  engine::Instantiate(prefabs->rewardsOnKill[index], transform().position(),
                      transform().rotation());
}

}  // namespace game
