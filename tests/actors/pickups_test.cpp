/*
 * Checks what happens when a body drives into a pickup or an item: healing, coins, effects, sound
 * and removal. Start loads the scene for a mode, Place or PlaceItem puts the object at kSpot, and
 * Enter and Leave teleport a body in and out so that physics raises the trigger. Start comes
 * first, since the player and HUD belong to the loaded scene. Tables of cases reload the scene for
 * each row.
 */
#include "actors/pick_up.h"

#include <gtest/gtest.h>

#include "actors/items.h"
#include "actors/pick_ups_handler.h"
#include "profile/constants.h"
#include "profile/player_prefs_handler.h"
#include "support/audio_double.h"
#include "support/combat_scene.h"
#include "support/world_fixture.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Vec3;

// The two places are 25 units apart, so a body at one is clear of a trigger at the other.
constexpr Vec3 kAway{0, 0, 0};
constexpr Vec3 kSpot{0, 0, 25};

class PickUpTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    audio = &testsupport::RecordingAudio::Install();
    scene.arcadeTarget = 1000;
    scene.Register();
  }
  void Start(int mode = 0) {
    PlayerPrefsHandler::SetSelectedMode(mode);
    PlayerPrefsHandler::SetSelectedLevel(0);
    scene.Load();
  }
  // A pickup two levels below its root, at kSpot; returns the pickup.
  PickUp* Place(PickUp::PickUpType type, float value = 50) {
    auto* root = engine::Instantiate(testsupport::CombatScene::TriggerTemplate("Pick", true), kSpot,
                                     engine::kIdentity);
    // The component goes on the child that holds the collider, not on the root, so removing the
    // whole pickup means climbing to the root.
    auto* p =
        root->GetComponentInChildren<engine::BoxCollider>()->gameObject().AddComponent<PickUp>();
    p->pickUpType = type;
    p->value = value;
    p->pickUpSound = std::make_shared<engine::AudioClip>("ding", 0.5f);
    // The first frame lets the pickup set itself up, including adding its audio source, after its
    // fields have been filled in.
    RunFrames(1);
    return p;
  }
  Items* PlaceItem(Items::ItemType type) {
    auto* root = engine::Instantiate(testsupport::CombatScene::TriggerTemplate("Item", false),
                                     kSpot, engine::kIdentity);
    // Unlike a pickup, an item sits on the root itself.
    auto* item = root->AddComponent<Items>();
    item->itemType = type;
    RunFrames(1);
    return item;
  }
  // Moves the player (or another body) into the spot and out again; three frames hold at least
  // one physics step and the frame after it.
  void Enter(GameObject* who = nullptr) {
    (who ? who : scene.player())->transform().SetPosition(kSpot);
    RunFrames(3);
  }
  void Leave(GameObject* who = nullptr) {
    (who ? who : scene.player())->transform().SetPosition(kAway);
    RunFrames(3);
  }
  testsupport::RecordingAudio* audio = nullptr;
  testsupport::CombatScene scene;
};

// In mode 0 the value is added and cut to a whole number: 30 + 37.9 gives 67, and 70 + 50 stops at
// 100. In the rows for modes 1 to 3 the gain is 200 whatever the value: 500 becomes 700, 100
// becomes 300 with 37.9, and 1000 stops at the maximum of 1100.
TEST_F(PickUpTest, HealthHealsByLevelTypeTruncatedAndCappedAtTheMaximum) {
  // Arcade players have 100 of 100; the other modes add 1000 to both.
  const struct {
    int mode;
    float value;
    int before, after;
  } cases[] = {{0, 50, 30, 80},   {0, 50, 70, 100},    {0, 37.9f, 30, 67},  {0, 50, 100, 100},
               {1, 50, 500, 700}, {2, 50, 1000, 1100}, {3, 37.9f, 100, 300}};
  for (auto c : cases) {
    Start(c.mode);
    auto* pick = Place(PickUp::PickUpType::Health, c.value);
    // Set after Place has run its frame and just before entering, so the pickup is the only thing
    // that changes it.
    scene.playerDamage()->hitPoints = c.before;
    Enter();
    EXPECT_EQ(scene.playerDamage()->hitPoints, c.after) << c.mode << " " << c.value;
    EXPECT_FLOAT_EQ(scene.hud().healthSlider->value(),
                    static_cast<float>(c.after) / scene.playerDamage()->maxHitPoints);
    EXPECT_TRUE(scene.player()->transform().Find("Health Effect")->gameObject().activeSelf());
    EXPECT_FALSE(
        pick->GetComponent<engine::BoxCollider>()->enabled());  // taken even at full health
  }
}

