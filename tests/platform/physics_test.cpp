#include "platform/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/world_fixture.h"

namespace {

using engine::BoxCollider;
using engine::GameObject;
using engine::Rigidbody;
using engine::SphereCollider;
using engine::Vec2;
using engine::Vec3;

struct Recorder : engine::Component {
  std::vector<std::string> triggers, collisions;
  void OnTriggerEnter(engine::Collider& other) override {
    triggers.push_back(other.gameObject().name);
  }
  void OnCollisionEnter(engine::Collider& other) override {
    collisions.push_back(other.gameObject().name);
  }
};

GameObject* MeshFloor(const std::string& name);

class PhysicsTest : public testsupport::WorldTest {
 protected:
  GameObject* Ball(const std::string& name, Vec3 at, float radius = 0.5f, bool body = true) {
    auto* o = GameObject::Create(name);
    o->transform().SetPosition(at);
    o->AddComponent<SphereCollider>()->radius = radius;
    if (body) o->AddComponent<Rigidbody>();
    return o;
  }
  GameObject* Trigger(const std::string& name, Vec3 at, Vec3 size = Vec3(2.0f)) {
    auto* o = GameObject::Create(name);
    o->transform().SetPosition(at);
    auto* box = o->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = true;
    return o;
  }
  void Step(int n = 1) { RunFrames(n, world->fixedDeltaTime); }
  // Error lines that mention this text.
  int Errors(const std::string& text) const {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const engine::LogEntry& e) {
      return e.level == engine::LogLevel::Error && e.text.find(text) != std::string::npos;
    }));
  }
};

TEST_F(PhysicsTest, TriggerReportsTheEnteringColliderOncePerEntry) {
  auto* pickup = Trigger("pickup", {0, 0, 0});
  auto* seen = pickup->AddComponent<Recorder>();
  auto* car = Ball("car", {-5, 0, 0});
  auto* carSeen = car->AddComponent<Recorder>();
  car->GetComponent<Rigidbody>()->SetVelocity({10, 0, 0});  // through and out in 1 s

  Step(100);
  EXPECT_EQ(seen->triggers, (std::vector<std::string>{"car"}));
  EXPECT_EQ(carSeen->triggers, (std::vector<std::string>{"pickup"}));

  car->GetComponent<Rigidbody>()->SetVelocity({-10, 0, 0});  // back through: a new entry
  Step(100);
  EXPECT_EQ(seen->triggers.size(), 2u);
}

// A collider without a body is placed again only when it or an object above it moved, or its
// size changed: each must still reach the simulation.
TEST_F(PhysicsTest, AColliderWithoutABodyMeetsWhereItsParentOrSizeNowPutIt) {
  auto* holder = GameObject::Create("holder");
  auto* pickup = Trigger("pickup", {0, 0, 0});
  pickup->transform().SetParent(&holder->transform());
  auto* seen = pickup->AddComponent<Recorder>();
  auto* car = Ball("car", {10, 0, 0});
  car->GetComponent<Rigidbody>()->SetVelocity({0, 0, 0.1f});  // stays awake, stays put
  Step(5);
  EXPECT_TRUE(seen->triggers.empty());

  holder->transform().localPosition = {10, 0, 0};
  Step(5);
  EXPECT_EQ(seen->triggers, (std::vector<std::string>{"car"}));

  holder->transform().localPosition = {0, 0, 0};
  Step(5);
  pickup->GetComponent<BoxCollider>()->size = {30, 2, 2};
  Step(5);
  EXPECT_EQ(seen->triggers.size(), 2u);
}

TEST_F(PhysicsTest, SwitchingAColliderOffEndsItsOverlapAndOnAgainReportsANewEntry) {
  auto* pickup = Trigger("pickup", {0, 0, 0});
  auto* seen = pickup->AddComponent<Recorder>();
  Ball("car", {0, 0, 0})->GetComponent<Rigidbody>()->isKinematic = true;
  Step(3);
  ASSERT_EQ(seen->triggers.size(), 1u);
  auto* box = pickup->GetComponent<BoxCollider>();
  box->SetEnabled(false);
  Step(3);
  box->SetEnabled(true);
  Step(3);
  EXPECT_EQ(seen->triggers.size(), 2u);
}

struct DisableOnEnter : engine::Component {
  int taken = 0;
  void OnTriggerEnter(engine::Collider&) override {
    ++taken;
    GetComponent<BoxCollider>()->SetEnabled(false);
  }
};

TEST_F(PhysicsTest, AColliderSwitchedOffByAnEntryReportsNoMoreInThatStep) {
  auto* pickup = Trigger("pickup", {0, 0, 0});
  auto* probe = pickup->AddComponent<DisableOnEnter>();
  Ball("a", {0.2f, 0, 0});
  Ball("b", {-0.2f, 0, 0});
  Step(2);
  EXPECT_EQ(probe->taken, 1);
}

