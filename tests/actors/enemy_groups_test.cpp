/*
 * Plays enemy spawning and death handling through a loaded combat scene, stepping time and
 * checking counts. The fixtures fill in the scene's options and register it; a test then calls
 * Start, which loads the level, before it touches the group, player, HUD or state. Several tests
 * call Start again to get a fresh warm-up and no leftover cars. Spawn tests advance game time
 * around the 3 second warm-up and 30 second interval, with a margin on both sides of each limit.
 * Death tests apply damage directly and read the registry, kill count, HUD and log.
 */
#include "actors/ai_group.h"

#include <gtest/gtest.h>

#include <cmath>

#include "actors/enemy_dead_ai.h"
#include "actors/player_dead.h"
#include "actors/reward_on_death.h"
#include "profile/constants.h"
#include "profile/player_prefs_handler.h"
#include "support/audio_double.h"
#include "support/combat_scene.h"
#include "support/world_fixture.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Vec3;

class EnemyGroupTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    testsupport::RecordingAudio::Install();
    scene.levelsHaveGroup = true;
    scene.arcadeTarget = 1000;  // no win gets in the way of the group's timing
    scene.Register();
  }
  // Mode and level are read from the saved preferences, so both are set before Load. Mode 0 is the
  // arcade one, where the kill target applies.
  void Start() {
    PlayerPrefsHandler::SetSelectedMode(0);
    PlayerPrefsHandler::SetSelectedLevel(0);
    scene.Load();
  }
  // Enemy cars alive in the scene.
  static int Cars() {
    // The comparison binds tighter than +=, so each non-null entry adds 1.
    int n = 0;
    for (auto* d : engine::FindObjectsOfType<EnemyDeadAI>()) n += d != nullptr;
    return n;
  }
  // Deals exactly the hit points left, so a single call kills whatever the car's health. The
  // assertion leaves only this function when no car exists; the calling test carries on.
  static void KillOne() {
    auto* car = engine::FindObjectOfType<EnemyDeadAI>();
    ASSERT_NE(car, nullptr);
    auto* damage = car->GetComponent<engine::Damage>();
    damage->ApplyDamage(damage->hitPoints);
  }
  // Faces the player so that its heading is `degrees` away from the direction to the group.
  void TurnPlayerFromGroup(float degrees) {
    // With x before z, atan2 gives a yaw of 0 along +z and 90 along +x. A group straight along +x
    // with `degrees` 50 therefore turns the player to 140. The height difference is ignored.
    Vec3 to = scene.group()->transform().position() - scene.player()->transform().position();
    float yaw = glm::degrees(std::atan2(to.x, to.z)) + degrees;
    scene.player()->transform().SetRotation(engine::QuatFromEuler({0, yaw, 0}));
  }

  testsupport::CombatScene scene;
};

// Running clock of the first part: 2.9 s nothing, 3.1 s one car, 32.8 s still one, 33.1 s two,
// 63.1 s three, 123.1 s still three because of the cap. Each spawn takes one from
// maxObjectsToInstantiate, which starts at 20 and so reads 19 after the first car.
TEST_F(EnemyGroupTest, DefaultsWarmUpThenOneCarEveryThirtySecondsUpToThreeAndSpentAfterTwenty) {
  Start();
  AIGroup& g = *scene.group();
  RunGameSeconds(2.9);
  EXPECT_EQ(Cars(), 0);  // warm-up
  RunGameSeconds(0.2);
  EXPECT_EQ(Cars(), 1);
  EXPECT_EQ(g.maxObjectsToInstantiate, 19);
  RunGameSeconds(29.7);
  EXPECT_EQ(Cars(), 1);
  RunGameSeconds(0.3);
  EXPECT_EQ(Cars(), 2);
  RunGameSeconds(30);
  EXPECT_EQ(Cars(), 3);
  EXPECT_EQ(scene.registry().enemiesCarContainer.size(), 3u);
  RunGameSeconds(60);
  EXPECT_EQ(Cars(), 3);  // capped
  EXPECT_EQ(g.aliveCount(), 3u);

  // One dies long after the interval: the next comes on the next frame.
  KillOne();
  // No frame has run since the hit, so the group, the registry and the kill count must all be
  // updated inside ApplyDamage itself.
  EXPECT_EQ(g.aliveCount(), 2u);
  EXPECT_EQ(scene.registry().enemiesCarContainer.size(), 2u);
  EXPECT_EQ(scene.state().enemiesKilled, 1);
  RunFrames(1);
  EXPECT_EQ(Cars(), 3);

  // A death right after a spawn waits out the interval.
  KillOne();
  // The replacement appeared a frame ago and restarted the interval: 29 s is too short, 30.1 s is
  // enough.
  RunGameSeconds(29);
  EXPECT_EQ(Cars(), 2);
  RunGameSeconds(1.1);
  EXPECT_EQ(Cars(), 3);

  // Five cars have been spawned and two killed by now, leaving 15 in the budget. The first 15
  // rounds each kill one and get one back; the last three only drain the group. That makes 18
  // kills here and 20 in all.
  while (Cars() > 0) {
    KillOne();
    RunGameSeconds(30.1, 0.1f);
  }
  EXPECT_EQ(g.maxObjectsToInstantiate, 0);
  EXPECT_EQ(Cars(), 0);
  EXPECT_EQ(scene.state().enemiesKilled, 20);
  EXPECT_TRUE(scene.registry().enemiesCarContainer.empty());
}

