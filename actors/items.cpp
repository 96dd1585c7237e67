/*
 * When the player enters, the item's kind decides the amount and whether the item is latched as
 * taken; the item then goes to the controller found through the registry.
 */
#include "actors/items.h"

#include "mission/game_controller.h"
#include "mission/game_objects_container.h"
#include "platform/physics.h"
#include "profile/constants.h"

namespace game {

void Items::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag(Constants::playerTag) || itemPickedUp_) return;
  auto* registry = GameObjectsContainer::Instance();
  int amount = 0;
  switch (itemType) {
    case ItemType::Health:
      // The latch is set before the controller is called, so a second player collider entering
      // cannot collect the item again.
      itemPickedUp_ = true;
      break;
    case ItemType::MoneyBriefcase:
      itemPickedUp_ = true;
      amount = kBriefcaseReward;
      if (registry) registry->lastMoneyBriefCaseCollided = &gameObject();
      break;
    case ItemType::MoneyPack:
      itemPickedUp_ = true;
      amount = kMoneyPackReward;
      break;
    case ItemType::ShowRewardedVideo:
      break;
    default:
      return;  // a kind outside the four does nothing
  }
  if (auto* gc = registry ? registry->gameController.get() : nullptr)
    gc->ItemPickUp(this, &gameObject(), amount);
}

}  // namespace game
