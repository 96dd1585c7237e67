/*
 * When the player enters, the pickup applies its effect by kind, plays its sound, hides itself and
 * schedules its removal. Visual effects go through the handler on the entering collider, while
 * health is written straight to the damage component of the registry's player.
 */
#include "actors/pick_up.h"

#include "actors/pick_ups_handler.h"
#include "mission/game_controller.h"
#include "mission/game_objects_container.h"
#include "mission/level_controller.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/weapon_kit.h"
#include "profile/constants.h"

namespace game {

void PickUp::OnStart() {
  audioSource = GetComponent<engine::AudioSource>();
  if (!audioSource) audioSource = gameObject().AddComponent<engine::AudioSource>();
}

void PickUp::OnTriggerEnter(engine::Collider& other) {
  if (!other.CompareTag(Constants::playerTag)) return;
  auto* registry = GameObjectsContainer::Instance();
  auto* handler = other.GetComponent<PickUpsHandler>();
  switch (pickUpType) {
    case PickUpType::Oil:
      // Oil and companion act only through the handler; without one the pickup is still used up.
      if (handler) handler->OilPickUpEffectTrigger();
      break;
    case PickUpType::Companion:
      if (handler) handler->CompanionPickUpEffectTrigger();
      break;
    case PickUpType::Health: {
      auto* level = registry ? registry->levelController.get() : nullptr;
      // Outside arcade mode the template's value is overwritten with 200; with no level controller
      // the template's value stands.
      if (level && level->levelType != LevelController::LevelType::ArcadeMode)
        value = kOutsideArcadeHealth;
      if (handler) handler->HealthPickedUpEffectTrigger();
      auto* player = registry ? registry->player.get() : nullptr;
      if (auto* damage = player ? player->GetComponentInChildren<engine::Damage>(true) : nullptr) {
        damage->hitPoints += static_cast<int>(value);  // truncated toward zero
        // Caps the gain: 900 of 1000 plus 200 gives 1100, which is cut back to 1000.
        if (damage->hitPoints > damage->maxHitPoints) damage->hitPoints = damage->maxHitPoints;
      }
      // Must follow the change to the hit points, so that the slider is refreshed from the new
      // figure.
      if (auto* gc = registry ? registry->gameController.get() : nullptr) gc->UpdateHealthSlider();
      break;
    }
  }
  if (auto* source = audioSource.get()) {
    source->clip = pickUpSound;
    source->Play();
  }
  // The object lives on for a second so its audio source can be heard; with the collider off it
  // cannot be taken again meanwhile.
  if (auto* own = GetComponent<engine::Collider>()) own->SetEnabled(false);
  if (auto* mesh = gameObject().GetComponentInChildren<engine::MeshRenderer>(true))
    mesh->SetEnabled(false);
  // The pickup object's root is its parent's parent; a pickup placed higher removes what it has.
  engine::Transform* top = &transform();
  for (int i = 0; i < 2 && top->parent(); ++i) top = top->parent();
  engine::Destroy(&top->gameObject(), 1);
}

}  // namespace game