// The limit of the view lies somewhere between 50 and 56 degrees, and -50 shows that it holds on
// both sides. Four seconds is past the warm-up, so a missing car can only be due to the view.
TEST_F(EnemyGroupTest, AGroupInThePlayersForwardViewWaits) {
  // Degrees between the player's heading and the direction to the group.
  const struct {
    float degrees;
    bool spawns;
  } cases[] = {{0, false}, {50, false}, {-50, false}, {56, true}, {90, true}, {180, true}};
  for (auto c : cases) {
    Start();
    TurnPlayerFromGroup(c.degrees);
    RunGameSeconds(4);
    EXPECT_EQ(Cars(), c.spawns ? 1 : 0) << c.degrees;
  }

  Start();  // turning away lets it spawn on that very frame
  // Ten seconds of waiting must not restart any timer: the spawn stays due and happens as soon as
  // the view allows it.
  TurnPlayerFromGroup(0);
  RunGameSeconds(10);
  EXPECT_EQ(Cars(), 0);
  TurnPlayerFromGroup(120);
  RunFrames(1);
  EXPECT_EQ(Cars(), 1);

  Start();  // told to ignore the view
  scene.group()->instantiateOnFacingPlayerFlag = true;
  TurnPlayerFromGroup(0);
  RunGameSeconds(4);
  EXPECT_EQ(Cars(), 1);
}

// The draw reaches up to 10 units either way on x and z. Around x = 198 that could give 208, which
// is off the ground, so such a point has to be brought back to 200 or less. The far group has no
// ground to snap to and keeps its raw draws, height included.
TEST_F(EnemyGroupTest, SpawnPointsSnapToTheWalkableAreaOrStayWhereTheyWereDrawn) {
  Start();
  // The scene's ground spans -200..200; one group on its edge, one far from any ground.
  auto* edge = GameObject::Create("Edge Group");
  edge->transform().SetPosition({198, 0, 0});
  auto* edgeGroup = edge->AddComponent<AIGroup>();
  auto* far = GameObject::Create("Far Group");
  far->transform().SetPosition({1000, 5, 1000});
  auto* farGroup = far->AddComponent<AIGroup>();
  // Set before the group's first frame, because that is when the number of points is fixed; the
  // edge group keeps the default of 3.
  farGroup->m_MaxCountAtATime = 30;
  RunFrames(1);

  ASSERT_EQ(edgeGroup->spawnPoints().size(), 3u);
  for (Vec3 p : edgeGroup->spawnPoints()) EXPECT_LE(p.x, 200.0f + 1e-3f);
  ASSERT_EQ(farGroup->spawnPoints().size(), 30u);
  // A corner point such as (9, 9) is about 12.7 from the centre, yet within 10 on each axis. About
  // 21% of the square lies outside the circle, so with even draws 30 points would all miss the
  // corners less than once in a thousand runs.
  bool outsideTheDisc = false;
  for (Vec3 p : farGroup->spawnPoints()) {
    Vec3 d = p - Vec3(1000, 5, 1000);
    EXPECT_LE(std::fabs(d.x), 10.0f);
    EXPECT_LE(std::fabs(d.z), 10.0f);
    EXPECT_FLOAT_EQ(d.y, 0.0f);
    outsideTheDisc |= glm::length(d) > 10.0f;
  }
  EXPECT_TRUE(outsideTheDisc);  // two separate draws fill the square, not only the circle
}

