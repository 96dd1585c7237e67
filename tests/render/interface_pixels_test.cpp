// What the window draws of the interface, looked at on pixels: the real GL canvas draws the
// layout's list into an offscreen frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "host/canvas_painter.h"
#include "host/screen_layout.h"
#include "mission/game_controller.h"
#include "mission/game_objects_container.h"
#include "platform/ui.h"
#include "platform/ui_layout.h"
#include "profile/constants.h"
#include "render/headless_gl.h"
#include "render/renderer.h"
#include "scenes/scenes_fixture.h"

namespace {

constexpr int kW = 1280, kH = 720;

class InterfacePixelsTest : public testsupport::ScenesTest {
 protected:
  void SetUp() override {
    ScenesTest::SetUp();
    static std::string reason;
    // One context for the run, kept to the end: the GL driver's memory goes with the process.
    static render::HeadlessGl* gl = render::HeadlessGl::Create(reason).release();
    if (!gl) GTEST_SKIP() << "no OpenGL context can be made here: " << reason;
    std::string why;
    renderer_ = render::Renderer::Create(why);
    ASSERT_NE(renderer_, nullptr) << why;
    if (!renderer_->canvas().hasFont()) GTEST_SKIP() << "no DejaVu Sans to draw text with";
  }
  void TearDown() override {
    renderer_.reset();
    ScenesTest::TearDown();
  }

  // Lays the interface out and draws it on a black frame, measuring text with the same font.
  host::ScreenLayout Draw() {
    host::LayoutExtras extras;
    extras.measure = [this](const std::string& l, float px) {
      return renderer_->canvas().Measure(l, px);
    };
    auto layout = host::LayOutInterface(*world, kW, kH, extras);
    renderer_->BeginFrame(kW, kH);
    host::PaintOnCanvas(renderer_->canvas(), layout);
    renderer_->EndFrame();
    frame_ = renderer_->ReadFrame();
    return layout;
  }
  // Pixels in a rectangle (top-left origin) that pass a test.
  int Count(const host::Rect& r, const std::function<bool(int, int, int)>& test) const {
    int n = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.h); ++y)
      for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.w); ++x) {
        if (x < 0 || y < 0 || x >= frame_.width || y >= frame_.height) continue;
        const size_t i = (static_cast<size_t>(y) * frame_.width + x) * 4;
        n += test(frame_.rgba[i], frame_.rgba[i + 1], frame_.rgba[i + 2]);
      }
    return n;
  }
  static const host::UiBox* Control(const host::ScreenLayout& l, const std::string& name) {
    for (const auto& b : l.boxes)
      if (b.control && b.control->gameObject().name == name) return &b;
    return nullptr;
  }
  static bool White(int r, int g, int b) { return r > 225 && g > 225 && b > 225; }
  // The padlock's gold, dimmed as everything on a locked control is.
  static bool Gold(int r, int g, int b) { return r > 110 && g > 80 && r > b + 60 && g > b + 40; }

  std::unique_ptr<render::Renderer> renderer_;
  engine::FrameImage frame_;
};

TEST_F(InterfacePixelsTest, PlayIsWrittenOnItsButtonAndALockedModeShowsItsPadlock) {
  ASSERT_TRUE(OpenMainMenu());
  auto menu = Draw();
  const host::UiBox* play = Control(menu, "Play");
  ASSERT_NE(play, nullptr);
  // The caption's white glyphs sit inside the button, on its blue face.
  EXPECT_GT(Count(play->rect, White), 200);
  const host::Rect corner{play->rect.x + 6, play->rect.y + 6, 10, 10};
  EXPECT_EQ(Count(corner, [](int r, int, int b) { return b > 150 && r < 120; }), 100);

  ASSERT_TRUE(Press("Play"));
  RunFrames(1);
  auto modes = Draw();
  const host::UiBox* survival = Control(modes, "SurvivalMode");
  const host::UiBox* arcade = Control(modes, "ArcadeMode");
  ASSERT_TRUE(survival && arcade);
  EXPECT_GT(Count(survival->rect, Gold), 150) << "a locked mode carries its gold padlock";
  EXPECT_EQ(Count(arcade->rect, Gold), 0) << "arcade is never locked";
}

TEST_F(InterfacePixelsTest, TheHudsKillCountShowsTheGamesValue) {
  world->LoadSceneNow(game::Constants::gamePlayName);
  RunFrames(2);
  auto before = Draw();
  host::Rect kills{};
  for (const auto& d : before.draws)
    if (d.kind == host::DrawItem::Kind::Text && d.text == "0") kills = d.rect;
  ASSERT_GT(kills.w, 0) << "the kill count starts at 0";
  const int zero = Count(kills, White);
  EXPECT_GT(zero, 30);
  // A "1" has fewer lit pixels than a "0" in the same place.
  game::GameController::Instance()->EnemyKilled();
  RunFrames(1);
  Draw();
  const int one = Count(kills, White);
  EXPECT_GT(one, 10);
  EXPECT_LT(one, zero);
}

// A kill's coins spark on the HUD: gold sparks fly out of the coin count, over what lies round it.
TEST_F(InterfacePixelsTest, AKillsCoinsSparkGoldRoundTheHudsCoinCount) {
  world->LoadSceneNow(game::Constants::gamePlayName);
  RunFrames(2);
  auto* registry = game::GameObjectsContainer::Instance();
  ASSERT_NE(registry, nullptr);
  auto* coins = &registry->ui.coinsText->transform().parent()->gameObject();
  const auto card = engine::UiLayout(*world, {kW, kH}).RectOf(*coins);
  // Below and left of the count's card (top-left origin here), where only the game shows.
  const host::Rect round{card.x - 80, kH - card.y + 2, 240, 80};
  Draw();
  auto bright = [](int r, int g, int b) { return r > 200 && g > 140 && b < 130; };
  EXPECT_LT(Count(round, bright), 20);
  registry->particleMoneyOnKill->GetComponent<engine::ParticleSystem>()->Play();
  RunFrames(12);
  Draw();
  EXPECT_GT(Count(round, bright), 150);
}

}  // namespace
