/*
 * Checks when a MeshRenderer reports itself visible: it must be enabled, on an active object, and
 * in view of at least one enabled camera if the world has cameras. Objects are placed around a
 * camera left at its default pose, then cameras are turned, added and switched off.
 */
#include <gtest/gtest.h>

#include "platform/ui.h"
#include "platform/vehicle_kit.h"
#include "support/world_fixture.h"

namespace {

using engine::GameObject;
using engine::Vec3;

class RendererVisibilityTest : public testsupport::WorldTest {
 protected:
  engine::MeshRenderer* At(Vec3 p, float scale = 1) {
    auto* o = GameObject::Create("thing");
    o->transform().SetPosition(p);
    o->transform().localScale = Vec3(scale);
    return o->AddComponent<engine::MeshRenderer>();
  }
};

TEST_F(RendererVisibilityTest, VisibleWhenInsideSomeCamerasView) {
  // 60 degrees high at 16:9: at 10 units ahead the view reaches 5.77 up and 10.26 across.
  auto* cam = GameObject::Create("cam")->AddComponent<engine::Camera>();
  // A centre at x = 11 is 0.74 beyond the 10.26 edge, but only about 0.51 from the slanted side
  // plane: an extent of 0.5 just misses, and one of 1 reaches in.
  struct Case {
    Vec3 at;
    float scale;
    bool visible;
  } cases[] = {
      {{0, 0, 10}, 1, true},      {{0, 0, -10}, 1, false},    // behind
      {{10.0f, 0, 10}, 1, true},  {{10.6f, 0, 10}, 1, true},  // its edge pokes in
      {{11.0f, 0, 10}, 1, false}, {{11.0f, 0, 10}, 2, true},  // bigger, so it reaches in
      {{0, 6.4f, 10}, 1, false},  {{0, 0, 0.1f}, 1, true},    // across the near plane
      {{100, 0, 10}, 1, false},
  };
  for (auto& c : cases) {
    auto* r = At(c.at, c.scale);
    EXPECT_EQ(r->isVisible(), c.visible) << c.at.x << "," << c.at.y << "," << c.at.z;
    engine::Destroy(&r->gameObject());
    RunFrames(1);
  }
  auto* r = At({0, 0, 10});
  r->SetEnabled(false);
  EXPECT_FALSE(r->isVisible());
  r->SetEnabled(true);
  cam->transform().SetEulerAngles({0, 180, 0});  // looks the other way
  EXPECT_FALSE(r->isVisible());
  // Keeps the default pose, facing +z, so it sees the object that the turned camera no longer
  // does.
  auto* second = GameObject::Create("cam2")->AddComponent<engine::Camera>();
  EXPECT_TRUE(r->isVisible()) << "any camera will do";
  second->SetEnabled(false);
  EXPECT_FALSE(r->isVisible()) << "a camera switched off sees nothing";
}

TEST_F(RendererVisibilityTest, WithoutAnyCameraTheSwitchAloneDecides) {
  auto* r = At({0, 0, -50});
  EXPECT_TRUE(r->isVisible());
  r->gameObject().SetActive(false);
  EXPECT_FALSE(r->isVisible());
}

}  // namespace
