/*
 * Draws small scenes and judges them by reading pixels back from the finished frame. A test builds
 * objects with Shape or by hand, calls Draw, then asks Where for the pixel at which the camera
 * projects a world point and classifies it by colour or brightness. Many tests draw twice, before
 * and after one change, so the first result proves that the object was there to be changed.
 * RunFrames or RunGameSeconds comes before a draw where components need game time to act.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "actors/break_window.h"
#include "platform/camera_fx.h"
#include "platform/engine.h"
#include "platform/indicators.h"
#include "platform/physics.h"
#include "support/render_fixture.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::PrimitiveShape;
using engine::Vec3;
using testsupport::Pixel;

// Red and blue each have one dominant channel, as the predicates below need. Grey has three equal
// channels, so it passes neither of them at any brightness.
const Color kRed{0.85f, 0.1f, 0.1f, 1};
const Color kGrey{0.5f, 0.5f, 0.5f, 1};
const Color kBlue{0.15f, 0.3f, 0.9f, 1};

// Compares ratios so that shading does not matter much: (100, 40, 40) passes, while a neutral
// (128, 128, 128) fails because 128 is not more than 256.
bool Reddish(Pixel p) {
  return p.r > 80 && p.r > 2 * p.g && p.r > 2 * p.b;
}
// Uses fixed margins instead of ratios, since kBlue carries a fair amount of green: (60, 90, 120)
// passes, and white fails for want of any margin.
bool Bluish(Pixel p) {
  return p.b > 80 && p.b > p.r + 40 && p.b > p.g + 20;
}

class RendererTest : public testsupport::RenderTest {
 protected:
  // Ground, sun and a camera behind and above the origin looking ahead, as the follow camera
  // sits behind a car.
  engine::Camera* Stage() {
    Sun();
    // The ground's channels are nearly equal, so it cannot pass for red or blue.
    Shape(PrimitiveShape::Plane, {0, 0, 0}, {200, 1, 200}, {0.35f, 0.4f, 0.35f, 1}, "Ground");
    return CameraAt({0, 4, -10}, {0, 1, 0});
  }
};

TEST_F(RendererTest, TheCarIsDrawnInItsColourWhereTheCameraProjectsIt) {
  auto* cam = Stage();
  // Off the centre line, so a mirrored or shifted projection would miss it.
  const Vec3 car{3, 0.6f, 4};
  Shape(PrimitiveShape::Box, car, {1.8f, 1.2f, 4}, kRed, "Player");
  Draw();
  EXPECT_TRUE(Reddish(Where(*cam, car)));
  // The car is 1.8 wide and spans x 2.1 to 3.9, so a probe at x 0 is well clear of its side.
  EXPECT_FALSE(Reddish(Where(*cam, car + Vec3(-3, 0, 0)))) << "nothing red beside it";
  Vec3 s = cam->WorldToScreenPoint(car);
  EXPECT_GT(s.x, kWidth / 2.0f) << "to the right of the view's centre";
}

TEST_F(RendererTest, ACarBehindABuildingIsHiddenByIt) {
  auto* cam = Stage();
  const Vec3 car{0, 0.6f, 20};
  Shape(PrimitiveShape::Box, car, {1.8f, 1.2f, 4}, kRed);
  // The building fills y 0 to 8 and z 6 to 10. The line from the camera to the car meets its front
  // at a height of about 2.2, so the car's centre is covered.
  auto* building = Shape(PrimitiveShape::Box, {0, 4, 8}, {8, 8, 4}, kGrey, "Building");
  Draw();
  EXPECT_FALSE(Reddish(Where(*cam, car)));
  building->gameObject().SetActive(false);
  Draw();
  EXPECT_TRUE(Reddish(Where(*cam, car))) << "seen once the building is gone";
}

TEST_F(RendererTest, HiddenThingsDrawNothing) {
  auto* cam = Stage();
  const Vec3 at{0, 1, 5};
  struct Case {
    const char* how;
    std::function<void(engine::MeshRenderer&)> hide;
  } cases[] = {
      {"object inactive", [](engine::MeshRenderer& r) { r.gameObject().SetActive(false); }},
      {"renderer off", [](engine::MeshRenderer& r) { r.SetEnabled(false); }},
      {"parent inactive",
       [](engine::MeshRenderer& r) {
         // The renderer and its own object stay active here; the inactive parent alone must hide
         // them.
         auto* parent = GameObject::Create("Parent");
         r.transform().SetParent(&parent->transform());
         parent->SetActive(false);
       }},
      {"no mesh", [](engine::MeshRenderer& r) { r.meshData = nullptr; }},
  };
  for (auto& c : cases) {
    auto* r = Shape(PrimitiveShape::Box, at, Vec3(2), kRed);
    Draw();
    // Without this check a box that never appeared would pass as hidden.
    ASSERT_TRUE(Reddish(Where(*cam, at))) << c.how;
    c.hide(*r);
    Draw();
    EXPECT_FALSE(Reddish(Where(*cam, at))) << c.how;
    // In the parent case root() is the added parent, which goes together with the box. Destroying
    // just the box would leave that parent behind for the next case.
    engine::Destroy(&r->transform().root().gameObject());
    RunFrames(1);
  }
}

TEST_F(RendererTest, ABrokenWindowPaneIsNoLongerDrawnAndItsBrokenVersionIs) {
  auto* cam = Stage();
  const Vec3 at{0, 2, 5};
  auto* window = GameObject::Create("Window");
  window->transform().SetPosition(at);
  auto* pane = window->AddComponent<engine::MeshRenderer>();
  pane->meshData = engine::PrimitiveMesh(PrimitiveShape::Box);
  pane->material.baseColor = kBlue;
  window->transform().localScale = {3, 3, 0.1f};
  auto* broken = GameObject::Create("Broken");
  // The pane spans x -1.5 to 1.5 and the broken version 1.9 to 3.1, so neither covers the other's
  // probe point.
  broken->transform().SetPosition(at + Vec3(2.5f, 0, 0));
  broken->transform().localScale = Vec3(1.2f);
  auto* shards = broken->AddComponent<engine::MeshRenderer>();
  shards->meshData = engine::PrimitiveMesh(PrimitiveShape::Box);
  shards->material.baseColor = kRed;
  broken->SetActive(false);
  auto* breaker = window->AddComponent<game::BreakWindow>();
  breaker->meshRenderer = pane;
  breaker->breakAbleObject = broken;
  RunFrames(1);
  Draw();
  ASSERT_TRUE(Bluish(Where(*cam, at)));
  EXPECT_FALSE(Reddish(Where(*cam, at + Vec3(2.5f, 0, 0))));

  auto* car = GameObject::Create("Car");
  car->tag = "Player";
  auto* body = car->AddComponent<engine::BoxCollider>();
  // The trigger is called directly, so the car needs no movement or physics step. No RunFrames
  // follows before the draw, so the swap has to show at once.
  breaker->OnTriggerEnter(*body);
  Draw();
  EXPECT_FALSE(Bluish(Where(*cam, at))) << "the pane is gone";
  EXPECT_TRUE(Reddish(Where(*cam, at + Vec3(2.5f, 0, 0)))) << "the broken version shows";
}

TEST_F(RendererTest, AnExplosionBrightensThePixelsWhereTheCarDied) {
  auto* cam = Stage();
  const Vec3 car{-2, 0.6f, 6};
  Shape(PrimitiveShape::Box, car, {1.8f, 1.2f, 4}, {0.2f, 0.2f, 0.25f, 1});
  auto* fx = GameObject::Create("Explosion");
  // The car's roof is at y 1.2 and the effect sits at 1.4, so the probe looks just above the roof.
  fx->transform().SetPosition(car + Vec3(0, 0.8f, 0));
  auto* ps = fx->AddComponent<engine::ParticleSystem>();
  ps->look.startColor = {1, 0.6f, 0.2f, 1};
  ps->look.startSize = 2.0f;
  ps->look.speed = 2.0f;
  ps->look.burst = 60;
  RunFrames(1);
  Draw();
  const int before = Where(*cam, car + Vec3(0, 0.8f, 0)).brightness();
  ps->Play();
  RunFrames(3);
  Draw();
  const int during = Where(*cam, car + Vec3(0, 0.8f, 0)).brightness();
  EXPECT_GT(during, before + 150) << before << " -> " << during;
  // One and a half lifetimes outlast the particles of the burst, so brightness should be back near
  // its starting value.
  RunGameSeconds(ps->look.lifetime * 1.5);
  Draw();
  EXPECT_LT(Where(*cam, car + Vec3(0, 0.8f, 0)).brightness(), before + 30) << "and it fades";
}

TEST_F(RendererTest, TheSunsShadowDarkensTheGroundUnderACar) {
  auto* cam = Stage();
  // Sun straight down; the car hovers so the ground under it is seen past its side.
  auto* sun = GameObject::Find("Sun");
  sun->transform().SetEulerAngles({90, 0, 0});
  // With the sun overhead the shadow covers x -1 to 1 and z 5 to 7. The probe at (0, 0, 6.5) lies
  // inside it and the one at x 4 outside.
  auto* car = Shape(PrimitiveShape::Box, {0, 3, 6}, {2, 0.5f, 2}, kRed);
  Draw();
  // The ground under the car is hidden behind it from this camera; look just past its rear edge
  // would be lit, so compare the far half of the shadow seen under the car from in front.
  cam->transform().SetPosition({0, 1.5f, -4});
  cam->transform().LookAt({0, 0, 6});
  Draw();
  const int shaded = Where(*cam, {0, 0, 6.5f}).brightness();
  const int open = Where(*cam, {4, 0, 6.5f}).brightness();
  // Integer arithmetic, multiplying first: an open brightness of 200 requires a shaded value below
  // 150. With the caster off, the same point must exceed 180.
  EXPECT_LT(shaded, open * 3 / 4) << shaded << " vs " << open;
  car->material.castShadows = false;
  Draw();
  EXPECT_GT(Where(*cam, {0, 0, 6.5f}).brightness(), open * 9 / 10) << "no caster, no shadow";
}

TEST_F(RendererTest, ManyCarsOfOneShapeAreAFewDrawCalls) {
  Stage();
  for (int i = 0; i < 100; ++i) {
    // Ten columns 4 apart and ten rows 6 apart: i = 37 gives column 7 and row 3, so x is 10 and z
    // is 23.
    Vec3 at{static_cast<float>(i % 10) * 4 - 18, 0.6f, static_cast<float>(i / 10) * 6 + 5};
    // Body colour changes with the column, so the group count below also shows that colour does
    // not split a group.
    Shape(PrimitiveShape::Box, at, {1.8f, 1.2f, 4}, {0.1f * (i % 10), 0.2f, 0.5f, 1});
    // Odd w is the right side and w below 2 the front, which gives one wheel per corner.
    for (int w = 0; w < 4; ++w)
      Shape(PrimitiveShape::Cylinder, at + Vec3(w % 2 ? 1 : -1, -0.3f, w < 2 ? 1.3f : -1.3f),
            {0.6f, 0.3f, 0.6f}, {0.1f, 0.1f, 0.1f, 1});
  }
  Draw();
  const auto& s = renderer_->stats();
  // One body and four wheels for each of 100 cars, plus the ground, make 501.
  EXPECT_EQ(s.meshInstances, 100 * 5 + 1);
  EXPECT_EQ(s.meshGroups, 3);  // box, cylinder, ground
  // Three groups drawn twice are 6 calls, which leaves room for two more.
  EXPECT_LE(s.drawCalls, 8) << "one call per group, twice with the shadow pass";
}

// Far and small things are drawn with coarser meshes; at every distance a shot stays a disc
// of its size at the point the camera reports.
TEST_F(RendererTest, RoundThingsKeepTheirPlaceAndSizeNearAndFar) {
  auto* cam = Stage();
  const Vec3 shots[] = {{-2, 1, -5}, {2, 1, 5}, {-6, 1, 30}};  // about 6, 15 and 40 m away
  // The red glow keeps the side turned away from the sun red enough for the probes.
  for (Vec3 at : shots)
    Shape(PrimitiveShape::Sphere, at, Vec3(1), kRed)->material.emissive = {0.4f, 0, 0, 1};
  Draw();
  for (Vec3 at : shots) {
    SCOPED_TRACE(testing::Message() << "shot at z " << at.z);
    EXPECT_TRUE(Reddish(Where(*cam, at)));
    EXPECT_TRUE(Reddish(Where(*cam, at + Vec3(0.3f, 0, 0)))) << "inside its outline";
    EXPECT_FALSE(Reddish(Where(*cam, at + Vec3(0.8f, 0, 0)))) << "outside its outline";
  }
}

TEST_F(RendererTest, TheCameraBlurSoftensTheEdgesOutsideItsFocus) {
  auto* cam = CameraAt({0, 0, -10}, {0, 0, 0});
  (void)cam;
  // A checker of black and white tiles fills the view, so blurring shows as greys.
  auto* sun = Sun();
  sun->intensity = 0;
  GameObject::Find("Sun")->GetComponent<engine::AmbientLight>()->intensity = 1;
  // 25 by 15 tiles, spaced by their own width of 0.8, leave no gaps and cover x -10 to 10 and y -6
  // to 6.
  for (int x = -12; x <= 12; ++x)
    for (int y = -7; y <= 7; ++y) {
      // In C++ a negative odd sum gives -1 for % 2, which still counts as true, so the pattern
      // stays regular across zero.
      auto* r = Shape(PrimitiveShape::Box, {x * 0.8f, y * 0.8f, 0}, {0.8f, 0.8f, 0.1f},
                      (x + y) % 2 ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1});
      r->material.emissive = (x + y) % 2 ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1};
    }
  // Counts mid-tones in a 20 by 20 block, so the result runs from 0 to 400. Green alone is enough
  // because the tiles are neutral.
  auto greys = [&](int x0, int y0) {
    int n = 0;
    for (int x = x0; x < x0 + 20; ++x)
      for (int y = y0; y < y0 + 20; ++y) {
        int v = At(x, y).g;
        n += v > 60 && v < 190;
      }
    return n;
  };
  Draw();
  // The sharp count is measured, not assumed to be zero, and serves as the baseline for both later
  // corner checks.
  const int sharpCorner = greys(5, 5);
  auto* blur = GameObject::Create("Blur")->AddComponent<engine::CameraBlur>();
  blur->focusSize = 9;
  Draw();
  EXPECT_GT(greys(5, 5), sharpCorner + 100) << "the corner blurs";
  EXPECT_LT(greys(kWidth / 2 - 10, kHeight / 2 - 10), 150) << "the centre stays sharp";
  blur->SetEnabled(false);
  Draw();
  EXPECT_EQ(greys(5, 5), sharpCorner) << "off again: sharp";
}

TEST_F(RendererTest, OffScreenEnemiesAreMarkedAtTheScreenEdge) {
  auto* camObj = GameObject::Create("Cam");
  camObj->AddComponent<engine::Camera>();
  camObj->AddComponent<engine::OffScreenIndicator>();
  auto* enemy = GameObject::Create("Enemy");
  enemy->transform().SetPosition({500, 0, 20});  // far to the right
  // The enemy has no mesh, so red pixels can come only from its marker.
  enemy->AddComponent<engine::IndicatorTarget>()->color = {1, 0, 0, 1};
  // The frame runs before the first Draw, so the camera is given its pixel size here.
  render::SyncCameras(engine::World::Get(), kWidth, kHeight);
  RunFrames(1);
  Draw();
  int redRight = 0, redLeft = 0;
  // redRight counts the right-hand quarter of the frame and redLeft the remaining three quarters,
  // so a marker near the middle fails too.
  for (int x = 0; x < kWidth; ++x)
    for (int y = 0; y < kHeight; ++y)
      if (Reddish(At(x, y))) (x > kWidth * 3 / 4 ? redRight : redLeft)++;
  EXPECT_GT(redRight, 20);
  EXPECT_EQ(redLeft, 0);
}

TEST_F(RendererTest, TheOverlayDrawsOverTheWorld) {
  Stage();
  // The steps of a frame are spelled out here because the fill must come after the world and
  // before EndFrame.
  renderer_->BeginFrame(kWidth, kHeight);
  renderer_->DrawWorld(engine::World::Get());
  renderer_->canvas().Fill(10, 10, 40, 20, {0, 0, 255, 255});  // from the top-left
  renderer_->EndFrame();
  frame_ = renderer_->ReadFrame();
  // At counts rows from the bottom while the canvas counts from the top. The fill covers canvas
  // rows 10 to 30, so kHeight - 20 is inside it, and the mirrored row 20 catches an overlay drawn
  // upside down.
  EXPECT_TRUE(Bluish(At(30, kHeight - 20)));
  EXPECT_FALSE(Bluish(At(30, 20)));
}

TEST_F(RendererTest, AnySizeOfWindowDrawsWithoutFault) {
  auto* cam = Stage();
  Shape(PrimitiveShape::Box, {0, 1, 5}, Vec3(2), kRed);
  // Width and height are raised to at least 1 separately, so -5 by 40 becomes 1 by 40. The
  // full-size case must stay last, because the check after the loop reads its frame.
  struct Case {
    int w, h, wantW, wantH;
  } cases[] = {{1, 1, 1, 1}, {0, 0, 1, 1}, {-5, 40, 1, 40}, {kWidth, kHeight, kWidth, kHeight}};
  for (auto& c : cases) {
    renderer_->BeginFrame(c.w, c.h);
    renderer_->DrawWorld(engine::World::Get());
    renderer_->canvas().Text("HUD", 0, 0, 100, {255, 255, 255, 255});
    renderer_->EndFrame();
    frame_ = renderer_->ReadFrame();
    EXPECT_EQ(frame_.width, c.wantW);
    EXPECT_EQ(frame_.height, c.wantH);
    EXPECT_EQ(cam->pixelWidth, c.wantW) << "the camera follows the frame";
  }
  EXPECT_TRUE(Reddish(Where(*cam, {0, 1, 5}))) << "and back at full size all is there";
}

}  // namespace