TEST_F(EnemyGroupTest, CarsAreChildrenOfTheGroupUnlessToldOtherwise) {
  for (bool children : {true, false}) {
    Start();
    // Has to be set before the warm-up ends, since the parent is checked on the first car.
    scene.group()->m_MakeAgentsChildren = children;
    RunGameSeconds(3.1);
    auto* car = engine::FindObjectOfType<EnemyDeadAI>();
    ASSERT_NE(car, nullptr);
    engine::Transform& t = car->transform();
    EXPECT_EQ(t.parent() == &scene.group()->transform(), children);
    if (!children) {
      EXPECT_EQ(t.parent(), nullptr);
      // Where and as it was created: on a spawn point, turned about the vertical only.
      bool onAPoint = false;
      for (Vec3 p : scene.group()->spawnPoints()) onAPoint |= glm::length(t.position() - p) < 0.5f;
      EXPECT_TRUE(onAPoint);
      // The dot product reaches 1 in size only when the car's up axis is vertical, so any pitch or
      // roll would show here.
      EXPECT_NEAR(std::fabs(glm::dot(t.up(), Vec3(0, 1, 0))), 1.0f, 1e-4f);
    }
  }
}

TEST_F(EnemyGroupTest, APausedGameHoldsTheWarmUpAndTheInterval) {
  Start();
  world->SetTimeScale(0);
  RunSeconds(10);
  EXPECT_EQ(Cars(), 0);
  world->SetTimeScale(1);
  RunGameSeconds(3.1);
  EXPECT_EQ(Cars(), 1);
  world->SetTimeScale(0);
  RunSeconds(60);
  EXPECT_EQ(Cars(), 1);
  world->SetTimeScale(1);
  RunGameSeconds(29.8);
  EXPECT_EQ(Cars(), 1);
  RunGameSeconds(0.3);
  EXPECT_EQ(Cars(), 2);
}

TEST_F(EnemyGroupTest, SwitchedOffOrEmptyGroupsSpawnNothing) {
  Start();
  scene.group()->m_EnableSpawning = false;
  // This group has a prefab and ignores the view, so having no slots is the only thing that keeps
  // it from spawning.
  auto* none = GameObject::Create("No Slots")->AddComponent<AIGroup>();
  none->m_Prefabs = {scene.enemy};
  none->m_MaxCountAtATime = 0;
  none->instantiateOnFacingPlayerFlag = true;
  RunGameSeconds(5);
  EXPECT_EQ(Cars(), 0);
  EXPECT_TRUE(none->spawnPoints().empty());
  scene.group()->m_EnableSpawning = true;  // the warm-up counted while it was off
  RunFrames(1);
  EXPECT_EQ(Cars(), 1);
}

// Calls WorldTest::SetUp directly and skips the parent fixture's, so no spawning group is asked
// for and the arcade target is 3. Cars come from SpawnEnemy instead, which keeps their number
// under the test's control.
class DeathDispatchTest : public EnemyGroupTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    testsupport::RecordingAudio::Install();
    scene.arcadeTarget = 3;
    scene.Register();
  }
  // Adds up plays over the whole pool, so the result counts numbers shown since the scene was
  // loaded, not those visible now.
  int DamageNumbers() const {
    int n = 0;
    for (auto& obj : scene.hud().damageValueParticles)
      n += obj->GetComponent<engine::ParticleSystem>()->playCount();
    return n;
  }
};

// Three cars die but the companion's tag keeps it out of the count. The two kills stay one short
// of the target of 3, so no win interferes.
TEST_F(DeathDispatchTest, EnemyDeathsCountByTagAndLeaveTheRegistry) {
  Start();
  auto* byHand = scene.SpawnEnemy({0, 0, 30});  // not listed anywhere, still a kill
  auto* listed = scene.SpawnEnemy({10, 0, 30});
  scene.registry().enemiesCarContainer.push_back(listed);
  auto* companion = scene.SpawnEnemy({-10, 0, 30});
  companion->tag = Constants::companionTag;
  int raised = 0;
  listed->GetComponent<EnemyDeadAI>()->OnDead.Subscribe([&] { ++raised; });
  RunFrames(1);

  for (auto* car : {byHand, listed, companion})
    car->GetComponent<engine::Damage>()->ApplyDamage(500);
  EXPECT_EQ(scene.state().enemiesKilled, 2);
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(scene.registry().enemiesCarContainer.empty());
  EXPECT_EQ(scene.hud().totalKillText->text, "2");
  RunFrames(1);
  EXPECT_EQ(Cars(), 0);  // all three destroyed
}

