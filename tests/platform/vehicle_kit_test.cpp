/*
 * Drives simulated cars, cameras, screen-edge indicators and computer drivers, and checks the
 * outcome after a stretch of game time. The fixture lays flat ground before each test, and its car
 * builder puts a body, a box and the car component on one object. A test then sets throttle,
 * steering or a target and runs the simulation, reading position, heading, speed and wheel contact
 * afterwards. Physics results are compared with a tolerance or a one-sided limit, while
 * projections are checked against calculated pixels. The last test replaces the world partway
 * through.
 */
#include "platform/vehicle_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/indicators.h"
#include "platform/wheels.h"
#include "support/world_fixture.h"

namespace {

using engine::GameObject;
using engine::Vec3;

class VehicleKitTest : public testsupport::WorldTest {
 protected:
  // The base set-up comes first, so that the ground is made in the world the test will run in.
  void SetUp() override {
    WorldTest::SetUp();
    Ground();
  }
  // Flat ground under the tyres of a car standing at y = 0.
  static void Ground() {
    auto* ground = GameObject::Create("Ground");
    // The slab is 1 high, so its top is at -1.55 + 0.5 = -1.05, the height at which the wheels of
    // a car at y = 0 touch. It reaches 300 units from the origin each way. Changing this height
    // would lift or drop every car in the tests.
    ground->transform().SetPosition({0, -1.55f, 0});
    ground->AddComponent<engine::BoxCollider>()->size = {600, 1, 600};
  }
  // Cars face +z unless turned afterwards. The box is 2 wide and 4 long, and the distance checks
  // in the collision tests rely on those halves of 1 and 2.
  engine::ArcadeCar* Car(const char* name, Vec3 at, const char* tag = "Untagged") {
    auto* o = GameObject::Create(name);
    o->tag = tag;
    o->transform().SetPosition(at);
    o->AddComponent<engine::Rigidbody>()->mass = 1200;
    o->AddComponent<engine::BoxCollider>()->size = {2, 1.5f, 4};
    auto* car = o->AddComponent<engine::ArcadeCar>();
    car->maxSpeed = 20;
    car->acceleration = 15;
    return car;
  }
  // The wheels are not added by the builder above; the car component supplies them. The count is
  // checked first because all_of is true for an empty list, so a car without wheels would
  // otherwise pass.
  static bool AllWheelsDown(const engine::ArcadeCar* car) {
    auto wheels = car->gameObject().GetComponentsInChildren<engine::WheelCollider>();
    return wheels.size() == 4 &&
           std::all_of(wheels.begin(), wheels.end(), [](auto* w) { return w->isGrounded(); });
  }
  // Degrees from +z, positive towards +x, so a right turn counts up and a left turn counts down,
  // between -180 and 180. The x part goes first in atan2 because zero is along z.
  static float Heading(const engine::ArcadeCar* car) {
    Vec3 f = car->transform().forward();
    return glm::degrees(std::atan2(f.x, f.z));
  }
};

TEST_F(VehicleKitTest, ThrottleReachesAboutTopSpeedOnItsWheelsAndNosGoesFaster) {
  auto* car = Car("Car", {0, 0, 0});
  // Lets the springs settle before driving, so that the bounce of the start does not affect the
  // speed checks.
  RunGameSeconds(1);
  EXPECT_TRUE(AllWheelsDown(car)) << "settled on its springs";
  EXPECT_NEAR(car->transform().position().y, 0.0f, 0.1f);
  EXPECT_LT(car->speed(), 0.1f);
  car->throttle = 1;
  RunGameSeconds(4);
  // At 15 a second, 20 is reached in roughly 1.3 seconds; the rest of the time shows that the
  // speed holds there instead of creeping on.
  EXPECT_NEAR(car->speed(), 20.0f, 1.0f);
  // Forward and total speed agree, so the car is not sliding sideways.
  EXPECT_NEAR(car->forwardSpeed(), car->speed(), 0.1f);
  EXPECT_TRUE(AllWheelsDown(car));
  EXPECT_NEAR(car->transform().position().x, 0.0f, 0.2f) << "straight ahead";
  EXPECT_GT(car->transform().up().y, 0.99f);
  car->nos = true;
  RunGameSeconds(3);
  // Half as fast again as the normal top speed: 20 * 1.5 = 30.
  EXPECT_NEAR(car->speed(), 30.0f, 1.5f);
  car->throttle = 0.5f;  // part throttle: half the top speed
  car->nos = false;
  RunGameSeconds(6);
  EXPECT_NEAR(car->speed(), 10.0f, 1.0f);
}

TEST_F(VehicleKitTest, BrakingStopsSoonerThanCoastingAndReverseBacksUp) {
  // The cars drive side by side, 20 units apart, so they cannot touch.
  auto* coaster = Car("Coaster", {-10, 0, 0});
  auto* braker = Car("Braker", {10, 0, 0});
  braker->brakeDeceleration = 20;
  coaster->throttle = braker->throttle = 1;
  RunGameSeconds(5);
  coaster->throttle = 0;
  braker->throttle = -1;
  const float startZ = braker->transform().position().z;
  double stopped = 0;
  // Runs a single physics step at a time so the stopping time is known to within one step. The
  // limit of 3 seconds ends the loop if the brakes do not work.
  while (braker->forwardSpeed() > 0.1f && stopped < 3) {
    RunFrames(1, world->fixedDeltaTime);
    stopped += world->fixedDeltaTime;
  }
  // From 20 at 20 a second: a second and about v^2 / 2a = 10 units, not a skid across the map.
  EXPECT_NEAR(stopped, 1.0, 0.15);
  EXPECT_NEAR(braker->transform().position().z - startZ, 10.0f, 1.5f);
  // Read after the same time as the braker took to stop, about a second.
  EXPECT_GT(coaster->speed(), 17.0f) << "coasting rolls on";
  EXPECT_TRUE(AllWheelsDown(braker));
  // The throttle is still -1: the same input that braked the car drives it backwards once it has
  // stopped.
  RunGameSeconds(3);  // still held back: it now reverses
  EXPECT_LT(braker->forwardSpeed(), -5.0f);
}

TEST_F(VehicleKitTest, SteeringTurnsTheCarEitherWay) {
  auto* right = Car("Right", {-20, 0, 0});
  auto* left = Car("Left", {20, 0, 0});
  right->throttle = left->throttle = 1;
  // Both cars gain speed in a straight line first, so the turn is tested while moving.
  RunGameSeconds(2);
  right->steer = 1;
  left->steer = -1;
  RunGameSeconds(0.6);
  EXPECT_GT(Heading(right), 25.0f);
  EXPECT_LT(Heading(left), -25.0f);
  EXPECT_TRUE(AllWheelsDown(right));
  EXPECT_TRUE(AllWheelsDown(left));
  EXPECT_GT(right->transform().up().y, 0.95f) << "leans in the turn, never rolls";
}

TEST_F(VehicleKitTest, ACarRammedFromTheSideIsPushedAndSpunButStaysOnItsWheels) {
  auto* target = Car("Target", {0, 0, 30});
  // Keeps the standing car's body from going to sleep while the other one is still on its way.
  target->gameObject().GetComponent<engine::Rigidbody>()->sleepThreshold = 0;
  // The target's middle is at z 30 and it is 4 long, so a hit at 31.2 is on its side but 1.2 ahead
  // of the middle. That distance is what makes it turn; a hit at 30 would mostly just push it.
  auto* rammer = Car("Rammer", {-30, 0, 31.2f});
  rammer->transform().SetEulerAngles({0, 90, 0});  // at the target's flank, ahead of its middle
  rammer->maxSpeed = 25;
  rammer->throttle = 1;
  // Between the rammer's nose and the target's side there are 30 - 2 - 1 = 27 units, which takes
  // about 2 seconds, so the crash falls inside this run. The next 3 seconds, without throttle, let
  // both cars settle before they are measured.
  RunGameSeconds(2.5);
  rammer->throttle = 0;
  RunGameSeconds(3);
  Vec3 p = target->transform().position();
  EXPECT_GT(p.x, 1.0f) << "pushed aside";
  EXPECT_GT(std::fabs(Heading(target)), 5.0f) << "and turned";
  for (auto* car : {target, rammer}) {
    EXPECT_GT(car->transform().up().y, 0.95f) << car->gameObject().name;
    EXPECT_NEAR(car->transform().position().y, 0.0f, 0.2f) << "neither climbed the other";
    EXPECT_TRUE(AllWheelsDown(car)) << car->gameObject().name;
  }
}

// A wheel's ground is looked for anew every step: a plate slid in under a car that stands still
// is what its front wheels stand on at once, and once the plate is taken away they stand on the
// road again.
TEST_F(VehicleKitTest, WheelsStandOnWhatSlidesUnderThemWhileTheCarStandsStill) {
  auto* car = Car("Car", {0, 0, 0});
  // With sleep off, the standing car goes on being simulated while the plate moves.
  car->gameObject().GetComponent<engine::Rigidbody>()->sleepThreshold = 0;
  auto* plate = GameObject::Create("Plate");
  // The plate is 0.1 high, so it lies on the ground, from -1.05 to -0.95, and starts far ahead of
  // the car.
  plate->transform().SetPosition({0, -1.0f, 30});
  auto* box = plate->AddComponent<engine::BoxCollider>();
  box->size = {4, 0.1f, 2};
  RunGameSeconds(1);
  auto wheels = car->gameObject().GetComponentsInChildren<engine::WheelCollider>();
  ASSERT_EQ(wheels.size(), 4u);
  // Gives null for a wheel that touches nothing, so a check against null separates "in the air"
  // from "on something else".
  auto ground = [](const engine::WheelCollider* w) {
    auto hit = w->GroundHit();
    return hit ? hit->collider : nullptr;
  };
  for (auto* w : wheels) {
    EXPECT_NE(ground(w), nullptr);
    EXPECT_NE(ground(w), box);
  }
  // Under the front wheels (the car faces +z), slid in a little every frame.
  for (float z = 30; z > 1.4f; z -= 0.5f) {
    plate->transform().SetPosition({0, -1.0f, z});
    RunFrames(1);
  }
  // The loop stops at 1.5, so the plate is set to its exact place here. It is 2 long and covers z
  // 0.4 to 2.4, under the front wheels and clear of the rear ones.
  plate->transform().SetPosition({0, -1.0f, 1.4f});
  RunGameSeconds(0.5);
  for (auto* w : wheels) {
    const bool front = w->worldCenter().z > car->transform().position().z;
    // Comparing the two truths checks both ways at once: front wheels must be on the plate and
    // rear wheels must not.
    EXPECT_EQ(ground(w) == box, front) << "wheel at z " << w->worldCenter().z;
    EXPECT_TRUE(w->isGrounded());
  }
  plate->transform().SetPosition({40, -1.0f, 0});
  RunGameSeconds(0.5);
  for (auto* w : wheels) {
    EXPECT_NE(ground(w), nullptr);
    EXPECT_NE(ground(w), box);
  }
}

// What moves under the wheels is their ground wherever it lies: a platform that is a body of its
// own (kept awake, so it keeps moving a little), as wide as the car or far wider, under the front
// wheels only and beginning past a border of the cells the moving things are sorted into, or
// thousands of units from the rest.
TEST_F(VehicleKitTest, WheelsStandOnMovingPlatformsOfAnySizeAnywhere) {
  struct Case {
    Vec3 car, platform, size;
    // True where the platform lies under the front wheels alone and the rear ones stay on the
    // road.
    bool frontOnly;
  };
  // In the third case the platform is 2.8 long around z 33.6, so it begins at 32.2, which is 0.9
  // ahead of the car's middle at 31.3.
  const Case cases[] = {
      {{-40, 0, -40}, {-40, 0, -40}, {3, 0.4f, 5}, false},
      {{0, 0, 200}, {0, 0, 200}, {300, 0.4f, 300}, false},  // over many cells
      {{60, 0, 31.3f}, {60, 0, 33.6f}, {3, 0.1f, 2.8f}, true},
      {{4000, 0, 4000}, {4000, 0, 4000}, {3, 0.4f, 5}, false},  // far off: wider cells
      {{-3000, 0, 200}, {-3000, 0, 200}, {3, 0.4f, 5}, false},
  };
  // Kept in the order of the cases, because the checks below use the same index for both lists.
  std::vector<std::pair<engine::ArcadeCar*, engine::BoxCollider*>> placed;
  for (const Case& c : cases) {
    // The road ends 300 units from the origin, so the two distant cases need a piece of ground of
    // their own, with its top at the same -1.05.
    if (glm::length(c.car) > 250) {  // past the road
      auto* ground = GameObject::Create("Far Ground");
      ground->transform().SetPosition(c.car + Vec3(0, -1.55f, 0));
      ground->AddComponent<engine::BoxCollider>()->size = {30, 1, 30};
    }
    auto* platform = GameObject::Create("Platform");
    // Puts the platform's underside on the road at -1.05 whatever its height. The car below is
    // raised by that height, so its wheels start on the top.
    platform->transform().SetPosition(c.platform + Vec3(0, -1.05f + c.size.y * 0.5f, 0));
    auto* body = platform->AddComponent<engine::Rigidbody>();
    // Much heavier than the 1200 of the car, so the car's weight hardly moves it.
    body->mass = 20000;
    body->sleepThreshold = 0;
    auto* box = platform->AddComponent<engine::BoxCollider>();
    box->size = c.size;
    auto* car = Car("Car", c.car + Vec3(0, c.size.y, 0));
    car->gameObject().GetComponent<engine::Rigidbody>()->sleepThreshold = 0;
    placed.emplace_back(car, box);
  }
  RunGameSeconds(1.5);
  for (size_t i = 0; i < placed.size(); ++i) {
    auto [car, box] = placed[i];
    for (auto* w : car->gameObject().GetComponentsInChildren<engine::WheelCollider>()) {
      auto hit = w->GroundHit();
      ASSERT_TRUE(hit.has_value()) << "case " << i;
      const bool front = w->worldCenter().z > car->transform().position().z;
      // Expects the platform under front wheels in every case, and under rear wheels except where
      // only the front ones are on it.
      EXPECT_EQ(hit->collider == box, front || !cases[i].frontOnly) << "case " << i;
    }
  }
}

TEST_F(VehicleKitTest, CarsStopAtWallsAndAtEachOther) {
  auto* car = Car("Car", {0, 0, 0});
  auto* wall = GameObject::Create("Wall");
  wall->transform().SetPosition({0, 0, 20});
  wall->AddComponent<engine::BoxCollider>()->size = {20, 4, 1};
  auto* other = Car("Other", {10, 0, 0});
  car->throttle = other->throttle = 1;
  // Turned to face -x, so it comes from x = 10 across the first car's starting point.
  other->transform().SetEulerAngles({0, -90, 0});  // drives at the first car's path
  RunGameSeconds(3);
  // The near face of the wall is at 19.5 and the car's nose is 2 ahead of its middle, so the
  // middle may not pass 17.5; the 0.1 is slack for contact.
  EXPECT_LT(car->transform().position().z, 19.5f - 2.0f + 0.1f);
  // Two cars side by side are at least 2 apart, middle to middle, so less than 1.9 would mean that
  // they overlap.
  EXPECT_GT(glm::length(car->transform().position() - other->transform().position()), 1.9f);
}

TEST_F(VehicleKitTest, AIDriverChasesAndShootsAtTheTargetTag) {
  auto* player = Car("Player", {0, 0, 40}, "Player");
  auto* hp = player->gameObject().AddComponent<engine::Damage>();
  // Plenty of hit points, so the player can take hits for the whole run and any damage shows as a
  // lower number.
  hp->hitPoints = hp->maxHitPoints = 1000;
  auto* enemy = Car("Enemy", {30, 0, 0});
  auto* ai = enemy->gameObject().AddComponent<engine::AIDriver>();
  ai->targetTag = "Player";
  enemy->gameObject().AddComponent<engine::WeaponController>();
  auto* gun =
      GameObject::Create("Gun", &enemy->transform())->AddComponent<engine::WeaponLauncher>();
  // The gun has its own list of targets, separate from the driver's tag, so both have to be set
  // for the enemy to chase and shoot.
  gun->targetTags = {"Player"};
  // The start is 30 across and 40 along, so 50 units apart; the enemy has to come within 25.
  const float start = glm::length(enemy->transform().position() - player->transform().position());
  RunGameSeconds(4);
  EXPECT_EQ(ai->target(), &player->gameObject());
  EXPECT_LT(glm::length(enemy->transform().position() - player->transform().position()), start / 2);
  EXPECT_GT(gun->shotsFired(), 0);
  EXPECT_LT(hp->hitPoints, 1000);
}

TEST_F(VehicleKitTest, CameraProjectsWorldPointsToPixels) {
  auto* cam = GameObject::Create("Cam")->AddComponent<engine::Camera>();  // at the origin, +z
  // With 30 degrees from the middle to the top edge, one unit sideways per unit of depth is 360 /
  // tan(30) = 623.5 pixels. The second point is as far right as ahead, so it lands at 640 + 623.5
  // = 1263.5, outside nothing but close to the edge. The third is half as far down as ahead: 360 -
  // 311.8 = 48.2, with y counted upwards.
  const struct {
    Vec3 world;
    float x, y;  // expected pixels; depth is the distance ahead
  } cases[] = {{{0, 0, 10}, 640, 360},
               {{10, 0, 10}, 640 + 360 / std::tan(glm::radians(30.0f)), 360},
               {{0, -5, 10}, 640, 360 - 180 / std::tan(glm::radians(30.0f))}};
  for (auto c : cases) {
    Vec3 s = cam->WorldToScreenPoint(c.world);
    EXPECT_NEAR(s.x, c.x, 0.01f);
    EXPECT_NEAR(s.y, c.y, 0.01f);
    EXPECT_NEAR(s.z, 10.0f, 1e-4f);
  }
  EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}).z, 0.0f);  // behind
}

