/*
 * Builds small scenes, fires launchers or applies damage directly, and checks the outcome on hit
 * points, hook calls and shot counts. Target and Gun set up the usual objects, the world is
 * stepped by frames or seconds so that shots can fly and waits can pass, and Hp reads back what a
 * target has left. Damage reports through the shared hooks in DamageHooks, which one test fills
 * with lambdas that write to a list.
 */
#include "platform/weapon_kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/world_fixture.h"

namespace {

using engine::BoxCollider;
using engine::Damage;
using engine::GameObject;
using engine::Vec3;
using engine::WeaponLauncher;

class WeaponKitTest : public testsupport::WorldTest {
 protected:
  // The box reaches one unit each way from the given position, so a target at z 20 is met at z 19.
  // Hit points stay at the component's default, which the tests count on being 100.
  GameObject* Target(const std::string& name, Vec3 at, const std::string& tag,
                     bool trigger = false) {
    auto* o = GameObject::Create(name);
    o->tag = tag;
    o->transform().SetPosition(at);
    auto* box = o->AddComponent<BoxCollider>();
    box->size = {2, 2, 2};
    box->isTrigger = trigger;
    o->AddComponent<Damage>();
    return o;
  }
  // A launcher on a body at the origin facing +z, aiming at "Enemy".
  WeaponLauncher* Gun() {
    auto* car = GameObject::Create("Shooter");
    car->tag = "Enemy";  // shots start inside their own car and must leave it unharmed
    car->AddComponent<Damage>();
    car->AddComponent<engine::Rigidbody>();
    car->AddComponent<BoxCollider>()->size = {2, 2, 4};
    // The gun is a child of the car, so transform().root() leads from it back to the shooter's own
    // Damage.
    auto* gun = GameObject::Create("Gun", &car->transform())->AddComponent<WeaponLauncher>();
    gun->targetTags = {"Enemy"};
    gun->damage = 10;
    return gun;
  }
  // Needs an object that carries Damage and still exists, since the pointer is used at once.
  static int Hp(GameObject* o) { return o->GetComponent<Damage>()->hitPoints; }
};

TEST_F(WeaponKitTest, ShotsHurtTheFirstTargetAndStopAtWallsButNotAtOtherTriggers) {
  auto* gun = Gun();
  auto* pickup = Target("Pickup", {0, 0, 10}, "Untagged", true);  // flown through
  auto* enemy = Target("Enemy", {0, 0, 20}, "Enemy");
  auto* behind = Target("Behind", {0, 0, 24}, "Enemy");
  // Off the first shot's path along +z, but exactly halfway to the later target at (20, 0, 20).
  auto* wall = Target("Wall", {10, 0, 10}, "Untagged");
  RunFrames(1);
  EXPECT_TRUE(gun->Launch());
  RunSeconds(1);
  EXPECT_EQ(Hp(enemy), 90);
  EXPECT_EQ(Hp(behind), 100);  // spent on the first
  EXPECT_EQ(Hp(pickup), 100);
  EXPECT_EQ(gun->lastShot(), nullptr);

  auto* beyond = Target("Beyond", {20, 0, 20}, "Enemy");
  RunFrames(1);
  EXPECT_TRUE(gun->LaunchAt(beyond->transform().position()));
  RunSeconds(1);
  EXPECT_EQ(Hp(beyond), 100);  // the wall took it
  // The wall has Damage too, but its tag is not among targetTags, so it stops the shot without
  // losing points.
  EXPECT_EQ(Hp(wall), 100);
  EXPECT_EQ(Hp(&gun->transform().root().gameObject()), 100);  // never its own car
}

TEST_F(WeaponKitTest, FireRateInGameTimeAndNoShotsWhileSwitchedOff) {
  auto* gun = Gun();
  // Four shots a second means 0.25 s between them: 0.2 s is too soon, and 0.2 + 0.06 = 0.26 s is
  // enough.
  gun->fireRate = 4;
  RunFrames(1);
  EXPECT_TRUE(gun->Launch());
  EXPECT_FALSE(gun->Launch());
  RunGameSeconds(0.2);
  EXPECT_FALSE(gun->Launch());
  RunGameSeconds(0.06);
  EXPECT_TRUE(gun->Launch());
  world->SetTimeScale(0);
  // Stepped in real seconds, because game time stands still at scale 0.
  RunSeconds(1);
  EXPECT_FALSE(gun->Launch());  // a paused game reloads nothing
  world->SetTimeScale(1);
  gun->SetEnabled(false);
  // A whole second is well past the 0.25 s wait, so the refusal that follows comes from the
  // launcher being disabled.
  RunGameSeconds(1);
  EXPECT_FALSE(gun->Launch());
  // The four refused launches are not counted.
  EXPECT_EQ(gun->shotsFired(), 2);
}

TEST_F(WeaponKitTest, DamageCallsTheHooksInOrderAndDiesOnce) {
  std::vector<std::string> calls;
  // The lambdas hold references to the local list, so they must not be called once the test has
  // returned.
  auto& hooks = engine::DamageHooks::Current();
  // Each entry records the points at the moment of the call. "report 20" from 30 points and 10
  // damage shows that the damage is taken off before the report.
  hooks.onHitReported = [&](Damage& d) {
    calls.push_back("report " + std::to_string(d.hitPoints));
  };
  hooks.onHitApplied = [&](Damage& d) { calls.push_back("hit " + std::to_string(d.hitPoints)); };
  hooks.onDeath = [&](Damage& d) {
    // Finding the wreck by name here proves it is made before the death hook, while the dying car
    // still exists.
    calls.push_back("death " + std::string(GameObject::Find("Wreck") ? "after wreck" : "no wreck"));
    EXPECT_TRUE(d.gameObject().IsAlive());
  };
  auto* car = Target("Car", {0, 0, 0}, "Enemy");
  auto* d = car->GetComponent<Damage>();
  d->hitPoints = 30;
  d->wreck = engine::MakeTemplate("Wreck", [](GameObject&) {});
  d->ApplyDamage(10);
  // Only the report is held back: the damage still counts, 20 - 10 = 10, and the applied hook
  // runs.
  d->ApplyDamage(10);  // within 0.2 s: no second report
  RunGameSeconds(0.25);
  // 10 - 15 = -5, so the points go below zero and the hooks see the negative value.
  d->ApplyDamage(15);
  d->ApplyDamage(15);  // dead: ignored
  EXPECT_EQ(calls, (std::vector<std::string>{"report 20", "hit 20", "hit 10", "report -5", "hit -5",
                                             "death after wreck"}));
  RunFrames(1);
  EXPECT_EQ(GameObject::Find("Car"), nullptr);
}

TEST_F(WeaponKitTest, ControllerSwitchesLaunchersAndAimsAtTheNearestTarget) {
  auto* car = GameObject::Create("Car");
  auto* controller = car->AddComponent<engine::WeaponController>();
  // Nobody hands these launchers to the controller. It lists them itself, and the checks below
  // expect creation order.
  for (const char* name : {"Cannon", "Rockets"}) {
    auto* l = GameObject::Create(name, &car->transform())->AddComponent<WeaponLauncher>();
    l->targetTags = {"Enemy"};
    l->range = 50;
  }
  auto* near = Target("Near", {30, 0, 0}, "Enemy");  // off to the side, in range
  Target("Far", {0, 0, 60}, "Enemy");                // ahead, out of range
  RunFrames(1);
  ASSERT_EQ(controller->launchers.size(), 2u);
  EXPECT_EQ(controller->current()->gameObject().name, "Cannon");
  EXPECT_EQ(controller->current()->NearestTarget(), near);
  // The launchers face +z and the target lies along +x, so this hit needs the shot to be aimed.
  EXPECT_TRUE(controller->LaunchWeapon());
  RunSeconds(1);
  EXPECT_EQ(Hp(near), 90);
  controller->SwitchWeapon();
  EXPECT_EQ(controller->current()->gameObject().name, "Rockets");
  // With two launchers the second switch wraps round to the first.
  controller->SwitchWeapon();
  EXPECT_EQ(controller->current()->gameObject().name, "Cannon");
}

}  // namespace
