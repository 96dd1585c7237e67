#pragma once
// The gameplay scene's combat controller: creates the chosen level, keeps the HUD in step with
// coins, health and kills, applies collected items, runs the won and failed sequences, and
// dispatches the pause-menu and offer buttons by name.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace engine {
class Damage;
class WeaponLauncher;
}  // namespace engine

namespace game {

class Items;

class GameController : public engine::Component {
 public:
  static GameController* Instance() { return _instance.get(); }

  std::string SpecificationsOfGameController;
  std::vector<engine::Ref<engine::WeaponLauncher>> weaponLaunchers;
  // The store's listing address up to and including "id="; the app's identifier follows.
  std::string storePagePrefix = "market://details?id=";

  static constexpr int kRewardPerKill = 1000;
  static constexpr int kLevelReward = 1000;

  void OnCreate() override;  // registration (a second controller removes itself)
  void OnEnable() override;  // level creation
  void OnStart() override;   // shows the stored balance and the health bar

  void UpdateCoins(int coins);
  void UpdateHealthSlider();
  void PlayDamageValueParticles(engine::Vec3 particlePosition);
  void ItemPickUp(Items* itemPickUpObject, engine::GameObject* itemsPosition, int rewardAmount);
  void MoveMoneyUpward();
  void RewardOnKill(engine::Transform& positionToInstantiate);
  void TriggerDeathParticleEffect(engine::Transform& positionToInstantiate);
  void EnemyKilled();
  void LevelFail();
  void BtnClick(const std::string& name);
  void SetTimeScale(float timeScaleValue);
  // Waits waitTime seconds of game time, then sets the time scale.
  engine::Routine SetTimeScale(float waitTime, float timeScaleValue);
  void IsNearToDieDangerHealthZone();
  void GetButtonDownNOSGas();
  void GetButtonUpNOSGas();
  void RateUs();
  engine::Routine GameSuccessPannel();
  engine::Routine GameOverPannel();

 private:
  void CreateLevel();
  engine::Routine LevelWinSequence();
  engine::Routine LevelFailSequence();
  void ApplyUnlockRule();
  void SetLauncherDisplays(bool on);
  void FillWeaponLaunchers();
  // Starts a delayed time-scale change that a button setting the scale back to 1 cancels.
  void StartDelayedTimeScale(float waitTime, float value);
  void CancelDelayedTimeScales();
  // Makes a rising-money copy of the registry's template, gone after 2 s.
  void SpawnRisingMoney();

  bool steppedAside_ = false;
  // The player's Damage as the health bar last found it, and for which player and hierarchy.
  const engine::GameObject* healthOf_ = nullptr;
  engine::Damage* healthDamage_ = nullptr;
  uint64_t healthEpoch_ = 0;
  std::vector<engine::RoutineHandle> delayedScales_;
  static inline engine::Ref<GameController> _instance;
};

}  // namespace game