// A shot as the pool keeps it: a moving trigger on a body with no solid part, switched off where
// it hit and launched again somewhere else.
TEST_F(PhysicsTest, AMovingTriggerSwitchedOffMeetsNothingAndOnAgainMeetsWhereItIsNow) {
  auto* shot = Ball("shot", {0, 0, 0}, 0.3f);
  shot->GetComponent<SphereCollider>()->isTrigger = true;
  auto* seen = shot->AddComponent<Recorder>();
  auto* body = shot->GetComponent<Rigidbody>();
  auto* target = Ball("target", {0, 0, 0}, 1.0f);
  target->GetComponent<Rigidbody>()->isKinematic = true;
  auto* other = Ball("other", {40, 0, 0}, 1.0f);
  other->GetComponent<Rigidbody>()->isKinematic = true;
  Step(2);
  ASSERT_EQ(seen->triggers, (std::vector<std::string>{"target"}));

  shot->SetActive(false);
  Step(3);
  shot->transform().SetPosition({0, 0, 20});  // moved while off
  Step(1);
  EXPECT_FALSE(engine::Physics::Raycast({0, 0, 25}, {0, 0, -1}, 5, true));
  shot->SetActive(true);
  EXPECT_TRUE(engine::Physics::Raycast({0, 0, 25}, {0, 0, -1}, 5, true));
  body->SetVelocity({0, 0, -30});
  Step(50);  // back through the target in flight: one new entry
  EXPECT_EQ(seen->triggers, (std::vector<std::string>{"target", "target"}));
  EXPECT_LT(shot->transform().position().z, -2.0f);

  shot->SetActive(false);
  shot->transform().SetPosition({40, 0, 0});
  body->SetVelocity({0, 0, 0});
  shot->SetActive(true);
  Step(2);  // on again at once somewhere else: what is there, not what it left
  EXPECT_EQ(seen->triggers, (std::vector<std::string>{"target", "target", "other"}));

  shot->SetActive(false);
  engine::Destroy(shot);  // destroyed while off
  Step(3);
  EXPECT_EQ(engine::Physics::Raycast({0, 0, 5}, {0, 0, -1}, 10, true)->collider->gameObject().name,
            "target");
}

// A shot is swept along its path each step: what it passes within one step is met, in the order
// it comes to them; off and on again at once where it was is a new entry (a pooled shot
// launched anew over what it last hit).
TEST_F(PhysicsTest, AShotMeetsWhatItPassesWithinAStepInTheOrderItComesToThem) {
  auto* shot = Ball("shot", {0, 0, 0}, 0.3f);
  shot->GetComponent<SphereCollider>()->isTrigger = true;
  auto* seen = shot->AddComponent<Recorder>();
  auto* body = shot->GetComponent<Rigidbody>();
  Trigger("far", {0, 0, 7}, {2, 2, 0.1f});
  Trigger("near", {0, 0, 4}, {2, 2, 0.1f});                 // made later: the order is the path's
  Trigger("beside", {0, 1.35f, 5.5f}, {0.1f, 0.1f, 0.1f});  // 0.35 off the path: a near miss
  body->SetVelocity({0, 0, 500});                           // 10 units a step
  Step(1);
  EXPECT_EQ(seen->triggers, (std::vector<std::string>{"near", "far"}));

  shot->transform().SetPosition({0, 0, 4});
  body->SetVelocity({0, 0, 0});
  Step(1);  // still in it: no new entry
  shot->SetActive(false);
  shot->SetActive(true);
  Step(1);
  EXPECT_EQ(seen->triggers, (std::vector<std::string>{"near", "far", "near"}));
}

// A shot leaving the car that fired it: nothing of the car's tree meets it, on either side, while
// what lies beyond still does; told nothing, it meets the car where it starts.
TEST_F(PhysicsTest, AShotPassesThroughTheTreeItIsToldToAndMeetsTheRest) {
  auto* car = GameObject::Create("car");
  car->AddComponent<Rigidbody>()->isKinematic = true;
  car->AddComponent<BoxCollider>()->size = {2, 2, 4};
  auto* heard = car->AddComponent<Recorder>();
  auto* turret = GameObject::Create("turret", &car->transform());
  turret->transform().localPosition = Vec3(0, 0, 3);
  turret->AddComponent<BoxCollider>();  // a part of the car's body, in the shot's way
  Trigger("gate", {0, 0, 8});
  auto* shot = Ball("shot", {0, 0, 0}, 0.3f);
  auto* sphere = shot->GetComponent<SphereCollider>();
  sphere->isTrigger = true;
  sphere->passThrough = car;
  auto* seen = shot->AddComponent<Recorder>();
  shot->GetComponent<Rigidbody>()->SetVelocity({0, 0, 100});  // 2 units a step
  Step(6);
  EXPECT_EQ(seen->triggers, (std::vector<std::string>{"gate"}));
  EXPECT_TRUE(heard->triggers.empty());

  sphere->passThrough = nullptr;
  shot->transform().SetPosition({0, 0, 0});
  Step(1);
  EXPECT_EQ(seen->triggers, (std::vector<std::string>{"gate", "car"}));
  EXPECT_EQ(heard->triggers, (std::vector<std::string>{"shot"}));
}

