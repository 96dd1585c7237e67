#pragma once
// The self-contained timed mission: places the chosen vehicle, runs the mode's countdown, ends
// the mission as failed or complete with its panels and coin counts, keeps the play-time and
// earnings statistics behind achievements 1, 3, 4, 5 and 6, and serves the pause, resume, home,
// restart and next-level buttons.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace game {

class GameManager : public engine::Component {
 public:
  struct Pose {
    engine::Vec3 position{0.0f};
    engine::Quat rotation = engine::kIdentity;
  };

  // Scene settings.
  engine::Ref<engine::GameObject> pausePanel;
  engine::Ref<engine::GameObject> gameplayPanel;
  engine::Ref<engine::GameObject> missionCompletePanel;
  // The text of its first child's first child is the headline that "Time's Up" overwrites.
  engine::Ref<engine::GameObject> missionFailPanel;
  // Indexed by the chosen vehicle.
  std::vector<engine::Template> vehiclesPrefabs;
  // Only its length is used: it bounds Next.
  std::vector<engine::Template> levelsPrefabs;
  engine::Ref<engine::GameObject> vehicleObj;
  engine::Ref<engine::GameObject> nextButton;
  // Created, where the template places itself, in modes other than 0 and 1.
  engine::Template coinsModePrefab;
  engine::Ref<engine::GameObject> coinsObj;
  // Carries the mission-end ad placement, which runs whenever this object is enabled.
  engine::Ref<engine::GameObject> adsCallerEnd;
  Pose vehcileStartPos;
  Pose vehicleTransform;
  engine::Ref<engine::Text> countText;
  // The countdown; its parent object is the timer display.
  engine::Ref<engine::Text> timerText;
  engine::Ref<engine::Text> coinsTextGameplay;
  engine::Ref<engine::Text> coinsTextGameover;
  engine::Ref<engine::Text> coinsEarnedText;
  engine::Ref<engine::Text> levelCompleteRewardText;
  engine::Ref<engine::Text> coinsTextGameComplete;
  engine::Ref<engine::Image> nitroBar;
  // Revealed in array order on the complete screen.
  std::vector<engine::Ref<engine::Image>> stars;
  engine::SpriteRef starYellow;
  engine::SpriteRef starGrey;

  // Run-time state.
  int currentLevel = 0;
  int currentVehicle = 0;
  int currentMode = 0;
  bool isGameOver = false;
  int coins = 0;
  int totalLaps = 0;
  int startCoins = 0;
  bool isPaused = false;
  int startTime = 0;
  static inline engine::Ref<GameManager> instance;
  engine::RoutineHandle writeTextCoroutine;
  int timeLeft = 0;
  std::string colonText = " : ";
  engine::RoutineHandle timerCoroutine;
  double waitOneSecond = 1.0;
  std::string str;
  // The step of every counting animation.
  double waitTemp = 0.02;
  int levelEarning = 0;
  int coinsEarned = 0;
  int levelReward = 0;
  engine::Vec3 velocity{0.0f};

  // Countdown lengths by mode.
  static constexpr int kArcadeSeconds = 150;
  static constexpr int kTimedModeSeconds = 120;
  // The unlocked-level count this manager never raises past.
  static constexpr int kMaxUnlockedLevel = 24;

  void OnCreate() override;
  void OnDestroy() override;

  // reason 1 means the time is up.
  void MissionFail(int reason);
  void MissionComplete();
  void Pause();
  void Resume();
  void Home();
  void Restart();
  void Next();

  // Adds the game time not counted yet to "GameTime" and makes achievements 1 and 3 available.
  void CalculateGameTime();

 private:
  engine::Routine Countdown();
  engine::Routine FailedSequence();
  engine::Routine CompleteSequence();
  engine::Routine CountUp(engine::Ref<engine::Text> text, std::string label, int value);
  void ShowTime();
  void AddEarnings(int earned);
};

}  // namespace game
