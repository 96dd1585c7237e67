/*
 * Drives the fire component with scripted buttons and counts the shots of each launcher. Vehicle
 * builds the car and leaves its controller and launchers in the fixture for the tests to inspect.
 * Where there is a controller, one frame runs before any button is pressed, so that the component
 * has found it; from then on each frame stands for one reading of the buttons.
 */
#include "actors/pc_weapon_fire_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/input.h"
#include "support/world_fixture.h"

namespace {

using engine::GameObject;
using engine::WeaponLauncher;

class PcWeaponFireSystemTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // Installed after the base SetUp, which provides the world it is attached to.
    input = engine::ScriptedInput::Install(*world);
  }
  // A vehicle whose controller sits on a child turret with `guns` launchers below it, each
  // free to fire on every frame.
  GameObject* Vehicle(int guns) {
    // A negative count gives a bare car with no controller, while 0 would give a controller with
    // no launchers. The fire component is added before the turret exists, so its search has to
    // happen later than that.
    auto* car = GameObject::Create("car");
    car->AddComponent<game::PcWeaponFireSystem>();
    if (guns < 0) return car;
    auto* turret = GameObject::Create("turret", &car->transform());
    controller = turret->AddComponent<engine::WeaponController>();
    controller->aimAtNearest = false;
    for (int i = 0; i < guns; ++i) {
      auto* l = GameObject::Create("gun", &turret->transform())->AddComponent<WeaponLauncher>();
      // No wait between shots, so the shot count equals the number of frames in which the launcher
      // fired.
      l->fireRate = 0;
      launchers.push_back(l);
    }
    return car;
  }
  std::vector<int> Shots() const {
    std::vector<int> out;
    for (auto* l : launchers) out.push_back(l->shotsFired());
    return out;
  }
  std::shared_ptr<engine::ScriptedInput> input;
  engine::WeaponController* controller = nullptr;
  std::vector<WeaponLauncher*> launchers;
};

// Only the current launcher fires: three held frames give it 3 shots and the other none.
TEST_F(PcWeaponFireSystemTest, FindsTheControllerBelowItAndFiresEveryFrameWhileHeld) {
  auto* car = Vehicle(2);
  RunFrames(1);
  EXPECT_EQ(car->GetComponent<game::PcWeaponFireSystem>()->weapon, controller);
  input->PressButton("Fire1");
  RunFrames(3);
  EXPECT_EQ(Shots(), (std::vector<int>{3, 0}));
  input->ReleaseButton("Fire1");
  RunFrames(3);
  EXPECT_EQ(Shots(), (std::vector<int>{3, 0}));
}

// The order shows in the result: switching first would have fired the second launcher and given
// {0, 1}.
TEST_F(PcWeaponFireSystemTest, BothButtonsInOneFrameLaunchFirstThenSwitch) {
  Vehicle(2);
  RunFrames(1);
  input->PressButton("Fire1");
  input->PressButton("Fire2");
  RunFrames(1);
  EXPECT_EQ(Shots(), (std::vector<int>{1, 0}));
  EXPECT_EQ(controller->currentWeapon, 1);
}

// Starting from 0, two frames lead to 1 and 2, and two more wrap to 0 and reach 1.
TEST_F(PcWeaponFireSystemTest, HoldingFire2SwitchesOncePerFrame) {
  Vehicle(3);
  RunFrames(1);
  input->PressButton("Fire2");
  RunFrames(2);
  EXPECT_EQ(controller->currentWeapon, 2);
  RunFrames(2);
  EXPECT_EQ(controller->currentWeapon, 1);  // round past the last one
  EXPECT_EQ(Shots(), (std::vector<int>{0, 0, 0}));
}

TEST_F(PcWeaponFireSystemTest, AVehicleWithoutAControllerIgnoresBothButtons) {
  auto* car = Vehicle(-1);
  input->PressButton("Fire1");
  input->PressButton("Fire2");
  EXPECT_NO_THROW(RunFrames(3));
  EXPECT_FALSE(car->GetComponent<game::PcWeaponFireSystem>()->weapon);
}

}  // namespace
