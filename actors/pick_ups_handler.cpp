/*
 * The three triggers share Show, which activates the chosen effect and starts a coroutine that
 * hides it again.
 */
#include "actors/pick_ups_handler.h"

namespace game {

void PickUpsHandler::HealthPickedUpEffectTrigger() {
  Show(healthPickUpEffect);
}

void PickUpsHandler::OilPickUpEffectTrigger() {
  Show(oilPickUpEffect);
}

void PickUpsHandler::CompanionPickUpEffectTrigger() {
  Show(companionPickUpEffect);
}

void PickUpsHandler::Show(const engine::Ref<engine::GameObject>& effect) {
  if (auto* obj = effect.get()) {
    obj->SetActive(true);
    StartCoroutine(DisableObject(kEffectSeconds, effect));
  }
}

// The handle is taken by value because the coroutine outlives the call that started it.
engine::Routine PickUpsHandler::DisableObject(float timeValue,
                                              engine::Ref<engine::GameObject> objectToDisable) {
  co_await engine::WaitForSeconds(timeValue);
  // Read again after the wait, since the effect may have been destroyed in the meantime.
  if (auto* obj = objectToDisable.get()) obj->SetActive(false);
}

}  // namespace game
