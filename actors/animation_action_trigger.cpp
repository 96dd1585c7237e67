/*
 * Switches the pop-up off through the HUD handle in the shared registry, not through its own
 * object.
 */
#include "actors/animation_action_trigger.h"

#include "mission/game_objects_container.h"
#include "platform/ui.h"

namespace game {

void AnimationActionTrigger::DisableEnemyKilledPopUp() {
  if (auto* registry = GameObjectsContainer::Instance())
    engine::SetShown(registry->ui.killPopUp, false);
}

}  // namespace game
