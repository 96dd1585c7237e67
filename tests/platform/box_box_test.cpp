#include "platform/physics/box_box.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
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

// A box pair's manifold as a bare Bullet collision world with our box-box test keeps it over a
// run of placements of b (a stays at the origin). A solver's impulse is stood in for by writing a
// number into each point after every step, so that what is carried over shows. With `bulletPath`
// a hook of Bullet's is set (one that does nothing), which sends the points through Bullet's own
// contact result and refresh rather than the in-place update.
struct Kept {
  int count = 0;
  btManifoldPoint points[4];
};

std::vector<Kept> RunPair(const btVector3& halfA, const btVector3& halfB,
                          const std::vector<btTransform>& placements, bool bulletPath) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  engine::BoxBoxCreateFunc boxBox;
  dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &boxBox);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  btBoxShape shapeA(halfA), shapeB(halfB);
  btCollisionObject a, b;
  a.setCollisionShape(&shapeA);
  b.setCollisionShape(&shapeB);
  a.setCollisionFlags(0);
  b.setCollisionFlags(0);
  world.addCollisionObject(&a);
  world.addCollisionObject(&b);
  if (bulletPath) gContactStartedCallback = [](btPersistentManifold* const&) {};
  std::vector<Kept> steps;
  for (size_t s = 0; s < placements.size(); ++s) {
    b.setWorldTransform(placements[s]);
    world.performDiscreteCollisionDetection();
    Kept k;
    if (dispatcher.getNumManifolds() > 0) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(0);
      for (int i = 0; i < m->getNumContacts(); ++i) {
        m->getContactPoint(i).m_appliedImpulse = static_cast<float>(10 * s + i + 1);
        k.points[k.count++] = m->getContactPoint(i);
      }
    }
    steps.push_back(k);
  }
  gContactStartedCallback = nullptr;
  world.removeCollisionObject(&a);
  world.removeCollisionObject(&b);
  return steps;
}

// The in-place manifold update keeps the points Bullet's contact result and refresh keep: the
// same places (local points bit for bit), the same impulses carried over and ages, the same
// points dropped, with the world points and distances as the test put them.
TEST(BoxBoxTest, ManifoldPointsAreKeptAsBulletKeepsThem) {
  struct Run {
    std::string name;
    btVector3 halfA, halfB;
    std::vector<btTransform> placements;
  };
  auto path = [](int steps, auto at) {
    std::vector<btTransform> out;
    for (int s = 0; s < steps; ++s) out.push_back(at(s));
    return out;
  };
  const btVector3 slab(2, 0.5f, 2), cube(0.5f, 0.5f, 0.5f), unit(1, 1, 1);
  const btTransform edgeA = At({0, 0, 0}, {0, 0, 1}, 45);
  const std::vector<Run> runs = {
      {"a cube sliding on a slab", slab, cube,
       path(8,
            [](int s) {
              return At({0.004f * s, 0.99f, 0});
            })},
      {"a cube turning on a slab: eight crossings, the manifold full", slab, cube,
       path(8,
            [](int s) {
              return At({0, 0.99f, 0}, {0, 1, 0}, 45 + 3.0f * s);
            })},
      {"a cube lifting off: kept points outlive the overlap, then go", slab, cube,
       path(10,
            [](int s) {
              return At({0, 0.99f + 0.004f * s, 0});
            })},
      // The crossing edges of the table above, seen from a (which stands unturned here), b's
      // edge sliding along a's a little each step.
      {"edges crossing and sliding along each other: one new point a step", unit, unit,
       path(8,
            [&](int s) {
              return edgeA.inverse() * At({0, 2 * kRoot2 - 0.1f, 0.005f * s}, {1, 0, 0}, 45);
            })},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.name);
    const std::vector<Kept> ours = RunPair(r.halfA, r.halfB, r.placements, false);
    const std::vector<Kept> bullet = RunPair(r.halfA, r.halfB, r.placements, true);
    int most = 0, touching = 0;
    for (size_t s = 0; s < ours.size(); ++s) {
      SCOPED_TRACE("step " + std::to_string(s));
      ASSERT_EQ(ours[s].count, bullet[s].count);
      most = std::max(most, ours[s].count);
      touching += ours[s].count > 0;
      for (int i = 0; i < ours[s].count; ++i) {
        const btManifoldPoint& p = ours[s].points[i];
        const btManifoldPoint& q = bullet[s].points[i];
        EXPECT_EQ(p.m_localPointA, q.m_localPointA) << "point " << i;
        EXPECT_EQ(p.m_localPointB, q.m_localPointB) << "point " << i;
        EXPECT_EQ(p.m_appliedImpulse, q.m_appliedImpulse) << "point " << i;
        EXPECT_EQ(p.m_lifeTime, q.m_lifeTime) << "point " << i;
        EXPECT_EQ(p.m_normalWorldOnB, q.m_normalWorldOnB) << "point " << i;
        EXPECT_EQ(p.m_combinedFriction, q.m_combinedFriction) << "point " << i;
        EXPECT_EQ(p.m_combinedRestitution, q.m_combinedRestitution) << "point " << i;
        EXPECT_LT((p.m_positionWorldOnA - q.m_positionWorldOnA).length(), 1e-5f) << "point " << i;
        EXPECT_LT((p.m_positionWorldOnB - q.m_positionWorldOnB).length(), 1e-5f) << "point " << i;
        EXPECT_NEAR(p.getDistance(), q.getDistance(), 1e-5f) << "point " << i;
      }
    }
    EXPECT_GT(touching, 1);  // each run touches for several steps
    EXPECT_GT(most, 0);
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