TEST_F(VehicleKitTest, FollowCameraSitsBehindTheTaggedCarAndRunsItsStepEveryThirdPersonUpdate) {
  int steps = 0;
  // The step is set on the class, not on one camera, so it is in place before the rig exists and
  // counts from its first update.
  engine::VehicleCamera::SetThirdPersonStep([&] { ++steps; });
  Car("Player", {5, 0, 5}, "Player");
  auto* rig = GameObject::Create("Rig")->AddComponent<engine::VehicleCamera>();
  rig->targetTag = "Player";
  RunFrames(3);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(rig->thirdPersonUpdates(), 3);
  Vec3 at = rig->transform().position();
  // The car faces +z, so behind it means a smaller z: its own 5 less the follow distance.
  EXPECT_NEAR(at.z, 5.0f - rig->distance, 1e-3f);
  EXPECT_NEAR(at.y, rig->height, 1e-3f);
  EXPECT_GT(rig->camera()->WorldToScreenPoint({5, 1, 5}).z, 0.0f);  // the car is in view
  rig->cameraMode = engine::VehicleCamera::Mode::Fixed;
  RunFrames(2);
  // Two more frames in fixed mode leave the count at 3, so the step belongs to third-person
  // updates alone.
  EXPECT_EQ(steps, 3);
}