// Where a moving sphere first touches each kind of shape: faces, the rounded edges and corners
// of a box, a start already touching, near misses.
// Shots swept through a field of boxes of every size, a long wall and a ground slab among them,
// near the origin and far out: each meets exactly the boxes its swept sphere touches, the slow
// and the one crossing the field in a step alike.
TEST_F(PhysicsTest, ShotsMeetExactlyTheBoxesTheirSweepsTouch) {
  struct Case {
    Vec3 centre;
    float spread;
  } cases[] = {{{0, 0, 0}, 40}, {{5000, 0, -3000}, 40}, {{-20, 0, 10}, 6}};
  for (const Case& c : cases) {
    engine::World::Fresh();
    world = &engine::World::Get();
    engine::Physics::IgnoreLayerCollision(8, 8);
    auto around = [&](float spread) {
      return c.centre + Vec3(engine::Random::Range(-spread, spread),
                             engine::Random::Range(-1.5f, 1.5f),
                             engine::Random::Range(-spread, spread));
    };
    std::vector<BoxCollider*> boxes;
    for (int i = 0; i < 150; ++i) {
      auto* b = Trigger("box" + std::to_string(i), around(c.spread),
                        {engine::Random::Range(0.2f, 6.0f), engine::Random::Range(0.2f, 3.0f),
                         engine::Random::Range(0.2f, 6.0f)});
      b->transform().SetEulerAngles({0, engine::Random::Range(0.0f, 90.0f), 0});
      boxes.push_back(b->GetComponent<BoxCollider>());
    }
    boxes.push_back(
        Trigger("box-wall", c.centre, {2 * c.spread, 2, 0.5f})->GetComponent<BoxCollider>());
    boxes.push_back(
        Trigger("box-ground", c.centre - Vec3(0, 1.8f, 0), {4 * c.spread, 0.4f, 4 * c.spread})
            ->GetComponent<BoxCollider>());
    struct Shot {
      GameObject* obj;
      Recorder* seen;
      Vec3 from;
    };
    std::vector<Shot> shots;
    for (int i = 0; i < 120; ++i) {
      auto* o = Ball("shot", around(c.spread), 0.3f);
      o->layer = 8;
      o->GetComponent<SphereCollider>()->isTrigger = true;
      Vec3 v{engine::Random::Range(-1.0f, 1.0f), engine::Random::Range(-0.1f, 0.1f),
             engine::Random::Range(-1.0f, 1.0f)};
      // From a fifth of a unit to four units a step; the last crosses the whole field in one.
      v *= i == 119 ? 5000.0f : engine::Random::Range(10.0f, 200.0f);
      o->GetComponent<Rigidbody>()->SetVelocity(v);
      shots.push_back({o, o->AddComponent<Recorder>(), o->transform().position()});
    }
    Step(1);
    int met = 0;
    for (const Shot& s : shots) {
      Vec3 d = s.obj->transform().position() - s.from;
      float len = glm::length(d);
      std::set<std::string> expected, seen;
      for (BoxCollider* b : boxes)
        if (b->SphereCast(s.from, d / len, 0.3f, len)) expected.insert(b->gameObject().name);
      for (const std::string& n : s.seen->triggers) seen.insert(n);
      EXPECT_EQ(seen, expected) << c.centre.x << " " << s.from.x << " " << s.from.z;
      met += static_cast<int>(expected.size());
    }
    EXPECT_GT(met, 30);
  }
}

TEST_F(PhysicsTest, SphereCastsTouchShapesWhereTheSphereFirstReachesThem) {
  auto* box = GameObject::Create("box")->AddComponent<BoxCollider>();
  box->size = {2, 2, 2};
  box->transform().SetEulerAngles({0, 90, 0});  // a cube: the same shape, turned
  auto* ball = Ball("ball", {0, 0, 10}, 1, false)->GetComponent<SphereCollider>();
  auto* pole = GameObject::Create("pole")->AddComponent<engine::CapsuleCollider>();
  pole->transform().SetPosition({0, 0, -10});
  auto* floor = MeshFloor("floor")->GetComponent<engine::MeshCollider>();
  floor->transform().SetPosition({0, -20, 0});
  const Vec3 x{1, 0, 0};
  struct Case {
    const engine::Collider* shape;
    Vec3 from, dir;
    float distance;  // < 0: a miss
  } cases[] = {
      {box, {-5, 0, 0}, x, 3.5f},                                             // onto a face
      {box, {0, 0, 0}, x, 0},                                                 // inside
      {box, {1.3f, 0, 0}, x, 0},                                              // touching already
      {box, {-5, 1.3f, 1.3f}, x, 5 - 1 - std::sqrt(0.25f - 0.18f)},           // an edge's end
      {box, {-5, 1.4f, 1.4f}, x, -1},                                         // past the edge
      {box, {-5, -5, -5}, glm::normalize(Vec3(1)), std::sqrt(48.0f) - 0.5f},  // a corner
      {box, {-5, 2, 0}, x, -1},                                               // alongside
      {ball, {0, 0, 0}, {0, 0, 1}, 8.5f},
      {pole, {-5, 0, -10}, x, 4},  // radius 0.5 round a segment from y -0.5 to 0.5
      {pole, {-5, 1.6f, -10}, x, -1},
      {floor, {0, -15, 0}, {0, -1, 0}, 4.5f},
  };
  for (const auto& c : cases) {
    auto t = c.shape->SphereCast(c.from, c.dir, 0.5f, 20);
    ASSERT_EQ(t.has_value(), c.distance >= 0) << c.shape->gameObject().name << " " << c.from.y;
    if (t) {
      EXPECT_NEAR(*t, c.distance, 1e-3f) << c.shape->gameObject().name << " " << c.from.y;
    }
  }
}

