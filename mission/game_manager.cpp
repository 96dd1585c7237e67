/*
 * Reads the level, vehicle and mode from the profile when created, sets the scene up for that
 * mode, then moves toward one ending: MissionFail or MissionComplete, whichever comes first. Both
 * test and set isGameOver, which also tells OnDestroy that the play time is already counted. The
 * visible part of an ending runs as a coroutine, and a completed mission's balance is stored only
 * after its coin counts have played. Restart and Next reload the scene, so what must outlast a
 * mission travels through the stored preferences.
 */
#include "mission/game_manager.h"

#include <cstdint>
#include <string>

#include "actors/sound_manager.h"
#include "platform/device.h"
#include "platform/physics.h"
#include "profile/keys.h"
#include "profile/player_prefs_handler.h"

namespace game {

namespace {

using engine::PlayerPrefs;

// Stored totals wrap like the store's 32-bit integers instead of overflowing.
int32_t WrapAdd(int32_t a, int64_t b) {
  // The sum is formed in 64 bits and then cut to its low 32, so 2147483647 + 1 gives -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(a) + b));
}

// Drops the fraction. CalculateGameTime moves startTime to the same rounded value, so a fraction
// left out of one count falls into the next.
int WholeGameSeconds() {
  return static_cast<int>(engine::World::Get().time());
}

void SetText(const engine::Ref<engine::Text>& text, std::string value) {
  if (auto* t = text.get()) t->text = std::move(value);
}

// The interface sound player is scene content; a scene without one plays nothing.
void PlayOneShot(engine::ClipRef SoundManager::*clip) {
  if (auto* sound = SoundManager::instance.get()) sound->PlayOneShotClip(sound->*clip);
}

void StopOneShot() {
  if (auto* sound = SoundManager::instance.get()) sound->StopOneShotClip();
}

// Scales the current volume rather than setting a fixed one, so calls must pair up:
// MissionComplete's 0.5 is undone by CompleteSequence's 2.0, as in 0.8 to 0.4 to 0.8.
void ScaleMusic(float factor) {
  if (auto* sound = SoundManager::instance.get())
    if (auto* music = sound->bgAudioSource.get()) music->SetVolume(music->volume() * factor);
}

engine::Rigidbody* BodyOf(const engine::Ref<engine::GameObject>& vehicle) {
  auto* obj = vehicle.get();
  return obj ? obj->GetComponentInChildren<engine::Rigidbody>(true) : nullptr;
}

// The failed screen's headline: the text on its first child's first child.
engine::Text* HeadlineOf(engine::GameObject* panel) {
  // Each level's child count is tested before its first child is taken; a panel built differently
  // gives null and keeps its headline.
  if (!panel || panel->transform().childCount() == 0) return nullptr;
  auto* child = panel->transform().GetChild(0);
  if (child->childCount() == 0) return nullptr;
  return child->GetChild(0)->gameObject().GetComponent<engine::Text>();
}

// A key that was never stored reads as 0 and so counts as unclaimed.
bool Unclaimed(int achievement) {
  return PlayerPrefs::GetInt(Key("Achievement", achievement, "Claimed"), 0) == 0;
}

void MakeAvailable(int achievement) {
  PlayerPrefs::SetInt(Key("Achievement", achievement, "Available"), 1);
}

}  // namespace

void GameManager::OnCreate() {
  // Missions are played without touching the screen for long stretches.
  engine::Device::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
  instance = this;
  // Restart from the pause panel reloads the scene without undoing Pause's scale of 0, so a new
  // mission sets it back here.
  engine::Time::SetTimeScale(1);

  currentLevel = PlayerPrefsHandler::SelectedLevel();
  currentVehicle = PlayerPrefsHandler::PlayerSelected();
  currentMode = PlayerPrefsHandler::SelectedMode();
  // Both start equal, so coins - startCoins is what this mission has earned.
  coins = startCoins = PlayerPrefs::GetInt("Coins", 0);

  if (currentVehicle >= 0 && currentVehicle < static_cast<int>(vehiclesPrefabs.size())) {
    vehicleObj = engine::Instantiate(vehiclesPrefabs[currentVehicle], vehcileStartPos.position,
                                     vehcileStartPos.rotation);
  } else {
    // Content error: the profile names a vehicle this scene does not have.
    engine::Debug::LogError("GameManager: no vehicle template at index " +
                            std::to_string(currentVehicle) + "; no vehicle placed");
  }
  if (auto* vehicle = vehicleObj.get())
    vehicleTransform = {vehicle->transform().position(), vehicle->transform().rotation()};

  SetText(coinsTextGameplay, std::to_string(coins));

  auto* timerDisplay = timerText ? timerText->transform().parent() : nullptr;
  auto showTimer = [&](bool shown) {
    if (timerDisplay) engine::SetShown(&timerDisplay->gameObject(), shown);
  };
  // Mode 0 counts down from 150 s and modes other than 0 and 1 from 120 s. Mode 1 starts no
  // countdown, so the endings call Stop on a handle that was never assigned.
  if (currentMode == 0) {
    engine::SetShown(coinsObj, true);
    showTimer(true);
    timeLeft = kArcadeSeconds;
    timerCoroutine = StartCoroutine(Countdown());
  } else if (currentMode == 1) {
    engine::SetShown(coinsObj, true);
    showTimer(false);
  } else {
    engine::SetShown(coinsObj, false);
    if (coinsModePrefab) engine::Instantiate(coinsModePrefab);
    showTimer(true);
    timeLeft = kTimedModeSeconds;
    timerCoroutine = StartCoroutine(Countdown());
  }

  startTime = WholeGameSeconds();
  engine::SetShown(gameplayPanel, true);
}

void GameManager::OnDestroy() {
  // A mission that ended counted its time then; one left while running counts it now.
  if (!isGameOver) CalculateGameTime();
}

engine::Routine GameManager::Countdown() {
  co_await engine::NextFrame();
  ShowTime();
  co_await engine::WaitForSeconds(waitOneSecond);
  // The value is shown before its second is waited out and taken off, so the last one shown is 1
  // and the loop leaves at 0.
  while (timeLeft >= 1) {
    ShowTime();
    co_await engine::WaitForSeconds(waitOneSecond);
    timeLeft -= 1;
  }
  // MissionFail stops timerCoroutine, which is this very routine, so the call has to stay the last
  // thing done here.
  if (!isGameOver) MissionFail(1);
}

void GameManager::ShowTime() {
  SetText(timerText, std::to_string(timeLeft / 60) + colonText + std::to_string(timeLeft % 60));
}

// With 560 s stored, startTime 30 and now 95, the total becomes 625, which makes achievement 1
// available but not 3. Moving startTime forward lets this be called again without counting the
// same seconds twice.
void GameManager::CalculateGameTime() {
  const int now = WholeGameSeconds();
  const int32_t t = WrapAdd(PlayerPrefs::GetInt("GameTime", 0), int64_t{now} - startTime);
  startTime = now;  // each second is counted once
  PlayerPrefs::SetInt("GameTime", t);
  if (t >= 600 && Unclaimed(1)) MakeAvailable(1);
  if (t >= 1200 && Unclaimed(3)) MakeAvailable(3);
}

void GameManager::AddEarnings(int earned) {
  // The running total stops growing once achievement 5 is claimed. Until then 49500 plus 1000
  // gives 50500, which passes the mark.
  if (!Unclaimed(5)) return;
  const int32_t e = WrapAdd(PlayerPrefs::GetInt("GameEarnings", 0), earned);
  PlayerPrefs::SetInt("GameEarnings", e);
  if (e >= 50000) MakeAvailable(5);
}

void GameManager::MissionFail(int reason) {
  if (isGameOver) return;
  CalculateGameTime();
  SetText(coinsTextGameover, "Coins: " + std::to_string(coins));
  isGameOver = true;
  engine::SetShown(gameplayPanel, false);
  timerCoroutine.Stop();
  if (reason == 1)
    if (auto* headline = HeadlineOf(missionFailPanel.get())) headline->text = "Time's Up";
  StartCoroutine(FailedSequence());
  coinsEarned = coins - startCoins;
  // Coins from a failed mission still count toward achievement 5, though not toward the balance.
  AddEarnings(coinsEarned);
  // The balance is left as it was: a failed mission pays nothing.
}

engine::Routine GameManager::FailedSequence() {
  co_await engine::WaitForSeconds(waitOneSecond);
  PlayOneShot(&SoundManager::coinsCounting);
  engine::SetShown(missionFailPanel, true);
  engine::SetShown(vehicleObj, false);
}

void GameManager::MissionComplete() {
  if (isGameOver) return;
  isGameOver = true;
  CalculateGameTime();
  PlayOneShot(&SoundManager::levelCompleteClip);
  timerCoroutine.Stop();

  int u = PlayerPrefsHandler::UnlockedLevel();
  // Only a level at or beyond the unlocked count raises it, and by one: with u at 3, completing
  // level 3 gives 4, while with u at 5 replaying level 2 changes nothing. At 24 it stays put.
  if (u < kMaxUnlockedLevel && u <= currentLevel) {
    u += 1;
    PlayerPrefsHandler::SetUnlockedLevel(u);
  }
  // The count is tested whether or not it just rose, so a replay at 14 or 4 offers the achievement
  // again while it is unclaimed.
  if (u == 14 && Unclaimed(6)) {
    MakeAvailable(6);
  } else if (u == 4 && Unclaimed(4)) {
    MakeAvailable(4);
  }

  for (auto& star : stars)
    if (auto* image = star.get()) image->sprite = starGrey;
  ScaleMusic(0.5f);
  StartCoroutine(CompleteSequence());
}

engine::Routine GameManager::CompleteSequence() {
  co_await engine::WaitForSeconds(waitOneSecond);
  engine::SetShown(gameplayPanel, false);
  engine::SetShown(missionCompletePanel, true);
  engine::SetShown(vehicleObj, false);
  for (auto& star : stars) {
    if (auto* image = star.get()) engine::SetShown(&image->gameObject(), true);
    PlayOneShot(&SoundManager::coinPopClip);
    co_await engine::WaitForSeconds(0.8);
  }
  ScaleMusic(2.0f);
  if (currentMode == 1)
    for (size_t i = 0; i < str.size(); ++i) co_await engine::WaitForSeconds(waitTemp);

  coinsEarned = coins - startCoins;
  co_await CountUp(coinsEarnedText, "Coins Earned: ", coinsEarned);
  SetText(coinsEarnedText, "Coins Earned: " + std::to_string(coinsEarned));
  StopOneShot();

  co_await CountUp(levelCompleteRewardText, "Level Complete Reward: ", levelReward);
  SetText(levelCompleteRewardText, "Level Complete Reward: " + std::to_string(levelReward));
  StopOneShot();

  const int32_t total = WrapAdd(WrapAdd(coins, coinsEarned), levelReward);
  co_await CountUp(coinsTextGameComplete, "Total Coins: ", total);
  SetText(coinsTextGameComplete, "Total Coins: " + std::to_string(total));
  PlayerPrefs::SetInt("Coins", total);

  levelEarning = WrapAdd(coinsEarned, levelReward);
  AddEarnings(levelEarning);
}

// 50 even steps for 50 and more (the remainder shows with the exact value written after), one
// step per coin below that, none for nothing.
engine::Routine GameManager::CountUp(engine::Ref<engine::Text> text, std::string label, int value) {
  // A value of 1234 takes 50 steps of 24 and stops at 1200, so the caller must write the exact
  // figure afterwards; 30 takes 30 steps of 1. Zero or a negative value shows no step.
  const int steps = value >= 50 ? 50 : (value > 0 ? value : 0);
  const int step = value >= 50 ? value / 50 : 1;
  PlayOneShot(&SoundManager::coinsCounting);
  int shown = 0;
  for (int i = 0; i < steps; ++i) {
    shown += step;
    SetText(text, label + std::to_string(shown));
    co_await engine::WaitForSeconds(waitTemp);
  }
}

void GameManager::Pause() {
  engine::Time::SetTimeScale(0);
  isPaused = true;
  engine::SetShown(pausePanel, true);
  engine::SetShown(gameplayPanel, false);
  // The velocity is read before the vehicle is hidden, and Resume puts it back only after showing
  // the vehicle again.
  if (auto* body = BodyOf(vehicleObj)) velocity = body->velocity();
  engine::SetShown(vehicleObj, false);
  PlayOneShot(&SoundManager::buttonClickClip);
}

void GameManager::Resume() {
  engine::Time::SetTimeScale(1);
  isPaused = false;
  engine::SetShown(pausePanel, false);
  engine::SetShown(gameplayPanel, true);
  PlayOneShot(&SoundManager::buttonClickClip);
  engine::SetShown(vehicleObj, true);
  if (auto* body = BodyOf(vehicleObj)) body->SetVelocity(velocity);
}

void GameManager::Home() {
  // Leaving from the pause panel skips the mission-end placement; leaving from an end screen
  // enables it.
  if (!isPaused) engine::SetShown(adsCallerEnd, true);
  engine::SceneManager::LoadScene("home");
  PlayOneShot(&SoundManager::buttonClickClip);
}

void GameManager::Restart() {
  if (!isPaused) engine::SetShown(adsCallerEnd, true);
  engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().name);
  PlayOneShot(&SoundManager::buttonClickClip);
}

void GameManager::Next() {
  // The cast to int comes before the subtraction, so an empty list gives -1 instead of wrapping.
  // With 10 levels, 8 moves on to 9 and 9 replays itself. The choice is stored before the reload
  // because OnCreate reads it back.
  if (currentLevel < static_cast<int>(levelsPrefabs.size()) - 1) {
    currentLevel += 1;
    PlayerPrefsHandler::SetSelectedLevel(currentLevel);
  }
  engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().name);
  PlayOneShot(&SoundManager::buttonClickClip);
}

}  // namespace game