TEST_F(VehicleKitTest, ProjectionFollowsTheViewportAndTheClipPlanes) {
  auto* cam = GameObject::Create("Cam")->AddComponent<engine::Camera>();
  cam->viewport = {0.5f, 0.0f, 0.5f, 1.0f};  // the right half of the screen
  Vec3 s = cam->WorldToScreenPoint({0, 0, 10});
  // The right half runs from 640 to 1280, so a point straight ahead is at its middle, 960.
  EXPECT_NEAR(s.x, 960.0f, 0.01f);
  EXPECT_NEAR(s.y, 360.0f, 0.01f);
  // The half is 640 wide and 720 high, so the same angle across covers fewer pixels.
  Vec3 up = cam->WorldToScreenPoint({0, 10 * std::tan(glm::radians(30.0f)), 10});
  // A point 30 degrees up is on the top edge: the vertical angle stays the same although the view
  // is narrower.
  EXPECT_NEAR(up.y, 720.0f, 0.05f);
  cam->farClip = 50;
  // This sphere ends at 49.5, inside the far plane at 50; the next one begins at 51.5, wholly past
  // it.
  EXPECT_TRUE(cam->SeesSphere({0, 0, 49}, 0.5f));
  EXPECT_FALSE(cam->SeesSphere({0, 0, 52}, 0.5f)) << "beyond the far plane";
  EXPECT_FALSE(cam->SeesSphere({0, 0, -3}, 0.5f)) << "behind";
}