// Each enemy has its own timer, so the first three hits show two numbers. The hit at 0.15 s is too
// early and must not restart the wait: the one at 0.25 s shows, though only 0.1 s after it.
TEST_F(DeathDispatchTest, DamageNumbersAtMostEveryPointTwoSecondsPerEnemy) {
  Start();
  auto* a = scene.SpawnEnemy({0, 0, 30})->GetComponent<engine::Damage>();
  auto* b = scene.SpawnEnemy({10, 0, 30})->GetComponent<engine::Damage>();
  RunFrames(2);
  a->ApplyDamage(1);
  a->ApplyDamage(1);
  b->ApplyDamage(1);
  EXPECT_EQ(DamageNumbers(), 2);  // one each
  RunGameSeconds(0.15);
  a->ApplyDamage(1);
  EXPECT_EQ(DamageNumbers(), 2);
  RunGameSeconds(0.1);
  a->ApplyDamage(1);
  EXPECT_EQ(DamageNumbers(), 3);
  scene.playerDamage()->ApplyDamage(1);  // the player's hits show no number...
  EXPECT_EQ(DamageNumbers(), 3);
  EXPECT_FLOAT_EQ(scene.hud().healthSlider->value(), 0.99f);  // ...but refresh the bar
  // Hits without a number still hurt: four hits of 1 take the enemy from 30 to 26.
  EXPECT_EQ(a->hitPoints, 26);
}

// An arcade player has 100 hit points, so the first hit kills. The second comes before any frame
// has run, while the object still exists.
TEST_F(DeathDispatchTest, ThePlayerDiesOnceAndFailsOnlyWhileNothingIsDeclared) {
  Start();
  scene.playerDamage()->ApplyDamage(100);
  scene.playerDamage()->ApplyDamage(100);  // a dead object ignores further hits
  EXPECT_EQ(CountLogged("Level Fail Called"), 1);
  EXPECT_TRUE(scene.state().isLevelFailedCalledFlag);
}

TEST_F(DeathDispatchTest, KillRewardNeverDropsTheLastTemplate) {
  Start();
  scene.content->rewardsOnKill.pop_back();  // two left: "Reward A", "Reward B"
  auto* spot = GameObject::Create("Spot");
  spot->transform().SetPosition({5, 0, 5});
  auto* reward = spot->AddComponent<RewardOnDeath>();
  // With two templates left only "Reward A" may come. If "Reward B" had an even chance, 20 calls
  // would miss it about once in a million runs.
  for (int i = 0; i < 20; ++i) reward->GiveReward();
  int a = 0;
  for (auto* ps : engine::FindObjectsOfType<engine::ParticleSystem>()) {
    EXPECT_NE(ps->gameObject().name, "Reward B");
    if (ps->gameObject().name == "Reward A") {
      ++a;
      EXPECT_EQ(ps->transform().parent(), nullptr);
      EXPECT_FLOAT_EQ(glm::length(ps->transform().position() - Vec3(5, 0, 5)), 0.0f);
    }
  }
  EXPECT_EQ(a, 20);
}

// Enabling a second marker replaces the first. Destroying the second clears the instance, even
// though the first is still alive, so callers have to cope with null.
TEST_F(DeathDispatchTest, PlayerMarkerIsTheOneEnabledLast) {
  Start();
  auto* first = PlayerDead::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(&first->gameObject(), scene.player());
  auto* second = GameObject::Create("Other")->AddComponent<PlayerDead>();
  EXPECT_EQ(PlayerDead::Instance(), second);
  engine::Destroy(&second->gameObject());
  RunFrames(1);
  EXPECT_EQ(PlayerDead::Instance(), nullptr);  // never falls back to the earlier one
}

}  // namespace
}  // namespace game
