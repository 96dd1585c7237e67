/*
 * Connects the kits' callbacks to the mission objects. Each reaction looks up the registry and
 * controller when it fires instead of capturing them, so it follows whichever ones are current and
 * does nothing when they are absent. Deaths pass through DispatchDeath, which sorts them by tag.
 */
#include "actors/kit_hooks.h"

#include "actors/enemy_dead_ai.h"
#include "mission/game_controller.h"
#include "mission/game_objects_container.h"
#include "mission/level_controller.h"
#include "mission/nos_blur.h"
#include "platform/indicators.h"
#include "platform/vehicle_kit.h"
#include "platform/weapon_kit.h"
#include "profile/constants.h"

namespace game {

namespace {

GameController* Controller() {
  auto* registry = GameObjectsContainer::Instance();
  return registry ? registry->gameController.get() : nullptr;
}

}  // namespace

void DispatchDeath(engine::Damage& dying) {
  auto* registry = GameObjectsContainer::Instance();
  if (!registry) return;
  engine::GameObject& obj = dying.gameObject();
  if (obj.CompareTag(Constants::playerTag)) {
    auto* level = registry->levelController.get();
    if (level && level->CheckLevelFailCondition())
      if (auto* gc = Controller()) gc->LevelFail();
  } else if (obj.CompareTag(Constants::enemyTag)) {
    // Raised before the kill is counted: the notifier's handlers take the car off the registry's
    // list and out of its group.
    if (auto* notifier = obj.GetComponent<EnemyDeadAI>()) notifier->OnDead.Raise();
    if (auto* gc = Controller()) gc->EnemyKilled();
  }
}

void InstallKitHooks() {
  auto& hooks = engine::DamageHooks::Current();
  hooks.onHitReported = [](engine::Damage& hit) {
    if (hit.gameObject().CompareTag(Constants::enemyTag))
      if (auto* gc = Controller()) gc->PlayDamageValueParticles(hit.transform().position());
  };
  // No tag check here: the bar is refreshed after an applied hit on any object, not just the
  // player's.
  hooks.onHitApplied = [](engine::Damage&) {
    if (auto* gc = Controller()) gc->UpdateHealthSlider();
  };
  // Plain assignment replaces the earlier function, so installing again does not stack reactions.
  hooks.onDeath = DispatchDeath;
  engine::VehicleCamera::SetThirdPersonStep([] { NOSBlurStep(); });
  engine::OffScreenIndicator::SetCanvasCreated([](engine::GameObject& canvas) {
    if (auto* registry = GameObjectsContainer::Instance()) registry->ui.indicationCanvas = &canvas;
  });
}

}  // namespace game
