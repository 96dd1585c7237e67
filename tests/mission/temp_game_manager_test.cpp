/*
 * Checks a test bed that shows one selected car and switches enemy cars through toggles, with both
 * choices kept in PlayerPrefs. A registered builder creates the scene, so a restart makes new
 * objects whose state can only come from the store. Tests seed the store if they need to, call
 * Start, act through the manager or a toggle click, and compare which cars, toggles and enemies
 * are on. Seeding has to come before Start, because the stored choices are applied while the scene
 * comes up.
 */
#include "mission/temp_game_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"
#include "profile/keys.h"
#include "support/world_fixture.h"

namespace game {
namespace {

using engine::GameObject;
using engine::PlayerPrefs;

// The test bed as a scene would author it: four cars, three toggles bound to
// SetEnemiesCarToEnable (authored on, as a fresh toggle is), and a given number of enemy cars.
class TempGameManagerTest : public testsupport::WorldTest {
 protected:
  static constexpr int kCars = 4;
  static constexpr int kToggles = 3;

  // Only registers the builder. The scene is not loaded until Start, which leaves a test room to
  // seed PlayerPrefs or change the number of enemy objects first.
  void SetUp() override {
    WorldTest::SetUp();
    world->RegisterScene("TestBed", 3, [this] { Build(); });
  }

  // Runs at each load of TestBed. Toggle i, the key "car" followed by i, and enemy object i belong
  // together by index, so the order of the pushes matters.
  void Build() {
    auto* root = GameObject::Create("TestBed");
    auto* manager = root->AddComponent<TempGameManager>();
    for (int i = 0; i < kCars; ++i)
      manager->cars.push_back(GameObject::Create("Car" + std::to_string(i)));
    for (int i = 0; i < kToggles; ++i) {
      auto* toggle =
          GameObject::Create("Toggle" + std::to_string(i))->AddComponent<engine::Toggle>();
      // The binding ignores the new value it is given and passes only the index; the manager reads
      // the state from the toggles themselves.
      toggle->onValueChanged.Subscribe([manager, i](bool) { manager->SetEnemiesCarToEnable(i); });
      manager->enemyCars.push_back(toggle);
    }
    for (int i = 0; i < enemyObjects; ++i)
      manager->enemiesCarObjects.push_back(GameObject::Create("Enemy" + std::to_string(i)));
  }

  // The frame after the load lets the manager's start-up work finish before a test reads the
  // lists.
  void Start() {
    world->LoadSceneNow("TestBed");
    RunFrames(1);
  }

  // Searched for at each call because Restart replaces the manager; a pointer kept across a
  // restart would refer to the old scene.
  TempGameManager* Manager() { return engine::FindObjectOfType<TempGameManager>(); }

  std::vector<bool> CarsActive() {
    std::vector<bool> out;
    for (auto& car : Manager()->cars) out.push_back(car->activeSelf());
    return out;
  }
  // Despite its name, `enemyCars` holds the toggles; the cars they switch are in
  // `enemiesCarObjects`.
  std::vector<bool> TogglesOn() {
    std::vector<bool> out;
    for (auto& toggle : Manager()->enemyCars) out.push_back(toggle->isOn());
    return out;
  }
  std::vector<bool> EnemiesActive() {
    std::vector<bool> out;
    for (auto& enemy : Manager()->enemiesCarObjects) out.push_back(enemy->activeSelf());
    return out;
  }

