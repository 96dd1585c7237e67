#include "platform/physics/box_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/physics.h"
#include "support/world_fixture.h"

namespace {

using engine::BoxBoxContacts;
using engine::BoxContact;

constexpr float kRoot2 = 1.41421356f;

btTransform At(btVector3 p, btVector3 axis = {0, 1, 0}, float degrees = 0) {
  return btTransform(btQuaternion(axis, degrees * SIMD_PI / 180), p);
}

// What a case must give: the number of points, the normal out of b, each point's distance, and
// where the points lie (checked per point).
struct Case {
  std::string name;
  btVector3 halfA;
  btTransform a;
  btVector3 halfB;
  btTransform b;
  int count;
  btVector3 normalOnB;
  float distance;
  bool (*where)(const btVector3& pointOnB);
};

TEST(BoxBoxTest, ContactsOfTwoBoxesAsTheirTouchingFeaturesGive) {
  const btVector3 car(1, 0.75f, 2), cube(1, 1, 1), ground(10, 0.5f, 10);
  // b's corner at a's +x face, turned 30 degrees, 0.05 in: its corner's vertical edge.
  const float yaw = 30 * SIMD_PI / 180;
  const float cornerX = std::cos(yaw) + 2 * std::sin(yaw),
              cornerZ = std::sin(yaw) - 2 * std::cos(yaw);
  const std::vector<Case> cases = {
      {"apart along a face", cube, At({0, 0, 0}), cube, At({2.01f, 0, 0}), 0, {}, 0, nullptr},
      {"apart past a turned corner",
       cube,
       At({0, 0, 0}),
       cube,
       At({2.3f, 0, 2.3f}, {0, 1, 0}, 45),
       0,
       {},
       0,
       nullptr},
      {"a car sunk 0.01 into the ground",
       ground,
       At({0, -0.5f, 0}),
       car,
       At({0, 0.74f, 0}),
       4,
       {0, -1, 0},
       -0.01f,
       [](const btVector3& p) {
         return std::fabs(std::fabs(p.x()) - 1) < 1e-4f &&
                std::fabs(std::fabs(p.z()) - 2) < 1e-4f &&
                std::fabs(p.y() + 0.01f) < 1e-4f;  // b's bottom corners
       }},
      {"the ground under a car, the other way round",
       car,
       At({0, 0.74f, 0}),
       ground,
       At({0, -0.5f, 0}),
       4,
       {0, 1, 0},
       -0.01f,
       [](const btVector3& p) {
         return std::fabs(std::fabs(p.x()) - 1) < 1e-4f &&
                std::fabs(std::fabs(p.z()) - 2) < 1e-4f &&
                std::fabs(p.y()) < 1e-4f;  // on the ground's face, under the car's corners
       }},
      {"a car's corner in another's flank",
       car,
       At({0, 0, 0}),
       car,
       At({1 + cornerX - 0.05f, 0, -cornerZ}, {0, 1, 0}, 30),
       2,
       {-1, 0, 0},
       -0.05f,
       [](const btVector3& p) {
         return std::fabs(p.x() - 0.95f) < 1e-3f && std::fabs(p.z()) < 1e-3f &&
                std::fabs(std::fabs(p.y()) - 0.75f) < 1e-4f;  // the corner's vertical edge
       }},
      {"a cube on a cube, shifted",
       cube,
       At({0, 0, 0}),
       cube,
       At({0.5f, 1.99f, 0.5f}),
       4,
       {0, -1, 0},
       -0.01f,
       [](const btVector3& p) {
         return p.x() > -0.5f - 1e-4f && p.x() < 1 + 1e-4f && p.z() > -0.5f - 1e-4f &&
                p.z() < 1 + 1e-4f && std::fabs(p.y() - 0.99f) < 1e-4f;
       }},
      {"a cube turned on a cube: eight crossings, four kept",
       cube,
       At({0, 0, 0}),
       cube,
       At({0, 1.99f, 0}, {0, 1, 0}, 45),
       4,
       {0, -1, 0},
       -0.01f,
       [](const btVector3& p) {
         return std::fabs(p.x()) < 1 + 1e-4f && std::fabs(p.z()) < 1 + 1e-4f &&
                std::fabs(p.y() - 0.99f) < 1e-4f;
       }},
      {"two edges crossing",
       cube,
       At({0, 0, 0}, {0, 0, 1}, 45),
       cube,
       At({0, 2 * kRoot2 - 0.1f, 0}, {1, 0, 0}, 45),
       1,
       {0, -1, 0},
       -0.1f,
       [](const btVector3& p) { return (p - btVector3(0, kRoot2 - 0.1f, 0)).length() < 1e-3f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxContact out[4];
    int n = BoxBoxContacts(c.halfA, c.a, c.halfB, c.b, out);
    ASSERT_EQ(n, c.count);
    for (int i = 0; i < n; ++i) {
      EXPECT_LT((out[i].normalOnB - c.normalOnB).length(), 1e-3f) << "point " << i;
      EXPECT_NEAR(out[i].distance, c.distance, 1e-3f) << "point " << i;
      const btVector3& p = out[i].pointOnB;
      EXPECT_TRUE(c.where(p)) << "point " << i << " at " << p.x() << ", " << p.y() << ", " << p.z();
      for (int j = 0; j < i; ++j) EXPECT_GT((out[j].pointOnB - p).length(), 1e-3f) << "twice";
    }
  }
}

class BoxStackTest : public testsupport::WorldTest {};

// Boxes dropped on one another and on the ground settle into a stack that neither sinks nor
// slides, and falls asleep; the top one turned, so its contact is a clipped face, not a square.
TEST_F(BoxStackTest, DroppedBoxesSettleIntoAStackAndSleep) {
  auto* ground = engine::GameObject::Create("ground");
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<engine::BoxCollider>()->size = {20, 1, 20};
  std::vector<engine::GameObject*> boxes;
  for (int i = 0; i < 3; ++i) {
    auto* box = engine::GameObject::Create("box");
    box->transform().SetPosition({0, 0.55f + 1.1f * i, 0});
    box->transform().SetEulerAngles({0, i == 2 ? 30.0f : 0.0f, 0});
    auto* body = box->AddComponent<engine::Rigidbody>();
    body->useGravity = true;
    box->AddComponent<engine::BoxCollider>()->size = {1, 1, 1};
    boxes.push_back(box);
  }
  RunGameSeconds(4, world->fixedDeltaTime);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    engine::Vec3 p = boxes[i]->transform().position();
    EXPECT_NEAR(p.y, 0.5f + i, 0.02f);
    EXPECT_LT(std::hypot(p.x, p.z), 0.02f);
    EXPECT_GT(boxes[i]->transform().up().y, 0.999f);
    EXPECT_TRUE(boxes[i]->GetComponent<engine::Rigidbody>()->IsSleeping());
  }
}

}  // namespace
