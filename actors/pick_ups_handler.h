#pragma once
// On the player vehicle, beside the collider that enters pickups: shows each pickup's short
// effect on the vehicle for 2 s of game time.
#include "platform/engine.h"

namespace game {

class PickUpsHandler : public engine::Component {
 public:
  static constexpr float kEffectSeconds = 2;

  engine::Ref<engine::GameObject> healthPickUpEffect;
  engine::Ref<engine::GameObject> oilPickUpEffect;
  engine::Ref<engine::GameObject> companionPickUpEffect;

  void HealthPickedUpEffectTrigger();
  void OilPickUpEffectTrigger();
  void CompanionPickUpEffectTrigger();

 private:
  void Show(const engine::Ref<engine::GameObject>& effect);
  engine::Routine DisableObject(float timeValue, engine::Ref<engine::GameObject> objectToDisable);
};

}  // namespace game