  // One object per toggle unless a test changes it before Start; Build reads it at each load.
  int enemyObjects = kToggles;
};

// The toggles are authored on, so reading them as off shows that a missing key counts as off.
// Applying these defaults must leave the store without keys.
TEST_F(TempGameManagerTest, FreshStoreShowsCarZeroAndNoEnemiesWithoutWritingAnything) {
  Start();
  EXPECT_EQ(CarsActive(), (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(TogglesOn(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(EnemiesActive(), (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(PlayerPrefs::HasKey("CarNo"));
  for (int i = 0; i < kToggles; ++i) EXPECT_FALSE(PlayerPrefs::HasKey(Key("car", i))) << i;
}

TEST_F(TempGameManagerTest, SelectedCarSurvivesRestart) {
  Start();
  Manager()->SelectCar(2);
  EXPECT_EQ(CarsActive(), (std::vector<bool>{false, false, true, false}));
  Manager()->Restart();
  RunFrames(1);
  // One load comes from Start and one from Restart.
  EXPECT_EQ(world->sceneLoads(), 2);
  EXPECT_EQ(CarsActive(), (std::vector<bool>{false, false, true, false}));
  EXPECT_EQ(PlayerPrefs::GetInt("CarNo", -1), 2);
}

// With four cars, 4 is one past the last index and -1 lies before the first. The index is stored
// as given, neither clamped nor rejected, so the restart hides every car again.
TEST_F(TempGameManagerTest, SelectingACarOutsideTheArrayHidesEveryCarAndStoresTheIndex) {
  for (int no : {4, -1}) {
    SetUp();
    Start();
    Manager()->SelectCar(no);
    EXPECT_EQ(CarsActive(), (std::vector<bool>(kCars, false))) << no;
    // The default of 99 differs from both tested indices, so a key that was never written would
    // fail here.
    EXPECT_EQ(PlayerPrefs::GetInt("CarNo", 99), no);
    Manager()->Restart();
    RunFrames(1);
    EXPECT_EQ(CarsActive(), (std::vector<bool>(kCars, false))) << no;
  }
}

TEST_F(TempGameManagerTest, StoresEveryToggleAndAppliesThem) {
  Start();
  // Set without notification so that the binding does not run; nothing is stored until the
  // explicit call below.
  Manager()->enemyCars[0]->SetIsOnWithoutNotify(true);
  Manager()->enemyCars[2]->SetIsOnWithoutNotify(true);
  // Index 5 matches none of the three toggles, yet all three are stored: the call saves the whole
  // set and not just the toggle it names.
  Manager()->SetEnemiesCarToEnable(5);
  EXPECT_EQ(PlayerPrefs::GetInt("car0", -1), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("car1", -1), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("car2", -1), 1);
  EXPECT_EQ(EnemiesActive(), (std::vector<bool>{true, false, true}));

  // A player's press goes through the toggle's binding and is remembered across a restart.
  Manager()->enemyCars[2]->Click();
  EXPECT_EQ(PlayerPrefs::GetInt("car2", -1), 0);
  Manager()->Restart();
  RunFrames(1);
  EXPECT_EQ(TogglesOn(), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(EnemiesActive(), (std::vector<bool>{true, false, false}));
}

// Reading compares with 1 instead of testing for non-zero, so 7, 2 and -1 are off. Each row gets a
// new world, seeded before its scene is loaded.
TEST_F(TempGameManagerTest, OnlyAStoredOneReadsAsOn) {
  const struct {
    int stored;
    bool on;
  } cases[] = {{0, false}, {1, true}, {7, false}, {2, false}, {-1, false}};
  for (const auto& c : cases) {
    SetUp();
    PlayerPrefs::SetInt("car1", c.stored);
    Start();
    EXPECT_EQ(TogglesOn()[1], c.on) << c.stored;
    EXPECT_EQ(EnemiesActive()[1], c.on) << c.stored;
    EXPECT_EQ(TempGameManager::GetBool("car1"), c.on) << c.stored;
  }
}

TEST_F(TempGameManagerTest, RestoringTheTogglesKeepsEveryStoredChoice) {
  // The bound change events must not store toggles that have not been restored yet: the
  // authored-on toggles 1 and 2 would otherwise overwrite the stored 0 of car2.
  PlayerPrefs::SetInt("car0", 0);
  PlayerPrefs::SetInt("car1", 1);
  PlayerPrefs::SetInt("car2", 0);
  Start();
  EXPECT_EQ(TogglesOn(), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(EnemiesActive(), (std::vector<bool>{false, true, false}));
  // The store is read back as well, because the toggles could look right on screen while their
  // keys had been overwritten.
  EXPECT_EQ(PlayerPrefs::GetInt("car0", -1), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("car1", -1), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("car2", -1), 0);
}

// Toggle 2 has no partner among the two enemy objects. Its choice is still restored and stored,
// but applying it must stop at the end of the shorter list.
TEST_F(TempGameManagerTest, ToggleWithoutAnEnemyCarIsStoredButMovesNothing) {
  enemyObjects = 2;
  PlayerPrefs::SetInt("car2", 1);
  Start();
  EXPECT_EQ(TogglesOn(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(EnemiesActive(), (std::vector<bool>{false, false}));
  Manager()->enemyCars[0]->Click();
  EXPECT_EQ(PlayerPrefs::GetInt("car0", -1), 1);
  // The click on toggle 0 stores every toggle again, so car2 keeps its 1 only because toggle 2 was
  // restored as on.
  EXPECT_EQ(PlayerPrefs::GetInt("car2", -1), 1);
  EXPECT_EQ(EnemiesActive(), (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace game