TEST_F(VehicleKitTest, FollowCameraSwingsRoundSmoothlyAndFixedModeWatchesTheCar) {
  auto* car = Car("Player", {0, 0, 0}, "Player");
  auto* rig = GameObject::Create("Rig")->AddComponent<engine::VehicleCamera>();
  rig->targetTag = "Player";
  // The first frame places the camera directly, with no swing from where the rig was made. Later
  // frames ease towards the place behind the car.
  RunFrames(1);
  EXPECT_NEAR(rig->transform().position().z, -rig->distance, 1e-3f) << "starts behind at once";
  car->transform().SetEulerAngles({0, 90, 0});  // now facing +x: behind is -x
  RunFrames(1);
  Vec3 p = rig->transform().position();
  // The goal is now at x = -distance; after one frame the camera must have covered less than half
  // of that.
  EXPECT_GT(p.x, -rig->distance * 0.5f) << "not snapped round in one frame";
  RunGameSeconds(3);
  p = rig->transform().position();
  EXPECT_NEAR(p.x, -rig->distance, 0.1f);
  EXPECT_NEAR(p.z, 0.0f, 0.1f);
  EXPECT_NEAR(p.y, rig->height, 0.1f);

  rig->cameraMode = engine::VehicleCamera::Mode::Fixed;
  // Compared exactly below: a fixed camera may turn, but its position must not change even
  // slightly.
  const Vec3 kept = rig->transform().position();
  car->transform().SetPosition({0, 0, 30});
  RunGameSeconds(3);
  EXPECT_EQ(rig->transform().position(), kept) << "a fixed camera stays put";
  auto* cam = rig->camera();
  // Aims at a point 1 above the car's origin, which is what the camera keeps in the middle of the
  // picture.
  Vec3 s = cam->WorldToScreenPoint({0, 1, 30});
  EXPECT_NEAR(s.x, cam->pixelWidth / 2.0f, 2.0f) << "and turns to keep the car centred";
  EXPECT_NEAR(s.y, cam->pixelHeight / 2.0f, 2.0f);
}