TEST_F(PickUpTest, ATakenPickUpPlaysItsSoundHidesAndItsRootGoesASecondLater) {
  Start();
  auto* pick = Place(PickUp::PickUpType::Oil);
  GameObject* root = &pick->transform().root().gameObject();
  int hp = scene.playerDamage()->hitPoints;
  Enter();
  EXPECT_TRUE(scene.player()->transform().Find("Oil Effect")->gameObject().activeSelf());
  EXPECT_EQ(scene.playerDamage()->hitPoints, hp);
  auto* source = pick->GetComponent<engine::AudioSource>();  // added when it first ran
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(audio->LiveOn(pick->gameObject().name).size(), 1u);
  EXPECT_FALSE(root->GetComponentInChildren<engine::MeshRenderer>(true)->enabled());
  Leave();
  Enter();  // the collider is off: no second reaction
  EXPECT_EQ(audio->StartedOn(pick->gameObject().name).size(), 1u);
  // The frames spent in Enter and Leave count towards the second as well, so 0.8 s more stays just
  // short of it and another 0.2 s goes past.
  RunGameSeconds(0.8);
  EXPECT_NE(GameObject::Find("Pick"), nullptr);
  RunGameSeconds(0.2);
  EXPECT_EQ(GameObject::Find("Pick"), nullptr);
}

TEST_F(PickUpTest, OnlyThePlayerTakesPickUpsAndItems) {
  PlayerPrefsHandler::SetCoins(0);
  Start();
  // Low health and no coins, so that any healing or payment caused by the enemy would show.
  scene.playerDamage()->hitPoints = 10;
  auto* pick = Place(PickUp::PickUpType::Health);
  auto* item = PlaceItem(Items::ItemType::MoneyBriefcase);
  auto* enemy = scene.SpawnEnemy(kAway + Vec3(30, 0, 0));
  RunFrames(1);
  Enter(enemy);
  EXPECT_TRUE(pick->GetComponent<engine::BoxCollider>()->enabled());
  EXPECT_FALSE(item->itemPickedUp());
  EXPECT_EQ(scene.playerDamage()->hitPoints, 10);
  EXPECT_EQ(PlayerPrefsHandler::Coins(), 0);
}

// The second trigger comes at 1 s. At 1.95 s the effect is still on and at 2.05 s it is off; had
// the second trigger extended it, it would have lasted until 3 s. With time stopped, 5 s of
// running leave the effect on.
TEST_F(PickUpTest, EffectsShowForTwoGameSecondsFromTheFirstTrigger) {
  Start();
  auto* handler = scene.player()->GetComponent<PickUpsHandler>();
  GameObject* effect = &scene.player()->transform().Find("Companion Effect")->gameObject();
  handler->CompanionPickUpEffectTrigger();
  RunGameSeconds(1);
  handler->CompanionPickUpEffectTrigger();
  RunGameSeconds(0.95);
  EXPECT_TRUE(effect->activeSelf());
  RunGameSeconds(0.1);
  EXPECT_FALSE(effect->activeSelf());  // the first sequence switches it off
  world->SetTimeScale(0);
  handler->HealthPickedUpEffectTrigger();
  RunSeconds(5);
  EXPECT_TRUE(scene.player()->transform().Find("Health Effect")->gameObject().activeSelf());
}

// The second entry happens while the item still exists, so itemPickedUp has to block it: a
// briefcase leaves 5100 coins, not 10100.
TEST_F(PickUpTest, MoneyItemsPayOnceTheVideoOfferReactsOnEveryEntry) {
  const struct {
    Items::ItemType type;
    int coins;
  } cases[] = {{Items::ItemType::MoneyBriefcase, 5000},
               {Items::ItemType::MoneyPack, 2000},
               {Items::ItemType::Health, 0}};
  for (auto c : cases) {
    PlayerPrefsHandler::SetCoins(100);
    Start();
    auto* item = PlaceItem(c.type);
    Enter();
    Leave();
    Enter();  // back in before it is removed
    EXPECT_EQ(PlayerPrefsHandler::Coins(), 100 + c.coins) << static_cast<int>(c.type);
    EXPECT_TRUE(item->itemPickedUp());
    RunGameSeconds(0.4);
    EXPECT_EQ(GameObject::Find("Item"), nullptr);
  }
  // Reads the state left by the last row, so the Health case has to stay at the end of the table.
  EXPECT_EQ(scene.state().healthKitsAvailable, 2);  // one to start with, one collected

  Start();
  // The recorder still holds sounds from the earlier rows, so only the increase from here on is
  // compared.
  size_t sounds = audio->StartedOn("PickUpAudio").size();
  PlaceItem(Items::ItemType::ShowRewardedVideo);
  for (int entry = 0; entry < 2; ++entry) {
    Enter();
    EXPECT_TRUE(scene.hud().watchVideoToGetReward->activeSelf()) << entry;
    EXPECT_FLOAT_EQ(world->timeScale(), 0.0f) << entry;
    // Declined before leaving, because the offer has stopped game time and the trigger needs
    // physics steps to notice the exit and the next entry.
    scene.controller().BtnClick("btnNotNowRewarded");
    Leave();
  }
  EXPECT_EQ(audio->StartedOn("PickUpAudio").size(), sounds + 2);
  EXPECT_NE(GameObject::Find("Item"), nullptr);
}

}  // namespace
}  // namespace game
