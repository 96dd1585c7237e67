/*
 * Drives the test bed scene through its own buttons: one car is picked, two enemies are ticked,
 * and the scene is restarted. The active flags of the manager's objects, the stored ints and the
 * toggles must all agree on that choice.
 */
#include "scenes/test_bed_scene.h"

#include <gtest/gtest.h>

#include <vector>

#include "mission/temp_game_manager.h"
#include "scenes_fixture.h"

namespace {

class TestBedSceneTest : public testsupport::ScenesTest {
 protected:
  void Load() {
    world->LoadSceneNow(game::scenes::kTestBedName);
    RunFrames(1);
  }
  // Looked up on each call, so checks after a restart read the manager that exists then. Load()
  // must come first, because the result is dereferenced directly.
  game::TempGameManager& Manager() { return *engine::FindObjectOfType<game::TempGameManager>(); }
  std::vector<bool> CarsActive() {
    std::vector<bool> out;
    for (auto& car : Manager().cars) out.push_back(car->activeSelf());
    return out;
  }
  std::vector<bool> EnemiesActive() {
    std::vector<bool> out;
    for (auto& enemy : Manager().enemiesCarObjects) out.push_back(enemy->activeSelf());
    return out;
  }
  engine::Toggle* ToggleNamed(const std::string& name) {
    auto* obj = world->Find(name);
    return obj ? obj->GetComponent<engine::Toggle>() : nullptr;
  }
  // Only(4, {0, 2}) gives true, false, true, false; each index must be below count.
  static std::vector<bool> Only(size_t count, std::vector<size_t> on) {
    std::vector<bool> out(count, false);
    for (size_t i : on) out[i] = true;
    return out;
  }
};

TEST_F(TestBedSceneTest, ChosenCarAndTickedEnemiesComeBackAfterRestart) {
  Load();
  ASSERT_EQ(Manager().cars.size(), 10u);
  ASSERT_EQ(Manager().enemyCars.size(), 4u);
  EXPECT_EQ(CarsActive(), Only(10, {0}));  // a fresh store: car 0, nobody to fight
  EXPECT_EQ(EnemiesActive(), Only(4, {}));
  EXPECT_EQ(world->FindWithTag("Player").size(), 1u);

  ASSERT_TRUE(Press("Car2"));
  EXPECT_EQ(CarsActive(), Only(10, {2}));
  for (auto* name : {"EnemyToggle0", "EnemyToggle2"}) {
    auto* toggle = ToggleNamed(name);
    ASSERT_NE(toggle, nullptr) << name;
    // Click() flips the toggle, so it has to start off for the enemy to end up on.
    EXPECT_FALSE(toggle->isOn()) << name;
    ASSERT_TRUE(toggle->Click()) << name;
  }
  EXPECT_EQ(EnemiesActive(), Only(4, {0, 2}));
  EXPECT_EQ(Stored("CarNo"), 2);
  EXPECT_EQ(Stored("car0"), 1);
  // Stored() returns -1 for a missing key, so 0 shows the unticked enemy is written too.
  EXPECT_EQ(Stored("car1"), 0);
  EXPECT_EQ(Stored("car2"), 1);

  ASSERT_TRUE(Press("btnRestart"));
  RunFrames(2);
  EXPECT_EQ(CarsActive(), Only(10, {2}));
  EXPECT_EQ(EnemiesActive(), Only(4, {0, 2}));
  // Fetched by name again, since pointers taken before the restart may no longer be valid.
  EXPECT_TRUE(ToggleNamed("EnemyToggle2")->isOn());
  EXPECT_FALSE(ToggleNamed("EnemyToggle1")->isOn());
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

}  // namespace