TEST_F(PhysicsTest, CollidersOnChildrenReportToTheBodyToo) {
  auto* car = GameObject::Create("car");
  car->transform().SetPosition({0, 0, 0});
  car->AddComponent<Rigidbody>()->isKinematic = true;
  auto* carSeen = car->AddComponent<Recorder>();
  auto* bumper = GameObject::Create("bumper", &car->transform());
  bumper->AddComponent<BoxCollider>();
  auto* bumperSeen = bumper->AddComponent<Recorder>();
  Trigger("zone", {0, 0, 0});
  Trigger("lonely", {50, 0, 0});
  Ball("static", {0, 0, 0}, 0.5f, false);  // static pairs never meet, with triggers or not
  Step(2);
  EXPECT_EQ(carSeen->triggers, (std::vector<std::string>{"zone"}));
  EXPECT_EQ(bumperSeen->triggers, (std::vector<std::string>{"zone"}));
}

TEST_F(PhysicsTest, IgnoredLayersPassThroughEachOtherAndReportNothing) {
  auto* a = Ball("a", {0, 0, 0});
  auto* b = Ball("b", {0.5f, 0, 0});
  auto* c = Trigger("c", {0, 0, 0});
  a->layer = b->layer = 3;
  c->layer = 4;
  auto* seenA = a->AddComponent<Recorder>();
  engine::Physics::IgnoreLayerCollision(3, 3);
  EXPECT_TRUE(engine::Physics::GetIgnoreLayerCollision(3, 3));
  EXPECT_FALSE(engine::Physics::GetIgnoreLayerCollision(3, 4));
  Step();
  EXPECT_TRUE(seenA->collisions.empty());  // overlapping, yet neither pushed nor reported
  EXPECT_FLOAT_EQ(b->transform().position().x, 0.5f);
  EXPECT_EQ(seenA->triggers, (std::vector<std::string>{"c"}));  // other layers still meet

  engine::Physics::IgnoreLayerCollision(3, 3, false);
  Step();
  EXPECT_EQ(seenA->collisions, (std::vector<std::string>{"b"}));

  // A body moved onto a layer that meets another's meets it while the two overlap.
  auto* d = Ball("d", {10, 0, 0});
  auto* e = Ball("e", {10.5f, 0, 0});
  d->layer = e->layer = 6;
  auto* seenD = d->AddComponent<Recorder>();
  engine::Physics::IgnoreLayerCollision(6, 6);
  Step(3);
  EXPECT_TRUE(seenD->collisions.empty());
  d->layer = 7;
  Step(3);
  EXPECT_EQ(seenD->collisions, (std::vector<std::string>{"e"}));
}

TEST_F(PhysicsTest, SolidBodiesStopAtWallsAndPushEachOtherApart) {
  auto* wall = GameObject::Create("wall");
  wall->transform().SetPosition({5, 0, 0});
  wall->transform().SetEulerAngles({0, 30, 0});
  wall->AddComponent<BoxCollider>()->size = {1, 4, 40};
  auto* ball = Ball("ball", {0, 0, 0});
  auto* seen = ball->AddComponent<Recorder>();
  ball->GetComponent<Rigidbody>()->SetVelocity({20, 0, 0});
  Step(100);
  // Stopped on the near side of the rotated wall: centre at least a radius from its face.
  Vec3 p = ball->transform().position();
  Vec3 local = wall->transform().InverseTransformPoint(p);
  EXPECT_LT(local.x, -0.5f - 0.5f + 0.05f);
  EXPECT_EQ(seen->collisions, (std::vector<std::string>{"wall"}));

  // Overlapping bodies of equal mass part within a few steps, each going its own way.
  auto* a = Ball("a", {20, 0, 0}, 1.0f);
  auto* b = Ball("b", {20.5f, 0, 0}, 1.0f);
  Step(25);
  float gap = glm::length(b->transform().position() - a->transform().position());
  EXPECT_NEAR(gap, 2.0f, 0.05f);
  EXPECT_NEAR(20.25f - a->transform().position().x, b->transform().position().x - 20.25f, 0.05f);
}

