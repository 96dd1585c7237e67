/*
 * Ties an enemy's death event to its reward and effects, and times the pop-up shown for a kill.
 */
#include "scenes/kill_effects.h"

#include "actors/animation_action_trigger.h"
#include "actors/enemy_dead_ai.h"
#include "actors/reward_on_death.h"
#include "mission/game_controller.h"

namespace game::scenes {

void KillEffects::OnStart() {
  auto* notifier = GetComponent<EnemyDeadAI>();
  if (!notifier) return;
  // The handler keeps an engine::Ref and checks it when called, so a death raised after this
  // component has gone does nothing.
  notifier->OnDead.Subscribe([self = engine::Ref<KillEffects>(this)] {
    auto* me = self.get();
    if (!me) return;
    if (auto* reward = me->GetComponent<RewardOnDeath>()) reward->GiveReward();
    auto* spot = engine::GameObject::Create("Kill Spot");
    spot->transform().SetPosition(me->transform().position());
    spot->transform().SetRotation(me->transform().rotation());
    if (auto* gc = GameController::Instance()) gc->TriggerDeathParticleEffect(spot->transform());
    engine::Destroy(spot, kSpotSeconds);
  });
}

void KillPopUpAnimation::OnUpdate() {
  // Stopping here once the time is up raises the end event once per showing; OnEnable restarts the
  // count.
  if (elapsed_ >= length) return;
  elapsed_ += engine::Time::deltaTime();
  if (elapsed_ < length) return;
  if (auto* trigger = GetComponent<AnimationActionTrigger>()) trigger->DisableEnemyKilledPopUp();
}

}  // namespace game::scenes
