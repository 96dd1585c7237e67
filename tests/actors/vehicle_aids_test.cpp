/*
 * Runs the balance aid for cars, the breakable windows and the scenery effects in a small physics
 * world, mostly at one fixed physics step per frame. The base fixture builds cars and ground, and
 * the two later fixtures derive from it to reuse Step and add their own scene. Objects are placed
 * by hand, steps are run, and then drag, rotation, visibility or play counts are read back. Tests
 * that loop over cases call SetUp and TearDown themselves for a new world per case, and call SetUp
 * once more at the end so that the framework's own TearDown has a world to close.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "actors/balance_car.h"
#include "actors/break_window.h"
#include "actors/particles_effect_near_to_player.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/vehicle_kit.h"
#include "platform/wheels.h"
#include "support/world_fixture.h"

namespace {

using engine::BoxCollider;
using engine::GameObject;
using engine::Quat;
using engine::Ref;
using engine::Rigidbody;
using engine::Vec3;

class VehicleAidsTest : public testsupport::WorldTest {
 protected:
  // One physics step per frame.
  void Step(int n = 1) { RunFrames(n, world->fixedDeltaTime); }

  // A car with a shell round its centre and four wheels whose centres sit on the shell's floor.
  GameObject* Car(Vec3 euler, float speed) {
    auto* car = GameObject::Create("car");
    car->tag = "Player";
    car->transform().SetEulerAngles(euler);
    // With a threshold of 0 the body does not doze off, so a car at rest goes on being simulated.
    car->AddComponent<Rigidbody>()->sleepThreshold = 0;
    car->AddComponent<BoxCollider>()->size = {2, 1, 4};
    for (Vec3 at : {Vec3{-1, -0.5f, 1.5f}, Vec3{1, -0.5f, 1.5f}, Vec3{-1, -0.5f, -1.5f},
                    Vec3{1, -0.5f, -1.5f}}) {
      auto* w = GameObject::Create("wheel", &car->transform());
      w->transform().localPosition = at;
      w->AddComponent<engine::WheelCollider>();
    }
    // balance and body refer to the car made last; a test that builds a second car loses its hold
    // on the first one's parts.
    balance = car->AddComponent<game::BalanceCar>();
    balance->speed = speed;
    body = car->GetComponent<Rigidbody>();
    return car;
  }
  // A flat slab whose top is at y = -1, within reach of the wheels of a level car.
  GameObject* Ground(Vec3 at = {0, -1.5f, 0}, Vec3 size = {100, 1, 100}) {
    // The top lies at the centre's height plus half the thickness: -1.5 + 0.5 = -1 with the
    // defaults.
    auto* g = GameObject::Create("ground");
    g->transform().SetPosition(at);
    g->AddComponent<BoxCollider>()->size = size;
    return g;
  }
  static float Yaw(const GameObject* o) { return o->transform().eulerAngles().y; }
  static float Tilt(const GameObject* o) {
    // Rounding can push up().y slightly past 1, where acos gives NaN; the clamp keeps the result
    // between 0 and 180 degrees.
    return glm::degrees(std::acos(std::clamp(o->transform().up().y, -1.0f, 1.0f)));
  }

  game::BalanceCar* balance = nullptr;
  Rigidbody* body = nullptr;
};

TEST_F(VehicleAidsTest, WheelsTouchTheGroundBelowThemButNeverTheirOwnCar) {
  auto* car = Car({0, 0, 0}, 3);
  auto* wheel = car->transform().GetChild(0)->gameObject().GetComponent<engine::WheelCollider>();
  EXPECT_FALSE(wheel->isGrounded());  // inside its own shell, nothing else below
  auto* ground = Ground();
  EXPECT_TRUE(wheel->isGrounded());
  ground->transform().SetPosition({0, -1.9f, 0});  // top at -1.4: beyond radius + travel
  EXPECT_FALSE(wheel->isGrounded());
  ground->transform().SetPosition({0, -1.5f, 0});
  wheel->SetEnabled(false);
  EXPECT_FALSE(wheel->isGrounded());
}

TEST_F(VehicleAidsTest, AnyWheelOnTheGroundKeepsTheBodyLooseAndTheCarAsItIs) {
  struct Case {
    const char* name;
    bool patchUnderLastWheelOnly;
  } cases[] = {{"all wheels down", false}, {"one wheel down", true}};
  for (auto c : cases) {
    SetUp();
    // At speed 1000 a step's fraction would be 1000 x 0.02 = 20, far more than a full turn to
    // upright. If the aid acted even once, the 4 degree roll would be gone, so an unchanged
    // rotation shows that it stayed out.
    auto* car = Car({0, 30, 4}, 1000);
    if (c.patchUnderLastWheelOnly) {
      Vec3 w = car->transform().GetChild(3)->position();
      // The patch is 1 thick, so its top is 0.5 below the wheel's centre. At 0.5 wide it stays
      // clear of the other wheels, which are at least 2 away.
      Ground(w - Vec3{0, 1.0f, 0}, {0.5f, 1, 0.5f});
    } else {
      Ground();
    }
    Quat before = car->transform().rotation();
    Step(10);
    EXPECT_FLOAT_EQ(body->angularDrag, game::BalanceCar::kGroundedAngularDrag) << c.name;
    EXPECT_LT(engine::Angle(car->transform().rotation(), before), 0.01f) << c.name;
    TearDown();
  }
  SetUp();
}

TEST_F(VehicleAidsTest, LeavingTheGroundDampsTheBodyHard) {
  auto* ground = Ground();
  // Speed 0 takes the righting out of this test, leaving the drag as the one thing that changes.
  Car({0, 0, 0}, 0);
  Step(3);
  EXPECT_FLOAT_EQ(body->angularDrag, 0.1f);
  ground->SetActive(false);
  Step(1);
  EXPECT_FLOAT_EQ(body->angularDrag, 20.0f);
  // The airborne drag is read from the field again on a later step, so a change made in flight
  // takes effect.
  balance->angularDrag = 7;
  Step(1);
  EXPECT_FLOAT_EQ(body->angularDrag, 7.0f);
}

TEST_F(VehicleAidsTest, AirborneRightingKeepsTheHeadingAtEveryRate) {
  // Heading 40, nose up 20, rolled 30. A step is 0.02 s, so speed 50 is a fraction of 1.
  struct Case {
    float speed;
    int steps;
    float tiltAfter;  // degrees from upright; negative: unchanged
    float headingSlack;
    // Eased over many steps, each step's slerp swings the nose a little on its way.
  } cases[] = {{0, 10, -1, 0}, {50, 1, 0, 0.01f}, {400, 1, 0, 0.01f}, {5, 300, 0, 3}};
  for (auto c : cases) {
    SetUp();
    auto* car = Car({20, 40, 30}, c.speed);
    Step(1);  // first run
    Quat before = car->transform().rotation();
    Step(c.steps);
    EXPECT_FLOAT_EQ(body->angularDrag, 20.0f) << c.speed;
    if (c.tiltAfter < 0) {
      EXPECT_LT(engine::Angle(car->transform().rotation(), before), 0.01f) << c.speed;
    } else {
      EXPECT_NEAR(Tilt(car), c.tiltAfter, 0.05f) << c.speed;
      EXPECT_NEAR(Yaw(car), 40.0f, c.headingSlack) << c.speed;
      // Upright with the right yaw is not enough: the car must have reached the very rotation kept
      // in startingCarRotation.
      EXPECT_LT(engine::Angle(balance->startingCarRotation, car->transform().rotation()), 0.05f);
    }
    TearDown();
  }
  SetUp();
}

TEST_F(VehicleAidsTest, EachAirborneStepTurnsByItsFractionOfWhatRemains) {
  auto* car = Car({0, 0, 40}, 5);  // fraction 0.1 a step
  // The first step starts the component and turns nothing. The second takes a tenth off 40
  // degrees, leaving 36, and the third a tenth off 36, leaving 32.4.
  Step(1);
  Step(1);
  EXPECT_NEAR(Tilt(car), 36.0f, 0.05f);
  Step(1);
  EXPECT_NEAR(Tilt(car), 32.4f, 0.05f);
}

// A car driven over a ramp, knocked over on its side as it leaves the top: its wheels tell it is
// airborne, and the aid has it level again before it lands on them.
TEST_F(VehicleAidsTest, ACarDrivenOffARampFliesAndIsSetUprightBeforeItLands) {
  Ground({0, -1.5f, 0}, {400, 1, 400});
  auto* ramp = GameObject::Create("ramp");  // rising along +z, from z = 10 up to 2 high at z = 20
  ramp->transform().SetPosition({0, -1, 15});
  auto* wedge = ramp->AddComponent<engine::MeshCollider>();
  // Corners are relative to the ramp's position, so height 0 is the ground's top at y = -1. The
  // wedge reaches 4 to either side, well beyond wheels that sit 1 from the car's middle.
  wedge->vertices = {{-4, 0, -5}, {4, 0, -5}, {-4, 0, 5}, {4, 0, 5}, {-4, 2, 5}, {4, 2, 5}};
  // Two triangles each for the slope, the upright back and the floor, then one for each side.
  wedge->triangles = {0, 4, 5, 0, 5, 1, 2, 3, 5, 2, 5, 4, 0, 1, 3, 0, 3, 2, 1, 5, 3, 0, 2, 4};
  auto* car = Car({0, 0, 0}, 3);
  // Starting at z = -40 leaves 50 units of run-up before the ramp begins at z = 10.
  car->transform().SetPosition({0, 0, -40});
  body->mass = 1200;
  auto* drive = car->AddComponent<engine::ArcadeCar>();
  drive->maxSpeed = 25;
  drive->acceleration = 15;
  drive->throttle = 1;
  auto wheels = car->GetComponentsInChildren<engine::WheelCollider>();
  auto anyDown = [&] {
    return std::any_of(wheels.begin(), wheels.end(), [](auto* w) { return w->isGrounded(); });
  };
  Step(5);
  ASSERT_TRUE(anyDown());
  float highest = -1;
  int airborne = 0;
  // Goes on until the car has left the ground and touched it again. The cap of 300 steps, 6
  // seconds, ends the loop if it never does.
  for (int i = 0; i < 300 && (airborne == 0 || !anyDown()); ++i) {
    Step();
    highest = std::max(highest, car->transform().position().y);
    // The count goes up just on steps with no wheel down, and the post-increment makes the knock
    // happen on the first of them alone.
    if (!anyDown() && airborne++ == 0) {
      EXPECT_GT(car->transform().position().z, 15.0f) << "left the ground at the ramp's top";
      // A hard knock: rolled 40 degrees.
      auto& t = car->transform();
      // Multiplying from the left turns about a world-space axis. As that axis is the car's own
      // forward direction, the car rolls while its nose keeps pointing the same way.
      t.SetRotation(engine::AngleAxis(40, t.forward()) * t.rotation());
    }
  }
  EXPECT_GT(airborne, 25) << "half a second in the air";
  EXPECT_GT(highest, 1.5f);
  EXPECT_TRUE(anyDown()) << "landed";
  EXPECT_LT(Tilt(car), 8.0f) << "level when it came down";
  drive->throttle = 0;
  // Three seconds without throttle let the car settle on its wheels before all four are checked.
  Step(150);
  EXPECT_TRUE(std::all_of(wheels.begin(), wheels.end(), [](auto* w) { return w->isGrounded(); }));
  EXPECT_LT(Tilt(car), 3.0f);
  // A forward z above 0.98 allows about 11 degrees of drift from the starting direction.
  EXPECT_GT(car->transform().forward().z, 0.98f) << "kept its heading";
  EXPECT_FLOAT_EQ(body->angularDrag, game::BalanceCar::kGroundedAngularDrag);
}

// ---- Breakable windows

class BreakWindowTest : public VehicleAidsTest {
 protected:
  void SetUp() override {
    VehicleAidsTest::SetUp();
    window = GameObject::Create("window");
    auto* box = window->AddComponent<BoxCollider>();
    box->size = {4, 3, 0.5f};
    box->isTrigger = true;
    // There are two panes to tell apart: ownPane sits on the window itself, while playerPane is a
    // child handed to the component as its meshRenderer.
    ownPane = window->AddComponent<engine::MeshRenderer>();
    auto* pane = GameObject::Create("pane", &window->transform());
    playerPane = pane->AddComponent<engine::MeshRenderer>();
    shards = GameObject::Create("shards", &window->transform());
    shards->SetActive(false);
    auto* bw = window->AddComponent<game::BreakWindow>();
    bw->breakAbleObject = shards;
    bw->meshRenderer = playerPane;
    // Lets the component start before a car enters the trigger.
    Step(1);
  }
  void DriveThrough(const std::string& tag) {
    auto* car = GameObject::Create("car " + tag);
    car->tag = tag;
    // The car is created inside the window's trigger and, being kinematic, stays there; the two
    // steps give the contact time to be reported.
    car->transform().SetPosition({0, 0, 0});
    car->AddComponent<engine::SphereCollider>();
    car->AddComponent<Rigidbody>()->isKinematic = true;
    Step(2);
  }
  GameObject* window = nullptr;
  GameObject* shards = nullptr;
  engine::MeshRenderer* ownPane = nullptr;
  engine::MeshRenderer* playerPane = nullptr;
};

TEST_F(BreakWindowTest, PlayerAndEnemyBreakItOtherTagsLeaveItWhole) {
  // The tag decides which pane goes: a Player hides the assigned one, an Enemy the window's own.
  // The shards appear for both.
  struct Case {
    std::string tag;
    bool breaks, playerPaneShown, ownPaneShown;
  } cases[] = {{"Player", true, false, true},
               {"Enemy", true, true, false},
               {"Companion", false, true, true},
               {"Untagged", false, true, true}};
  for (auto& c : cases) {
    SetUp();
    // A Ref turns null when its object is destroyed, which the raw window pointer cannot show.
    Ref<GameObject> w = window;
    DriveThrough(c.tag);
    EXPECT_EQ(shards->activeSelf(), c.breaks) << c.tag;
    EXPECT_EQ(playerPane->isVisible(), c.playerPaneShown) << c.tag;
    EXPECT_EQ(ownPane->isVisible(), c.ownPaneShown) << c.tag;
    EXPECT_EQ(window->GetComponent<BoxCollider>()->enabled(), !c.breaks) << c.tag;
    RunGameSeconds(7.5);
    EXPECT_TRUE(w) << c.tag;
    RunGameSeconds(1.0);
    EXPECT_EQ(w == nullptr, c.breaks) << c.tag << ": removed 8 s after breaking";
    TearDown();
  }
  SetUp();
}

TEST_F(BreakWindowTest, ABodyOnTheWindowIsPutToSleepAfterFiveSeconds) {
  auto* obj = GameObject::Create("panel");
  auto* b = obj->AddComponent<Rigidbody>();
  b->sleepThreshold = 0;  // it would never doze off by itself
  obj->AddComponent<game::BreakWindow>();
  // 4.8 s and then 5.2 s lie on either side of the five-second mark.
  RunGameSeconds(4.8);
  EXPECT_FALSE(b->IsSleeping());
  RunGameSeconds(0.4);
  EXPECT_TRUE(b->IsSleeping());
}

// ---- Scenery effects

class SceneryEffectTest : public VehicleAidsTest {
 protected:
  void SetUp() override {
    VehicleAidsTest::SetUp();
    auto* fx = GameObject::Create("fountain");
    auto* box = fx->AddComponent<BoxCollider>();
    box->size = Vec3(4);
    box->isTrigger = true;
    particles = fx->AddComponent<engine::ParticleSystem>();
    view = fx->AddComponent<engine::MeshRenderer>();
    effect = fx->AddComponent<game::ParticlesEffectNearToPlayer>();
    effect->particleSystemComponent = particles;
    effect->rendererComponent = view;
    // Looking at the fountain from 20 units away.
    camera = GameObject::Create("camera");
    camera->transform().SetPosition({0, 0, -20});
    camera->AddComponent<engine::Camera>();
    car = GameObject::Create("car");
    car->tag = "Player";
    car->transform().SetPosition({50, 0, 0});
    car->AddComponent<engine::SphereCollider>();
    car->AddComponent<Rigidbody>()->isKinematic = true;
    Step(1);
  }
  // In and back out again; the entry is reported on the first step.
  void DriveIn() {
    // The effect reacts to entering, so the car has to leave again or the next call would not
    // count as a new entry.
    car->transform().SetPosition({0, 0, 0});
    Step(1);
    car->transform().SetPosition({50, 0, 0});
    Step(1);
  }
  engine::ParticleSystem* particles = nullptr;
  engine::MeshRenderer* view = nullptr;
  game::ParticlesEffectNearToPlayer* effect = nullptr;
  GameObject* car = nullptr;
  GameObject* camera = nullptr;
};

TEST_F(SceneryEffectTest, PlaysOncePerCoolDownAndOnlyWhileOnScreen) {
  DriveIn();
  EXPECT_EQ(particles->playCount(), 1);
  RunGameSeconds(5);
  DriveIn();
  EXPECT_EQ(particles->playCount(), 1) << "within the cool-down";
  RunGameSeconds(6);
  camera->transform().SetEulerAngles({0, 180, 0});
  DriveIn();
  EXPECT_EQ(particles->playCount(), 1) << "off screen";
  camera->transform().SetEulerAngles({0, 0, 0});
  // The entry made off screen did not start a new cool-down, so this one plays at once.
  DriveIn();
  EXPECT_EQ(particles->playCount(), 2);
}

TEST_F(SceneryEffectTest, OtherTagsDoNotSetItOffAndAPauseHoldsTheCoolDown) {
  car->tag = "Enemy";
  DriveIn();
  EXPECT_EQ(particles->playCount(), 0);
  // The Enemy's entry must not have used up the effect either: the Player's entry straight after
  // it still plays.
  car->tag = "Player";
  DriveIn();
  ASSERT_EQ(particles->playCount(), 1);
  engine::Time::SetTimeScale(0);
  RunSeconds(20);
  engine::Time::SetTimeScale(1);
  DriveIn();
  EXPECT_EQ(particles->playCount(), 1);
  // Twenty seconds passed during the pause, but timeDelay counts game time and has barely moved.
  EXPECT_LT(effect->timeDelay, 1.0f);
}

TEST_F(SceneryEffectTest, ReArmsOneFrameAfterTheCoolDownRunsOut) {
  effect->waitTimeToStopTrigger = 0.1f;
  // Setting timeDelay equal to the cool-down puts the effect in the state of one whose wait is
  // already over.
  effect->timeDelay = 0.1f;
  DriveIn();
  ASSERT_EQ(particles->playCount(), 1);
  EXPECT_FALSE(effect->couldPlay);
  while (effect->timeDelay < effect->waitTimeToStopTrigger) Step(1);
  EXPECT_FLOAT_EQ(effect->timeDelay, 0.1f);  // held exactly at the cool-down
  EXPECT_FALSE(effect->couldPlay);
  // The step that brings timeDelay up to the limit leaves couldPlay false; the one after it turns
  // it true.
  Step(1);
  EXPECT_TRUE(effect->couldPlay);
}

}  // namespace