// A crowd (one island of many touching bodies) is solved more cheaply, yet still pushed apart.
TEST_F(PhysicsTest, ACrowdOfOverlappingBodiesIsPushedApart) {
  std::vector<GameObject*> cars;
  for (int i = 0; i < 100; ++i) {
    auto* car = GameObject::Create("car");
    car->transform().SetPosition({(i % 10) * 1.8f, 0, (i / 10) * 1.8f});  // boxes 2 wide
    car->AddComponent<Rigidbody>()->drag = 2;
    car->AddComponent<BoxCollider>()->size = {2, 2, 2};
    cars.push_back(car);
  }
  Step(100);
  float closest = 1e9f;
  for (size_t i = 0; i < cars.size(); ++i)
    for (size_t j = i + 1; j < cars.size(); ++j) {
      Vec3 d = glm::abs(cars[i]->transform().position() - cars[j]->transform().position());
      closest = std::min(closest, std::max({d.x, d.y, d.z}));
    }
  EXPECT_GT(closest, 1.9f);  // boxes no longer inside one another (turned ones may touch)
}

TEST_F(PhysicsTest, BodiesIntegrateInGameTimeWithDragAndSleep) {
  auto* o = Ball("ball", {0, 0, 0});
  auto* body = o->GetComponent<Rigidbody>();
  body->SetVelocity({1, 0, 0});
  body->angularDrag = 5;
  body->SetAngularVelocity({0, 10, 0});
  world->SetTimeScale(0);
  RunFrames(30);
  EXPECT_EQ(o->transform().position(), Vec3(0.0f));
  world->SetTimeScale(1);
  Step(50);  // one second
  EXPECT_NEAR(o->transform().position().x, 1.0f, 1e-3f);
  EXPECT_LT(glm::length(body->angularVelocity()), 10.0f * std::exp(-5.0f * 0.9f));

  body->Sleep();
  Step(10);
  EXPECT_TRUE(body->IsSleeping());
  Vec3 rest = o->transform().position();
  body->AddForce({1, 0, 0}, engine::ForceMode::VelocityChange);
  EXPECT_FALSE(body->IsSleeping());
  Step(10);
  EXPECT_GT(o->transform().position().x, rest.x);

  body->SetVelocity({0, 0, 0});
  body->SetAngularVelocity({0, 0, 0});
  Step(30);
  EXPECT_TRUE(body->IsSleeping());  // fell asleep on its own once still
}

// Boxes dropped side by side onto the floor without touching each other fall and come to rest as
// a lone box does, whether only the broad phase's grown leaves meet or their exact bounds do too:
// neither gets the other's step forces.
TEST_F(PhysicsTest, BoxesDroppedSideBySideWithoutTouchingFallAndRestAsALoneBoxDoes) {
  auto* floor = GameObject::Create("floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->size = {200, 1, 200};
  auto box = [](const std::string& name, Vec3 at) {
    auto* o = GameObject::Create(name);
    o->transform().SetPosition(at);
    o->AddComponent<BoxCollider>()->size = Vec3(1.0f);
    o->AddComponent<Rigidbody>()->useGravity = true;
    return o->GetComponent<Rigidbody>();
  };
  Rigidbody* lone = box("lone", {-50, 1, 0});
  const struct {
    const char* name;
    float gap;
  } cases[] = {{"leaves meet, bounds apart", 0.17f}, {"bounds meet", 0.05f}};
  std::vector<std::pair<Rigidbody*, Rigidbody*>> pairs;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const float z = 10.0f * static_cast<float>(i);
    pairs.emplace_back(box("left", {0, 1, z}), box("right", {1 + cases[i].gap, 1, z}));
  }
  for (int steps : {15, 60}) {  // falling, then at rest
    SCOPED_TRACE(steps);
    Step(steps);
    const float y = lone->transform().position().y, vy = lone->velocity().y;
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(cases[i].name);
      for (Rigidbody* b : {pairs[i].first, pairs[i].second}) {
        EXPECT_NEAR(b->transform().position().y, y, 1e-4f);
        EXPECT_NEAR(b->velocity().y, vy, 1e-4f);
      }
    }
  }
  EXPECT_NEAR(lone->transform().position().y, 0.5f, 0.02f);
}

