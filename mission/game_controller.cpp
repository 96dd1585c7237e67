/*
 * Runs the play scene: it builds the level for the chosen mode, keeps the coin, kill and health
 * displays current, handles pickups and kills, and takes a level to its win or fail panel. Scene
 * objects and panels are reached through GameObjectsContainer, while kill counts and the paused,
 * won and failed flags live in GameStateHandler. OnCreate must settle whether this controller is
 * the active one before OnEnable builds the level and OnStart fills the HUD. Endings run as
 * coroutines that wait between steps, so BtnClick stops them and restores the time scale before it
 * loads a scene.
 */
#include "mission/game_controller.h"

#include <string>

#include "actors/items.h"
#include "actors/kit_hooks.h"
#include "actors/sound_manger_gp.h"
#include "mission/game_objects_container.h"
#include "mission/game_state_handler.h"
#include "mission/level_controller.h"
#include "mission/registration.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/loading_screen.h"
#include "platform/ui.h"
#include "platform/vehicle_kit.h"
#include "platform/weapon_kit.h"
#include "profile/constants.h"
#include "profile/player_prefs_handler.h"

namespace game {

namespace {

// The instance is dereferenced unchecked, so the container must exist before any method here that
// uses it runs. The same holds for State() below.
GameObjectsContainer& Registry() {
  return *GameObjectsContainer::Instance();
}
UI& Hud() {
  return Registry().ui;
}
GameStateHandler& State() {
  return *GameStateHandler::Instance();
}

// An empty reference is skipped, so callers can pass HUD labels that a scene does not have.
void SetLabel(const engine::Ref<engine::Text>& label, int value) {
  if (auto* t = label.get()) t->text = std::to_string(value);
}

// A null object, or one with no particle system under it, is skipped, which lets callers pass
// optional effects unchecked.
void PlayParticles(engine::GameObject* obj) {
  if (!obj) return;
  if (auto* ps = obj->GetComponentInChildren<engine::ParticleSystem>(true)) ps->Play();
}

// The volume the player's sound setting asks for: any stored value but 0 is on, and so is a
// profile that has never stored one.
float SoundSettingVolume() {
  return engine::PlayerPrefs::GetInt("Sound", 1) != 0 ? 1.0f : 0.0f;
}

// An index from 0 to n - 2: the last entry of these arrays is never drawn (with one entry, 0).
int DrawButLast(size_t n) {
  // The upper bound is exclusive: 4 entries give Range(0, 3), so 0, 1 or 2. Callers must rule out
  // an empty array first, since there is no valid index to return for it.
  return engine::Random::Range(0, static_cast<int>(n) - 1);
}

}  // namespace

// ---- Lifecycle

void GameController::OnCreate() {
  RegisterOrStepAside(_instance, this);
  // If the slot holds another controller after the call, this one is marked, so that OnEnable and
  // OnStart build no second level and leave the HUD alone. The kit hooks are likewise installed
  // just for the controller that holds the slot.
  steppedAside_ = _instance.get() != this;
  if (!steppedAside_) InstallKitHooks();
}

void GameController::OnEnable() {
  if (steppedAside_) return;
  CreateLevel();
}

void GameController::OnStart() {
  if (steppedAside_) return;
  // Adding 0 leaves the balance as it is and just writes the stored total to the label.
  UpdateCoins(0);
  UpdateHealthSlider();
}

// The template stays empty when there is no prefabs container, the mode is unknown or the level
// index is out of range. Then nothing is instantiated and the registry's levelController keeps its
// earlier value, but the environment is still shown.
void GameController::CreateLevel() {
  auto& registry = Registry();
  const auto* prefabs = registry.prefabsContainer.get();
  engine::Template level;
  if (prefabs) {
    switch (PlayerPrefsHandler::SelectedMode()) {
      case 0: {
        int index = PlayerPrefsHandler::SelectedLevel();
        // Levels are indexed from 0: with 5 levels, 0 to 4 pick a template and 5 picks none.
        if (index >= 0 && index < static_cast<int>(prefabs->levels.size()))
          level = prefabs->levels[index];
        break;
      }
      case 1:
        level = prefabs->survivalMode;
        break;
      case 2:
        level = prefabs->freeMode;
        break;
      case 3:
        level = prefabs->coinsMode;
        break;
      default:
        break;
    }
  }
  if (level) {
    // The level controller is taken from the new copy, not the template, because EnemyKilled asks
    // it whether the running level is won.
    if (auto* copy = engine::Instantiate(level))
      registry.levelController = copy->GetComponentInChildren<LevelController>(true);
  }
  engine::SetShown(registry.environment, true);
}

// ---- HUD

void GameController::UpdateCoins(int coins) {
  // The amount is stored first and the total read back, so the label shows the saved balance and
  // not the amount added.
  PlayerPrefsHandler::IncreaseCoins(coins);
  SetLabel(Hud().coinsText, PlayerPrefsHandler::Coins());
}

void GameController::UpdateHealthSlider() {
  auto* player = Registry().player.get();
  auto* slider = Hud().healthSlider.get();
  if (!player || !slider) return;
  // Every hit anywhere asks, so the player's Damage is looked up again only when the player or
  // the hierarchy (components coming or going, parents changing) changed since.
  if (healthOf_ != player || healthEpoch_ != engine::HierarchyEpoch()) {
    // The player and epoch are remembered even when the lookup finds nothing, so a player without
    // a Damage is not searched again at every hit. The plain pointer kept here relies on the epoch
    // changing when a component goes away.
    healthOf_ = player;
    healthEpoch_ = engine::HierarchyEpoch();
    healthDamage_ = player->GetComponentInChildren<engine::Damage>(true);
  }
  auto* damage = healthDamage_;
  // With 30 of 120 points left the slider gets 0.25. Both values become floats before dividing, so
  // the fraction survives even if they are whole numbers.
  if (!damage) return;
  // Not clamped here: the slider's own range applies.
  slider->SetValue(static_cast<float>(damage->hitPoints) /
                   static_cast<float>(damage->maxHitPoints));
}

void GameController::PlayDamageValueParticles(engine::Vec3 particlePosition) {
  auto& numbers = Hud().damageValueParticles;
  if (numbers.empty()) return;
  // Unlike DrawButLast, this can pick every entry: 4 entries give an index from 0 to 3.
  auto* obj = numbers[engine::Random::Range(0, static_cast<int>(numbers.size()))].get();
  auto* cameraRig = Registry().mainCameraRccScript.get();
  auto* camera = cameraRig ? cameraRig->camera() : nullptr;
  if (!obj || !camera) return;
  // The hit is a point in the world, but the number effect is placed in screen coordinates, so the
  // position goes through the rig's camera. Without a camera the method has already returned.
  obj->transform().SetPosition(camera->WorldToScreenPoint(particlePosition));
  PlayParticles(obj);
}

// ---- Items and effects

void GameController::ItemPickUp(Items* itemPickUpObject, engine::GameObject* /*itemsPosition*/,
                                int rewardAmount) {
  if (!itemPickUpObject) return;
  auto& registry = Registry();
  const auto type = itemPickUpObject->itemType;
  // The freeze goes through the delayed list even with no wait, so that btnNotNowRewarded can
  // cancel it if it is still pending.
  if (type == Items::ItemType::ShowRewardedVideo) StartDelayedTimeScale(0, 0);
  const bool known = type == Items::ItemType::Health || type == Items::ItemType::MoneyBriefcase ||
                     type == Items::ItemType::MoneyPack ||
                     type == Items::ItemType::ShowRewardedVideo;
  // An unknown type leaves before the sound and the switch, so the item stays in the scene.
  if (!known) return;

  if (auto* source = registry.pickUpAudioSource.get()) {
    // The one pickup clip serves all four known types. Without a prefabs container the source's
    // clip is set to null.
    source->clip =
        registry.prefabsContainer ? registry.prefabsContainer->healthPickupAudioClip : nullptr;
    source->Play();
  }
  engine::GameObject* item = &itemPickUpObject->gameObject();
  switch (type) {
    case Items::ItemType::Health:
      // A health item does not heal here; it adds one kit to the count in the shared state.
      State().healthKitsAvailable += 1;
      engine::SetShown(registry.particleRewardOnHealthPickUp, true);
      PlayParticles(registry.particleRewardOnHealthPickUp.get());
      engine::Destroy(item, 0.3);
      break;
    case Items::ItemType::MoneyBriefcase:
      engine::SetShown(registry.particleRewardOnMoneyBriefcasePickUp, true);
      PlayParticles(registry.particleRewardOnMoneyBriefcasePickUp.get());
      UpdateCoins(rewardAmount);
      engine::Destroy(item, 0.3);
      break;
    case Items::ItemType::MoneyPack:
      // The effect is started through the registered controller; if there is none, the coins are
      // still paid.
      if (auto* gc = registry.gameController.get()) gc->MoveMoneyUpward();
      UpdateCoins(rewardAmount);
      engine::Destroy(item, 0.3);
      break;
    // The offer replaces the player's controls until btnNotNowRewarded swaps them back. Unlike the
    // other cases, this one does not destroy the item.
    case Items::ItemType::ShowRewardedVideo:
      engine::SetShown(Hud().watchVideoToGetReward, true);
      engine::SetShown(Hud().playerControlsPanel, false);
      break;
  }
}

// The scene object serves as a pattern and is left untouched. The copy is activated explicitly,
// because the original may be inactive, and it removes itself after 2 seconds, so several kills
// close together can each show their own.
void GameController::SpawnRisingMoney() {
  auto* original = Registry().particleMoneyUpwords.get();
  if (!original) return;
  engine::Transform& t = original->transform();
  auto* copy = engine::Instantiate(original, t.position(), t.rotation(), t.parent());
  if (!copy) return;
  copy->SetActive(true);
  engine::Destroy(copy, 2);
}

void GameController::MoveMoneyUpward() {
  SpawnRisingMoney();
}

void GameController::RewardOnKill(engine::Transform& positionToInstantiate) {
  const auto* prefabs = Registry().prefabsContainer.get();
  // The empty check must come before DrawButLast, which has no valid index for an empty array.
  if (!prefabs || prefabs->rewardsOnKill.empty()) return;
  engine::Instantiate(prefabs->rewardsOnKill[DrawButLast(prefabs->rewardsOnKill.size())],
                      positionToInstantiate.position(), positionToInstantiate.rotation());
}

void GameController::TriggerDeathParticleEffect(engine::Transform& positionToInstantiate) {
  auto& registry = Registry();
  // The money effects come before the prefabs check, so they play even when no death effects are
  // set up.
  PlayParticles(registry.particleMoneyOnKill.get());
  SpawnRisingMoney();
  const auto* prefabs = registry.prefabsContainer.get();
  if (!prefabs || prefabs->deathEffectsParticles.empty()) return;
  auto& effect = prefabs->deathEffectsParticles[DrawButLast(prefabs->deathEffectsParticles.size())];
  // The effect is made a child of the given transform, so it moves along with it.
  auto* copy = engine::Instantiate(effect, positionToInstantiate.position(),
                                   positionToInstantiate.rotation(), &positionToInstantiate);
  engine::Destroy(copy, 3);
}

// ---- Kills, win and fail

void GameController::EnemyKilled() {
  auto& state = State();
  // The kill is counted before the win condition is asked, so a condition that reads the count
  // includes this kill.
  state.enemiesKilled += 1;
  SetLabel(Hud().totalKillText, state.enemiesKilled);
  SetLabel(Hud().killPopUpText, state.enemiesKilled);
  engine::SetShown(Hud().killPopUp, true);
  auto* level = Registry().levelController.get();
  if (level && level->CheckLevelWinCondition()) StartCoroutine(LevelWinSequence());
}

void GameController::FillWeaponLaunchers() {
  // The list is rebuilt from the current player each time. With no player it stays empty, and
  // SetLauncherDisplays then does nothing.
  weaponLaunchers.clear();
  auto* player = Registry().player.get();
  if (!player) return;
  for (auto* l : player->GetComponentsInChildren<engine::WeaponLauncher>(true))
    weaponLaunchers.push_back(l);
}

void GameController::SetLauncherDisplays(bool on) {
  // Each reference is checked because btnResume uses the list filled at the pause, and a launcher
  // may have been destroyed in between.
  for (auto& ref : weaponLaunchers)
    if (auto* l = ref.get()) {
      l->showCrosshair = on;
      l->showHud = on;
    }
}

void GameController::ApplyUnlockRule() {
  // Only winning the highest unlocked level unlocks the next; there is no upper bound here.
  int unlocked = PlayerPrefsHandler::UnlockedLevel();
  // The unlocked level counts from 1 and the selected one from 0. With 3 unlocked, winning index 2
  // matches 2 + 1 and unlocks 4, while replaying index 0 compares 3 with 1 and changes nothing.
  if (unlocked == PlayerPrefsHandler::SelectedLevel() + 1)
    PlayerPrefsHandler::SetUnlockedLevel(unlocked + 1);
}

engine::Routine GameController::LevelWinSequence() {
  auto& state = State();
  // The flag is set before the first wait, so other code sees the win at once and not when the
  // panel appears.
  state.isLevelWinCalledFlag = true;
  engine::SetShown(Hud().gamePlayHud, false);
  if (auto* sound = Registry().soundManagerGp.get()) sound->PlayLevelWinSound();
  co_await engine::WaitForSeconds(0.4);

  engine::SetShown(Hud().congratulationsTextGameObject, true);
  engine::SetShown(Hud().survivedTextGameObject, true);
  co_await engine::WaitForSeconds(2);

  SetLabel(Hud().rewardKillTextLW, kRewardPerKill);
  SetLabel(Hud().totalKillTextLW, state.enemiesKilled);
  // Ten kills, for example, pay ten times kRewardPerKill plus one kLevelReward. The label and the
  // coins use this same sum, so they agree.
  const int reward = state.enemiesKilled * kRewardPerKill + kLevelReward;
  SetLabel(Hud().totalRewardGainTextLW, reward);
  UpdateCoins(reward);

  // The HUD was hidden at the start, but btnResume shows it again, so a pause and resume during
  // the waits could have brought it back.
  engine::SetShown(Hud().gamePlayHud, false);
  engine::SetShown(Hud().pausePanel, false);
  engine::SetShown(Hud().levelWinEffectsContainer, false);
  engine::SetShown(Hud().indicationCanvas, false);

  // The launchers are collected afresh before hiding their displays, since a list from an earlier
  // pause may be out of date or empty.
  FillWeaponLaunchers();
  SetLauncherDisplays(false);

  state.isLevelWinCalledFlag = true;
  // This is started directly and not through StartDelayedTimeScale, so CancelDelayedTimeScales
  // does not reach it; leaving the scene stops it with StopAllCoroutines.
  StartCoroutine(SetTimeScale(0, 0.3f));  // slow motion until the next scene load

  // The level can fail during the two waits above. In that case neither the unlock nor the win
  // panel follows.
  if (!state.isLevelFailedCalledFlag) {
    ApplyUnlockRule();
    engine::SetShown(Hud().gameWinPanel, true);
    engine::Debug::Log("Total Coins " + std::to_string(PlayerPrefsHandler::Coins()));
    state.isLevelWinCalledFlag = true;
    engine::SetShown(Hud().gamePlayHud, false);
    engine::Debug::LogError("Level Win Called");
  }
}

void GameController::LevelFail() {
  // Set before any waiting, so a win sequence already under way finds it at its own check and
  // shows no win panel.
  State().isLevelFailedCalledFlag = true;
  engine::SetShown(Hud().gamePlayHud, false);
  engine::SetShown(Hud().indicationCanvas, false);
  if (auto* sound = Registry().soundManagerGp.get()) sound->PlayLevelFailSound();
  StartCoroutine(LevelFailSequence());
  engine::Debug::LogError("Level Fail Called");
}

engine::Routine GameController::LevelFailSequence() {
  co_await engine::WaitForSeconds(0.4);
  engine::SetShown(Hud().filedToSurvivedTextGameObject, true);
  engine::SetShown(Hud().tryAgainTextGameObject, true);
  co_await engine::WaitForSeconds(2);
  engine::SetShown(Hud().levelFailEffectsContainer, false);
  engine::SetShown(Hud().gameOverPanel, true);
  engine::SetShown(Hud().gamePlayHud, false);
  // The game runs on for a second behind the panel before it freezes, about 3.4 seconds of waiting
  // in all. The scale then stays at 0 until something such as btnRetry or btnMainMenu sets it back
  // to 1.
  co_await engine::WaitForSeconds(1);
  engine::Time::SetTimeScale(0);
}

// ---- Buttons

void GameController::BtnClick(const std::string& name) {
  // The names are compared exactly as spelled, so a button must send the same string, including
  // "btnPasue".
  auto& state = State();
  auto load = [](const std::string& scene) { engine::LoadingScreen::LoadScene(scene); };
  auto resumeTime = [this] {
    // A pending delayed step of the pause or an offer must not freeze the game after it resumed.
    CancelDelayedTimeScales();
    engine::Time::SetTimeScale(1);
  };
  auto leaveTime = [this, &resumeTime] {
    // The loader keeps this scene for a few frames: a won or failed sequence still running
    // would slow or freeze the scene that comes next.
    StopAllCoroutines();
    // This comes after the stop, so no routine of this controller is left to lower the scale
    // again. It also empties the list of handles.
    resumeTime();
  };
  if (name == "btnPasue") {
    engine::SetShown(Hud().gamePlayHud, false);
    engine::SetShown(Hud().pausePanel, true);
    engine::SetShown(Hud().indicationCanvas, false);
    // This fills the list that btnResume later uses to turn the same displays back on.
    FillWeaponLaunchers();
    SetLauncherDisplays(false);
    // Resuming after 0.5 seconds, for example, cancels this step before its 0.8 seconds are up, so
    // time never slows.
    StartDelayedTimeScale(0.8f, 0.0001f);  // not 0: the pause menu's own effects keep moving
    state.isGamePaused = true;
    engine::AudioListener::SetVolume(0);
  } else if (name == "btnResume") {
    // The pause muted everything, so the volume is worked out again from the setting: a player who
    // turned sound off gets 0, not 1.
    engine::AudioListener::SetVolume(SoundSettingVolume());
    resumeTime();
    engine::SetShown(Hud().gamePlayHud, true);
    engine::SetShown(Hud().pausePanel, false);
    engine::SetShown(Hud().indicationCanvas, true);
    SetLauncherDisplays(true);
    state.isGamePaused = false;
  } else if (name == "btnRetry") {
    engine::AudioListener::SetVolume(SoundSettingVolume());
    leaveTime();
    // Loading the active scene again makes its controller build the level anew from the stored
    // mode and level.
    load(engine::SceneManager::GetActiveScene().name);
    state.isGamePaused = false;
  } else if (name == "btnMainMenu") {
    engine::AudioListener::SetVolume(SoundSettingVolume());
    state.isGamePaused = false;
    leaveTime();
    load(Constants::mainMenuName);
  } else if (name == "btnNext") {
    engine::AudioListener::SetVolume(SoundSettingVolume());  // the pause may have muted it
    leaveTime();
    // The new index must be stored before the scene loads, because CreateLevel reads it there:
    // after index 2 the same scene comes up with index 3.
    PlayerPrefsHandler::SetSelectedLevel(PlayerPrefsHandler::SelectedLevel() + 1);
    state.isGamePaused = false;
    load(engine::SceneManager::GetActiveScene().name);
  } else if (name == "btnNotNow") {
    // Closes the offer opened by IsNearToDieDangerHealthZone. Its pop-up flag is left set, so the
    // offer does not open again while that state lasts. The volume needs no restoring, as the
    // offers do not mute it.
    engine::SetShown(Hud().recoverHealthPannel, false);
    engine::SetShown(Hud().playerControlsPanel, true);
    resumeTime();
    state.isGamePaused = false;
  } else if (name == "btnNotNowRewarded") {
    engine::SetShown(Hud().watchVideoToGetReward, false);
    engine::SetShown(Hud().playerControlsPanel, true);
    resumeTime();
    state.isGamePaused = false;
  }
  // "btnWatchVideoHealth", "btnWatchVideoGranade", "btnWatchVideoGetReward" and any other name:
  // nothing.
}

// ---- Time scale

void GameController::SetTimeScale(float timeScaleValue) {
  engine::Time::SetTimeScale(timeScaleValue);
}

engine::Routine GameController::SetTimeScale(float waitTime, float timeScaleValue) {
  // The value is applied only after the wait, so stopping the coroutine before then leaves the
  // time scale untouched.
  co_await engine::WaitForSeconds(waitTime);
  engine::Time::SetTimeScale(timeScaleValue);
}

void GameController::StartDelayedTimeScale(float waitTime, float value) {
  // Finished handles are dropped at each new start, which keeps the list from growing over a long
  // session.
  std::erase_if(delayedScales_, [](const engine::RoutineHandle& h) { return !h.IsRunning(); });
  delayedScales_.push_back(StartCoroutine(SetTimeScale(waitTime, value)));
}

void GameController::CancelDelayedTimeScales() {
  // Just the steps started by StartDelayedTimeScale are stopped; win and fail sequences keep
  // running, which is why leaving the scene stops all coroutines as well.
  for (auto& h : delayedScales_) StopCoroutine(h);
  delayedScales_.clear();
}

// ---- Offers, NOS, store page

void GameController::IsNearToDieDangerHealthZone() {
  auto& state = State();
  // The flag lets the offer through once, however often low health is reported, and so prevents
  // repeated freezes.
  if (state.recoveryHealthPanelPopUpFlag) return;
  state.recoveryHealthPanelPopUpFlag = true;
  engine::SetShown(Hud().recoverHealthPannel, true);
  engine::SetShown(Hud().playerControlsPanel, false);
  StartDelayedTimeScale(0, 0);
}

void GameController::GetButtonDownNOSGas() {
  // Set on press and cleared on release, so a held button keeps the flag true between the two
  // calls.
  State().NOSInputFlag = true;
}

void GameController::GetButtonUpNOSGas() {
  State().NOSInputFlag = false;
}

void GameController::RateUs() {
  engine::Device::OpenURL(storePagePrefix + engine::Device::identifier());
}

// ---- Alternative end panels

engine::Routine GameController::GameSuccessPannel() {
  // Unlike LevelWinSequence, this path pays no coins and starts the slow motion before its wait,
  // not after it.
  auto& state = State();
  engine::Debug::LogError("Level WIn 2bnd");
  engine::SetShown(Hud().indicationCanvas, false);
  state.isLevelWinCalledFlag = true;
  StartCoroutine(SetTimeScale(0, 0.3f));
  co_await engine::WaitForSeconds(3);
  // A failure during the 3 seconds suppresses both the unlock and the win panel.
  if (!state.isLevelFailedCalledFlag) {
    ApplyUnlockRule();
    engine::SetShown(Hud().gameWinPanel, true);
    state.isLevelWinCalledFlag = true;
    engine::SetShown(Hud().playerControlsPanel, false);
    engine::SetShown(Hud().gamePlayHud, false);
  }
}

engine::Routine GameController::GameOverPannel() {
  auto& state = State();
  engine::SetShown(Hud().indicationCanvas, false);
  // Raised before the wait, so a win routine that reaches its own check meanwhile skips its panel.
  state.isLevelFailedCalledFlag = true;
  StartCoroutine(SetTimeScale(0, 0.3f));
  co_await engine::WaitForSeconds(3);
  engine::SetShown(Hud().gameOverPanel, true);
  engine::SetShown(Hud().playerControlsPanel, false);
  engine::SetShown(Hud().gamePlayHud, false);
  engine::SetShown(Hud().recoverHealthPannel, false);
  if (!state.isLevelWinCalledFlag) state.isLevelWinCalledFlag = true;
}

}  // namespace game
