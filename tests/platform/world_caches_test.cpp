// What the world keeps between queries (world placements, the tag index, the dead awaiting
// their sweep, idle shots) must never show a stale answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/physics.h"
#include "platform/weapon_kit.h"
#include "support/world_fixture.h"

namespace {

using engine::GameObject;
using engine::Vec3;

class WorldCachesTest : public testsupport::WorldTest {};

// Compares by the distance between the two points, so one tolerance covers all three axes
// together. A failure prints the actual point.
void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(glm::length(a - b), 0.0f, 1e-4f) << a.x << "," << a.y << "," << a.z;
}

TEST_F(WorldCachesTest, WorldPlacementFollowsEveryKindOfChangeUpTheChain) {
  auto* root = GameObject::Create("root");
  auto* mid = GameObject::Create("mid", &root->transform());
  auto* leaf = GameObject::Create("leaf", &mid->transform());
  mid->transform().localPosition = {1, 0, 0};
  leaf->transform().localPosition = {0, 0, 1};
  // Reading here also gives the world something to keep: each later change is made after a read,
  // so an answer not refreshed would fail the next check.
  ExpectNear(leaf->transform().position(), {1, 0, 1});

  root->transform().localPosition = {10, 0, 0};  // a public field written directly
  ExpectNear(leaf->transform().position(), {11, 0, 1});
  // A quarter turn about y takes +x to -z and +z to +x. The leaf's offset from the root goes from
  // (1, 0, 1) to (1, 0, -1), and adding the root's x of 10 gives (11, 0, -1).
  root->transform().SetEulerAngles({0, 90, 0});
  ExpectNear(leaf->transform().position(), {11, 0, -1});
  ExpectNear(leaf->transform().forward(), {1, 0, 0});
  // Mid's scale stretches the leaf's offset but not mid's own place: mid stays at (10, 0, -1) and
  // the leaf's one unit along the turned axis becomes two, giving x = 12.
  mid->transform().localScale = {2, 2, 2};
  ExpectNear(leaf->transform().position(), {12, 0, -1});
  ExpectNear(leaf->transform().lossyScale(), {2, 2, 2});
  // The leaf's own world position must map back to its local origin, which checks the inverse
  // after a turn and a scale.
  ExpectNear(leaf->transform().InverseTransformPoint({12, 0, -1}), {0, 0, 0});
  mid->transform().localPosition += Vec3{0, 1, 0};  // a compound assignment marks it too
  ExpectNear(leaf->transform().position(), {12, 1, -1});

  auto* other = GameObject::Create("other");
  other->transform().localPosition = {0, 5, 0};
  leaf->transform().SetParent(&other->transform(), false);  // same local values, new parent
  ExpectNear(leaf->transform().position(), {0, 5, 1});
}

TEST_F(WorldCachesTest, TagSearchSeesRetaggingDeathAndInactivityInCreationOrder) {
  auto* a = GameObject::Create("a");
  auto* b = GameObject::Create("b");
  auto* c = GameObject::Create("c");
  // Tagged in the reverse of creation order, so the result "a", "c" cannot come from the order of
  // tagging.
  c->tag = "Enemy";
  a->tag = "Enemy";
  auto names = [] {
    std::vector<std::string> out;
    for (auto* o : GameObject::FindGameObjectsWithTag("Enemy")) out.push_back(o->name);
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(GameObject::FindWithTag("Enemy"), a);
  // An object whose tag was never set is found under "Untagged".
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Untagged"), std::vector<GameObject*>{b});

  // Both changes follow a search, so the index has to drop one object and take in another that was
  // created before "c".
  a->tag = "Player";
  b->tag = "Enemy";
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "c"}));
  c->SetActive(false);
  EXPECT_EQ(names(), (std::vector<std::string>{"b"}));
  c->SetActive(true);
  engine::Destroy(b);
  RunFrames(1);
  EXPECT_EQ(names(), (std::vector<std::string>{"c"}));

  // Many deaths: the sweep runs and the index never hands out a freed object.
  for (int i = 0; i < 300; ++i) {
    auto* o = GameObject::Create("x");
    o->tag = "Enemy";
    engine::Destroy(o);
    RunFrames(1);
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"c"}));
  // Only "a" and "c" remain: "b" and all 300 short-lived objects have left the count.
  EXPECT_EQ(world->ObjectCount(), 2u);
}

// A collider belongs to the nearest body, looking at its own object first and then up through its
// parents, and to none if there is no body on the way.
TEST_F(WorldCachesTest, ACollidersBodyFollowsBodiesComingGoingAndReparenting) {
  auto* car = GameObject::Create("car");
  auto* part = GameObject::Create("part", &car->transform());
  auto* shape = part->AddComponent<engine::BoxCollider>();
  // Asked before any body exists, so that "none" is also an answer which must be replaced when the
  // parent gains one.
  EXPECT_EQ(shape->attachedRigidbody(), nullptr);
  auto* body = car->AddComponent<engine::Rigidbody>();
  EXPECT_EQ(shape->attachedRigidbody(), body);
  auto* own = part->AddComponent<engine::Rigidbody>();  // nearer
  EXPECT_EQ(shape->attachedRigidbody(), own);
  engine::Destroy(own);
  // The destroyed body is given a frame to go before the collider is asked again.
  RunFrames(1);
  EXPECT_EQ(shape->attachedRigidbody(), body);
  part->transform().SetParent(nullptr);
  EXPECT_EQ(shape->attachedRigidbody(), nullptr);
  part->transform().SetParent(&car->transform());
  // The part is back under the car, so finding no body afterwards is due to this removal and not
  // to the earlier detaching.
  engine::Destroy(body);
  RunFrames(1);
  EXPECT_EQ(shape->attachedRigidbody(), nullptr);
}

TEST_F(WorldCachesTest, FinishedShotsAreReusedAsNewShots) {
  auto* car = GameObject::Create("car");
  auto* gun = GameObject::Create("gun", &car->transform())->AddComponent<engine::WeaponLauncher>();
  gun->fireRate = 0;
  // Ten units in 1/8 s means 80 units a second, so the 0.5 s run below is four times the shot's
  // flight.
  gun->range = 10;  // gone after 1/8 s at the default speed
  ASSERT_TRUE(gun->Launch());
  // This pointer is used again after the flight ends, which relies on the shot being kept for
  // reuse and not freed.
  GameObject* first = gun->lastShot();
  ASSERT_NE(first, nullptr);
  RunGameSeconds(0.5);
  EXPECT_EQ(gun->lastShot(), nullptr);
  EXPECT_TRUE(engine::FindObjectsOfType<engine::Projectile>().empty());
  // Counted while the shot is idle, so an equal count after the next launch shows that nothing new
  // was created.
  size_t objects = world->ObjectCount();

  ASSERT_TRUE(gun->Launch());
  EXPECT_EQ(gun->lastShot(), first);  // the same object, flying again from the gun
  // Checked before a frame passes: a reused shot must start at the gun, not where its last flight
  // ended.
  ExpectNear(first->transform().position(), gun->transform().position());
  EXPECT_EQ(world->ObjectCount(), objects);
  RunFrames(2);
  EXPECT_GT(first->transform().position().z, 1.0f);
}

}  // namespace