// Every trigger entry the grid finds must be one a test of every pair would find, and the
// other way round, including colliders big enough to skip the grid.
TEST_F(PhysicsTest, GridFindsExactlyTheOverlapsOfEveryPair) {
  std::vector<GameObject*> balls;
  std::set<std::pair<std::string, std::string>> seen;
  struct Pairs : engine::Component {
    std::set<std::pair<std::string, std::string>>* out;
    void OnTriggerEnter(engine::Collider& other) override {
      out->insert(std::minmax(gameObject().name, other.gameObject().name));
    }
  };
  for (int i = 0; i < 300; ++i) {
    Vec3 at{engine::Random::Range(-60.0f, 60.0f), 0, engine::Random::Range(-60.0f, 60.0f)};
    float r = i % 50 == 0 ? 30.0f : engine::Random::Range(0.3f, 6.0f);
    auto* b = Ball("b" + std::to_string(i), at, r);
    b->GetComponent<SphereCollider>()->isTrigger = true;
    b->AddComponent<Pairs>()->out = &seen;
    balls.push_back(b);
  }
  Step(1);
  std::set<std::pair<std::string, std::string>> expected;
  for (size_t i = 0; i < balls.size(); ++i)
    for (size_t j = i + 1; j < balls.size(); ++j) {
      auto* a = balls[i]->GetComponent<SphereCollider>();
      auto* b = balls[j]->GetComponent<SphereCollider>();
      if (glm::length(a->worldCenter() - b->worldCenter()) <= a->radius + b->radius)
        expected.insert(std::minmax(balls[i]->name, balls[j]->name));
    }
  EXPECT_GT(expected.size(), 50u);
  EXPECT_EQ(seen, expected);
}

TEST_F(PhysicsTest, PairTestsGrowWithBodiesNotTheirSquare) {
  auto spread = [&](int n) {
    engine::World::Fresh();
    world = &engine::World::Get();
    // Each ball's bounds touch its neighbours', so every one hands the broad phase pairs.
    for (int i = 0; i < n; ++i) Ball("b", {static_cast<float>(i % 40) * 0.9f, 0, i / 40 * 0.9f});
    Step(1);
    return engine::Physics::PairTestsLastStep();
  };
  long small = spread(400), large = spread(1600);
  EXPECT_GT(small, 0);
  EXPECT_LT(large, small * 6);  // four times the bodies: about four times the tests
}

// A body's broad-phase bounds reach ahead of it the way it moves, but no further than twice its
// size, however fast it goes: a box flung through a row of trigger posts pairs with the few
// near it.
TEST_F(PhysicsTest, AFastBodyPairsOnlyWithWhatIsNearItsPath) {
  for (int i = 1; i <= 40; ++i) Trigger("post", {5.0f * static_cast<float>(i), 0, 0}, Vec3(0.5f));
  auto* box = GameObject::Create("box");
  box->AddComponent<BoxCollider>()->size = Vec3(1.0f);
  auto* body = box->AddComponent<Rigidbody>();
  body->SetVelocity({250, 0, 0});  // 5 m a step
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE(step);
    Step(1);
    EXPECT_LE(engine::Physics::PairTestsLastStep(), 7);  // ten with no bound on the reach
  }
  EXPECT_GT(box->transform().position().x, 25.0f);
}

TEST_F(PhysicsTest, RaycastFindsTheNearestSolidCollider) {
  Ball("near", {0, 0, 5}, 1, false);
  Ball("far", {0, 0, 9}, 1, false);
  Trigger("zone", {0, 0, 2});
  auto* ground = GameObject::Create("ground");
  ground->AddComponent<BoxCollider>()->size = {1000, 1, 1000};
  ground->transform().SetPosition({0, -10, 0});

  auto hit = engine::Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->gameObject().name, "near");
  EXPECT_NEAR(hit->distance, 4.0f, 1e-4f);
  EXPECT_EQ(engine::Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, true)->collider->gameObject().name,
            "zone");
  EXPECT_FALSE(engine::Physics::Raycast({0, 0, 0}, {0, 0, 1}, 3.5f));
  auto down = engine::Physics::Raycast({300, 0, 300}, {0, -1, 0}, 20);
  ASSERT_TRUE(down);
  EXPECT_NEAR(down->point.y, -9.5f, 1e-4f);
}

TEST_F(PhysicsTest, NearestWalkablePointWithinADistanceOrNone) {
  EXPECT_FALSE(engine::NavMesh::SamplePosition({0, 0, 0}, 10));
  auto* road = GameObject::Create("road");
  road->transform().SetPosition({0, 1, 0});
  road->AddComponent<engine::WalkableArea>()->size = {10, 0, 10};
  struct Case {
    Vec3 from;
    float within;
    bool found;
    Vec3 at;
  } cases[] = {
      {{2, 5, 3}, 10, true, {2, 1, 3}},     // above the area: straight down
      {{12, 1, 0}, 10, true, {5, 1, 0}},    // beside it: its nearest edge
      {{-12, 1, 0}, 10, true, {-5, 1, 0}},  // and on the other side
      {{30, 1, 0}, 10, false, {}},          // too far
  };
  for (auto& c : cases) {
    auto p = engine::NavMesh::SamplePosition(c.from, c.within);
    ASSERT_EQ(p.has_value(), c.found) << c.from.x;
    if (c.found) {  // the mesh is made of Recast cells, a quarter unit on so small a level
      EXPECT_NEAR(glm::length(*p - c.at), 0.0f, 0.26f) << p->x << "," << p->y << "," << p->z;
    }
  }
  road->SetActive(false);
  EXPECT_FALSE(engine::NavMesh::SamplePosition({2, 5, 3}, 10));
  std::vector<Vec3> corners{{1, 2, 3}};
  EXPECT_FALSE(engine::NavMesh::CalculatePath({0, 0, 0}, {1, 0, 1}, corners));
  EXPECT_TRUE(corners.empty());
  EXPECT_EQ(Errors("no walkable ground"), 2);  // once for the empty start, once now
}