TEST_F(VehicleKitTest, IndicatorsMarkOnlyTargetsOffScreenAndHandOverTheirCanvas) {
  GameObject* recorded = nullptr;
  // Set before the indicator component is added, so the callback is ready whenever the canvas is
  // made.
  engine::OffScreenIndicator::SetCanvasCreated([&](GameObject& c) { recorded = &c; });
  auto* camObj = GameObject::Create("Cam");
  camObj->AddComponent<engine::Camera>();
  auto* kit = camObj->AddComponent<engine::OffScreenIndicator>();
  // One target straight ahead, one far to the right at ten times as far across as ahead, and one
  // directly behind. The last two are off screen.
  for (Vec3 at : {Vec3(0, 0, 20), Vec3(200, 0, 20), Vec3(0, 0, -20)}) {
    auto* t = GameObject::Create("Target");
    t->transform().SetPosition(at);
    t->AddComponent<engine::IndicatorTarget>();
  }
  RunFrames(1);
  ASSERT_NE(recorded, nullptr);
  EXPECT_EQ(recorded, kit->canvas());
  EXPECT_EQ(kit->shownCount(), 2);  // the one ahead is on screen
  for (auto* img : recorded->GetComponentsInChildren<engine::Image>()) {
    Vec3 p = img->transform().position();
    // Markers sit 30 pixels inside the border of a 1280x720 screen, so x is 30 or 1250, or y is 30
    // or 690. One of the four is enough, since a marker can slide along its edge.
    bool atEdge = std::fabs(p.x - 30) < 1 || std::fabs(p.x - 1250) < 1 || std::fabs(p.y - 30) < 1 ||
                  std::fabs(p.y - 690) < 1;
    EXPECT_TRUE(atEdge) << p.x << "," << p.y;
  }
  recorded->SetActive(false);  // a hidden canvas shows nothing
  RunFrames(1);
  EXPECT_EQ(kit->shownCount(), 0);
}