// A walker that keeps the polygon it last set out from plans, wherever it has gone since, the
// path a fresh search gives: from the kept polygon while it is still over it, from the one it
// has come onto once it has left it, and from none once it is off the mesh.
TEST_F(PhysicsTest, PathsFromAKeptStartPolygonMatchFreshOnes) {
  GameObject::Create("road")->AddComponent<engine::WalkableArea>()->size = {60, 0, 60};
  auto* wall = GameObject::Create("wall");  // splits the ground into several polygons
  wall->transform().SetPosition({-5, 0, 0});
  wall->AddComponent<engine::BoxCollider>()->size = {40, 4, 2};
  const Vec3 goal{0, 0, 25};
  unsigned int kept = 0;
  const Vec3 walk[] = {{0, 0, -25}, {0.5f, 0, -24}, {10, 0, -15}, {25, 0, -5},
                       {25, 0, 5},  {-28, 0, -2},   {0, 1, 20},   {-20, 0, 10}};
  for (Vec3 from : walk) {
    std::vector<Vec3> fresh, again;
    ASSERT_TRUE(engine::NavMesh::CalculatePath(from, goal, fresh)) << from.x << "," << from.z;
    ASSERT_TRUE(engine::NavMesh::CalculatePath(from, goal, again, kept));
    EXPECT_NE(kept, 0u);
    ASSERT_EQ(again.size(), fresh.size()) << from.x << "," << from.z;
    for (size_t i = 0; i < fresh.size(); ++i) EXPECT_EQ(again[i], fresh[i]) << from.x;
  }
  // In the open, the straight line: both ends, or one where they meet.
  std::vector<Vec3> corners;
  for (Vec3 from : {Vec3{20, 0, 20}, goal}) {
    ASSERT_TRUE(engine::NavMesh::CalculatePath(from, goal, corners, kept));
    ASSERT_EQ(corners.size(), from == goal ? 1u : 2u);
    EXPECT_EQ(Vec2(corners.front().x, corners.front().z), Vec2(from.x, from.z));
    EXPECT_EQ(Vec2(corners.back().x, corners.back().z), Vec2(goal.x, goal.z));
  }
  unsigned int stale = 0x7fffffffu;  // from no mesh at all
  EXPECT_TRUE(engine::NavMesh::CalculatePath({0, 0, -25}, goal, corners, stale));
  EXPECT_NE(stale, 0x7fffffffu);
  EXPECT_FALSE(engine::NavMesh::CalculatePath({0, 30, -25}, goal, corners, kept));  // far above
  EXPECT_EQ(kept, 0u);
  EXPECT_TRUE(corners.empty());
}

// A floor of two triangles, 20 x 20, at height 0, plus a degenerate sliver that is left out.
GameObject* MeshFloor(const std::string& name) {
  auto* o = GameObject::Create(name);
  auto* mesh = o->AddComponent<engine::MeshCollider>();
  mesh->vertices = {{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}, {0, 0, 0}};
  mesh->triangles = {0, 2, 1, 0, 3, 2, 0, 4, 2};
  return o;
}

TEST_F(PhysicsTest, CapsuleAndMeshCollidersStopBodiesAndAnswerRays) {
  auto* floor = MeshFloor("floor");
  auto* ball = Ball("ball", {2, 3, 2});
  ball->GetComponent<Rigidbody>()->useGravity = true;
  auto* seen = ball->AddComponent<Recorder>();
  Step(150);
  EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.05f);  // resting on the mesh
  EXPECT_EQ(seen->collisions, (std::vector<std::string>{"floor"}));
  EXPECT_EQ(Errors("degenerate triangles"), 1);
  auto down = engine::Physics::Raycast({-5, 4, 5}, {0, -1, 0}, 10);
  ASSERT_TRUE(down);
  EXPECT_EQ(down->collider->gameObject().name, "floor");
  EXPECT_NEAR(down->distance, 4.0f, 1e-4f);
  floor->SetActive(false);

  auto* pole = GameObject::Create("pole");
  pole->transform().SetPosition({0, 0, 10});
  auto* capsule = pole->AddComponent<engine::CapsuleCollider>();
  capsule->radius = 1;
  capsule->height = 6;  // a segment from y -2 to 2
  struct Ray {
    Vec3 from, dir;
    float distance;  // < 0: a miss
  } rays[] = {
      {{0, 0, 0}, {0, 0, 1}, 9},     // into the side
      {{0, 10, 10}, {0, -1, 0}, 7},  // onto the top cap
      {{3, 0, 0}, {0, 0, 1}, -1},    // past it
  };
  for (auto& r : rays) {
    auto hit = engine::Physics::Raycast(r.from, r.dir, 50);
    ASSERT_EQ(hit.has_value(), r.distance >= 0) << r.from.x << "," << r.from.y;
    if (hit) {
      EXPECT_NEAR(hit->distance, r.distance, 1e-3f);
    }
  }
  auto* runner = Ball("runner", {0, 0, 0});
  runner->GetComponent<Rigidbody>()->SetVelocity({0, 0, 10});
  Step(100);
  EXPECT_LT(runner->transform().position().z, 10.0f - 1.5f + 0.05f);  // stopped at its side
}

// Unsound input is left out with one error line each; nothing else is disturbed.
TEST_F(PhysicsTest, UnsoundBodiesAndShapesAreLeftOutWithOneErrorEach) {
  auto* neighbour = Ball("neighbour", {0, 0, 0});
  neighbour->GetComponent<Rigidbody>()->SetVelocity({0.5f, 0, 0});
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  auto* lost = Ball("lost", {0.6f, 0, 0});  // overlapping the neighbour
  lost->transform().SetPosition({nan, 0, 0});
  auto* fast = Ball("fast", {0, 0, -0.6f});
  fast->GetComponent<Rigidbody>()->SetVelocity({0, 0, inf});
  auto* flat = GameObject::Create("flat");
  flat->AddComponent<BoxCollider>()->size = {4, 0, 4};
  auto* inside = GameObject::Create("inside");
  inside->transform().SetPosition({5, 0, -5});
  inside->AddComponent<BoxCollider>()->size = {-1, 1, 1};
  Ball("dot", {0, 0, 5}, 0, false);
  auto* empty = GameObject::Create("empty");
  auto* mesh = empty->AddComponent<engine::MeshCollider>();
  mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};  // a line, no area
  mesh->triangles = {0, 1, 2, 0, 1, 7};                // and an index out of range

  Step(50);
  for (const char* name : {"'lost'", "'fast'", "'flat'", "'inside'", "'dot'", "'empty'"})
    EXPECT_EQ(Errors(name), 1) << name;
  Vec3 p = neighbour->transform().position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_NEAR(p.x, 0.5f, 0.05f);  // moved on its own, untouched by the unsound ones
  for (Vec3 above : {Vec3{-1.5f, 5, 1.5f}, Vec3{5, 5, -5}, Vec3{0, 5, 5}})
    EXPECT_FALSE(engine::Physics::Raycast(above, {0, -1, 0}, 10, true)) << above.x;

  // Sound again: back in the simulation.
  lost->transform().SetPosition({20, 0, 0});
  lost->GetComponent<Rigidbody>()->SetVelocity({1, 0, 0});
  Step(50);
  EXPECT_NEAR(lost->transform().position().x, 21.0f, 0.05f);
  EXPECT_EQ(Errors("'lost'"), 1);
}

// A force that is not a number is refused: it never reaches the body, nor those it touches.
// Queries given such a point answer none.
TEST_F(PhysicsTest, NonFiniteForcesAndQueryPointsAreRefused) {
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  auto* a = Ball("pushed", {0, 0, 0});
  auto* b = Ball("touching", {0.9f, 0, 0});
  auto* body = a->GetComponent<Rigidbody>();
  for (auto mode : {engine::ForceMode::Force, engine::ForceMode::Impulse,
                    engine::ForceMode::VelocityChange, engine::ForceMode::Acceleration}) {
    body->AddForce({nan, 0, 0}, mode);
    body->AddTorque({0, inf, 0}, mode);
  }
  Step(10);
  EXPECT_EQ(Errors("'pushed'"), 1);
  for (auto* o : {a, b}) {
    Vec3 p = o->transform().position(), v = o->GetComponent<Rigidbody>()->velocity();
    EXPECT_TRUE(std::isfinite(p.x + p.y + p.z + v.x + v.y + v.z)) << o->name;
  }
  EXPECT_GT(glm::length(b->transform().position() - a->transform().position()), 0.95f);

  auto* road = GameObject::Create("road");
  road->AddComponent<engine::WalkableArea>()->size = {20, 0, 20};
  std::vector<Vec3> corners;
  EXPECT_TRUE(engine::NavMesh::CalculatePath({-5, 0, 0}, {5, 0, 0}, corners));
  EXPECT_FALSE(engine::NavMesh::CalculatePath({nan, 0, 0}, {5, 0, 0}, corners));
  EXPECT_FALSE(engine::NavMesh::CalculatePath({-5, 0, 0}, {5, inf, 0}, corners));
  EXPECT_TRUE(corners.empty());
  EXPECT_FALSE(engine::NavMesh::SamplePosition({0, nan, 0}, 10));
  EXPECT_FALSE(engine::Physics::Raycast({nan, 5, 0}, {0, -1, 0}, 10, true));
}

}  // namespace