// Ground with a long wall across it, between an AI car and its target.
TEST_F(VehicleKitTest, AIDriverGoesRoundAWallOnTheNavigationMesh) {
  auto* ground = GameObject::Create("Ground");
  // Walkable from -60 to 60 both ways, which leaves room to pass the wall at either end.
  ground->AddComponent<engine::WalkableArea>()->size = {120, 0, 120};
  ground->transform().SetPosition({0, -0.75f, 0});  // the cars' wheels stand on it
  auto* wall = GameObject::Create("Wall");
  wall->transform().SetPosition({-10, 0, 20});
  wall->AddComponent<engine::BoxCollider>()->size = {60, 4, 2};  // x from -40 to 20
  // The wall at z 20 crosses the straight line between the two cars at x = 0. Its right end at x =
  // 20 is much nearer than the left one at -40, so the shorter way round is to the right.
  Car("Player", {0, 0, 50}, "Player");
  auto* hunter = Car("Hunter", {0, 0, 0});
  auto* ai = hunter->gameObject().AddComponent<engine::AIDriver>();
  ai->targetTag = "Player";

  std::vector<Vec3> corners;
  ASSERT_TRUE(engine::NavMesh::CalculatePath({0, 0, 0}, {0, 0, 50}, corners));
  // A clear path would have just a start and an end; the third point is the bend, and it must lie
  // beyond the wall's right end.
  ASSERT_GE(corners.size(), 3u);  // a detour past the wall's end
  EXPECT_GT(corners[1].x, 20.0f);

  RunGameSeconds(8);
  Vec3 at = hunter->transform().position();
  EXPECT_GT(at.z, 30.0f) << at.x << "," << at.z;  // past the wall, not stuck against it
  EXPECT_LT(glm::length(at - Vec3(0, 0, 50)), 20.0f);
  // Taken after the chase, so it includes any mesh built while driving.
  long builds = engine::NavMesh::BuildCount();

  // The same level built again takes the mesh built before.
  engine::World::Fresh();
  // The old pointer belongs to the world that was just replaced, so it has to be fetched again
  // before the fixture is used. Set-up does not run a second time, so the road is laid by hand as
  // well.
  world = &engine::World::Get();
  Ground();
  auto* again = GameObject::Create("Ground");
  again->AddComponent<engine::WalkableArea>()->size = {120, 0, 120};
  // The sizes and places must match the first level exactly, or the mesh would not be the same
  // one. The cars are left out and that makes no difference to it.
  again->transform().SetPosition({0, -0.75f, 0});
  auto* wall2 = GameObject::Create("Wall");
  wall2->transform().SetPosition({-10, 0, 20});
  wall2->AddComponent<engine::BoxCollider>()->size = {60, 4, 2};
  // Asks for the mesh before the count is compared; without a query here, an unchanged count would
  // prove nothing.
  EXPECT_TRUE(engine::NavMesh::SamplePosition({0, 0, 0}, 2));
  EXPECT_EQ(engine::NavMesh::BuildCount(), builds);
}

}  // namespace
