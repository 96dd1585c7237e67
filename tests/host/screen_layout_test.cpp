/*
 * Checks how a world is turned into boxes, draw items and map shapes for a window of a given size,
 * and how presses at window positions reach the controls behind those boxes. The tests build a
 * small canvas by hand or load game scenes, call LayOutInterface, find a box by its caption or
 * control, press at a point on it and read the effect from click counters or the control's state.
 * A layout is a snapshot of the world: after a change it has to be made again, usually with a
 * frame run in between. The box and draw pointers used here point into the layout they were found
 * in.
 */
#include "host/screen_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "mission/game_controller.h"
#include "platform/ui.h"
#include "platform/ui_layout.h"
#include "profile/constants.h"
#include "scenes/ad_test_scenes.h"
#include "scenes/scenes_fixture.h"
#include "scenes/ui_builder.h"
#include "support/world_fixture.h"

namespace {

using engine::GameObject;
using host::UiBox;

class ScreenLayoutTest : public testsupport::WorldTest {
 protected:
  // At 1280x720 one canvas unit comes out as one window pixel, so positions in these tests can be
  // worked out from the middle, (640, 360).
  GameObject* Canvas() {
    auto* screen = GameObject::Create("Menu");
    screen->AddComponent<engine::Canvas>();
    screen->AddComponent<engine::CanvasScaler>();
    return screen;
  }
  // Anchors a 200x60 button at the middle of its parent, with a positive y offset moving it up.
  // The listener keeps the clicks pointer, so the counter must live as long as the button can be
  // pressed. With no text on it, the button's box is captioned by name, which is how Box finds it.
  engine::Button* AddButton(const std::string& name, GameObject* parent, int* clicks,
                            engine::Vec2 offset = {0, 0}) {
    auto* obj = GameObject::Create(name, &parent->transform());
    obj->AddComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {200, 60}, offset);
    auto* b = obj->AddComponent<engine::Button>();
    b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
  // The font of 20 is the base for the size checks: a canvas grown by 1.5 should draw this text at
  // 30.
  static engine::Text* AddText(const std::string& name, GameObject* parent, const std::string& text,
                               engine::Vec2 size, engine::Vec2 offset = {0, 0}) {
    auto* obj = GameObject::Create(name, &parent->transform());
    obj->AddComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, size, offset);
    auto* t = obj->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = 20;
    return t;
  }
  // Finds a box by its shown caption, not by its object's name, and takes the first match. The
  // pointer goes into layout.boxes, so it dangles once that layout is assigned anew or destroyed.
  static const UiBox* Box(const host::ScreenLayout& layout, const std::string& text) {
    for (const auto& b : layout.boxes)
      if (b.text == text) return &b;
    return nullptr;
  }
  // Looks only at draw items of the Text kind, so null means the words are not drawn, even where a
  // box carries the same caption.
  static const host::DrawItem* Words(const host::ScreenLayout& layout, const std::string& text) {
    for (const auto& d : layout.draws)
      if (d.kind == host::DrawItem::Kind::Text && d.text == text) return &d;
    return nullptr;
  }
  // The slack of a thousandth of a pixel absorbs float rounding, and shared edges count as inside.
  static bool Inside(const host::Rect& in, const host::Rect& out) {
    return in.x >= out.x - 1e-3f && in.y >= out.y - 1e-3f && in.x + in.w <= out.x + out.w + 1e-3f &&
           in.y + in.h <= out.y + out.h + 1e-3f;
  }
  static float MidX(const UiBox& b) { return b.rect.x + b.rect.w / 2; }
  static float MidY(const UiBox& b) { return b.rect.y + b.rect.h / 2; }
};

TEST_F(ScreenLayoutTest, ButtonsSitAtTheirRectanglesWithTheirCaptionsAndAClickPressesThem) {
  int play = 0, store = 0, locked = 0, secret = 0;
  auto* screen = Canvas();
  AddButton("Play", screen, &play, {0, 100});
  auto* buy = AddButton("Store", screen, &store);
  auto* caption = AddText("Caption", &buy->gameObject(), "Buy 500", {200, 60});
  // The caption is as large as the button and lies over it, so it is set to let presses through to
  // the button.
  caption->raycastTarget = false;
  AddButton("Locked", screen, &locked, {0, -100})->interactable = false;
  // Only the parent is switched off; the button under it stays active itself. That it gets no box
  // shows that hiding carries down to children.
  auto* hidden = GameObject::Create("Hidden", &screen->transform());
  AddButton("Secret", hidden, &secret);
  hidden->SetActive(false);

  auto layout = host::LayOutInterface(*world, 1280, 720);
  EXPECT_EQ(Box(layout, "Secret"), nullptr);
  EXPECT_EQ(Box(layout, "Store"), nullptr) << "a button is captioned by the text on it";
  const UiBox* playBox = Box(layout, "Play");
  const UiBox* buyBox = Box(layout, "Buy 500");
  const UiBox* lockedBox = Box(layout, "Locked");
  ASSERT_TRUE(playBox && buyBox && lockedBox);
  // y runs down on the window: Play, authored above the middle, is above it there.
  EXPECT_FLOAT_EQ(buyBox->rect.x, 540);
  // The 200x60 box centred on (640, 360) starts at 640 - 100 = 540 and 360 - 30 = 330. Play, 100
  // units higher, starts at 230.
  EXPECT_FLOAT_EQ(buyBox->rect.y, 330);
  EXPECT_FLOAT_EQ(playBox->rect.y, 230);
  EXPECT_EQ(buyBox->kind, UiBox::Kind::Button);
  EXPECT_FALSE(lockedBox->usable);
  const host::DrawItem* words = Words(layout, "Buy 500");
  ASSERT_NE(words, nullptr);
  EXPECT_TRUE(Inside(words->rect, buyBox->rect)) << "the caption is drawn on its button";
  EXPECT_EQ(Words(layout, "Play"), nullptr) << "an object's name is never drawn";

  EXPECT_TRUE(host::PressAt(layout, MidX(*buyBox), MidY(*buyBox)));
  EXPECT_FALSE(host::PressAt(layout, MidX(*lockedBox), MidY(*lockedBox)));
  EXPECT_FALSE(host::PressAt(layout, 1279, 719));
  // PressAt tells whether a control was pressed, while TakesPressAt tells whether the interface
  // claims the point. A locked button answers false to the first and true to the second; the empty
  // corner answers false to both.
  EXPECT_TRUE(layout.TakesPressAt(MidX(*lockedBox), MidY(*lockedBox)))
      << "a press on a grey box is not a shot fired";
  EXPECT_FALSE(layout.TakesPressAt(1279, 719));
  EXPECT_EQ(store, 1);
  // The counters only go up, so a sum of zero means that each of them is zero.
  EXPECT_EQ(play + locked + secret, 0);

  // The same layout on a bigger window, grown evenly.
  auto big = host::LayOutInterface(*world, 1920, 1080);
  ASSERT_NE(Box(big, "Buy 500"), nullptr);
  // 1920x1080 is 1.5 times 1280x720 both ways, so the width of 200 becomes 300 and the font of 20
  // becomes 30.
  EXPECT_FLOAT_EQ(Box(big, "Buy 500")->rect.w, 300);
  EXPECT_FLOAT_EQ(Words(big, "Buy 500")->fontPx, 30) << "fonts scale with the canvas";

  // Boxes are laid out afresh each frame: a button gone since is never pressed.
  engine::Destroy(&playBox->control->gameObject());
  RunFrames(1);
  // The old layout is pressed on purpose. Its box for Play remains, and playBox still points to
  // it, but the control behind it is gone, so PressAt has to notice that before it calls anything
  // on the control.
  EXPECT_FALSE(host::PressAt(layout, MidX(*playBox), MidY(*playBox)));
  EXPECT_EQ(play, 0);
}

TEST_F(ScreenLayoutTest, LabelsBarsSlidersAndTogglesShowTheirStateAndTakePresses) {
  auto* hud = Canvas();
  AddText("Coins", hud, "10", {100, 30}, {-300, 200});
  AddText("Gone", hud, "Not shown", {100, 30})->gameObject().SetActive(false);
  auto* barObj = GameObject::Create("Boost", &hud->transform());
  barObj->AddComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {200, 20}, {0, -200});
  auto* bar = barObj->AddComponent<engine::Image>();
  bar->type = engine::Image::Type::Filled;
  bar->SetFillAmount(0.25f);
  auto* volumeObj = GameObject::Create("Volume", &hud->transform());
  volumeObj->AddComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {400, 30}, {0, 100});
  auto* slider = volumeObj->AddComponent<engine::Slider>();
  slider->maxValue = 2.0f;
  auto* musicObj = GameObject::Create("Music", &hud->transform());
  musicObj->AddComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {200, 60}, {0, -100});
  auto* toggle = musicObj->AddComponent<engine::Toggle>();

  auto layout = host::LayOutInterface(*world, 1280, 720);
  const host::DrawItem* coins = Words(layout, "10");
  ASSERT_NE(coins, nullptr) << "a label shows its text where it sits";
  EXPECT_LT(coins->rect.x, 640);
  EXPECT_LT(coins->rect.y, 360);
  EXPECT_EQ(Words(layout, "Not shown"), nullptr);
  const UiBox* boost = Box(layout, "Boost");
  ASSERT_NE(boost, nullptr);
  EXPECT_FLOAT_EQ(boost->fill, 0.25f);
  // The bar is drawn as its track and a fill a quarter of its width.
  bool quarter = false;
  // The fill must start exactly at the bar's left edge and be 50 of its 200 pixels wide. The track
  // starts at the same x but has the full width, so it cannot pass for the fill.
  for (const auto& d : layout.draws)
    quarter |= d.kind == host::DrawItem::Kind::Fill && d.rect.x == boost->rect.x &&
               std::abs(d.rect.w - boost->rect.w / 4) < 1e-3f;
  EXPECT_TRUE(quarter);
  const UiBox* volume = Box(layout, "Volume");
  const UiBox* music = Box(layout, "Music: on");
  ASSERT_TRUE(volume && music);

  // A press sets the slider by its place along the box: three quarters of the way, with a maximum
  // of 2, gives 1.5. The tolerance of 0.02 is worth 4 pixels on the 400 pixel box.
  EXPECT_TRUE(host::PressAt(layout, volume->rect.x + volume->rect.w * 0.75f, MidY(*volume)));
  EXPECT_NEAR(slider->value(), 1.5f, 0.02f);
  EXPECT_TRUE(host::PressAt(layout, MidX(*music), MidY(*music)));
  EXPECT_FALSE(toggle->isOn());
  // The toggle began on and the press turned it off, but the first layout still says "Music: on",
  // so a new one is made. Its box is only compared with null, because the temporary layout is gone
  // after this statement.
  EXPECT_NE(Box(host::LayOutInterface(*world, 1280, 720), "Music: off"), nullptr);
}

TEST_F(ScreenLayoutTest, AShownCoverTakesPressesMeantForWhatLiesUnderIt) {
  int play = 0, no = 0, later = 0;
  auto* screen = Canvas();
  AddButton("Play", screen, &play);
  // Siblings created later are drawn later, so the order here is Play, the panel with its own
  // button, then the toolbar. The three buttons are 150 units apart and do not overlap, which
  // leaves the backdrop as the only thing that can cover Play.
  auto* quit = GameObject::Create("QuitPanel", &screen->transform());
  auto* backdrop = quit->AddComponent<engine::Image>();  // fills the screen
  AddButton("QuitNo", quit, &no, {0, -150});
  // Drawn after the cover, so over it.
  AddButton("Later", GameObject::Create("Toolbar", &screen->transform()), &later, {0, 150});

  auto layout = host::LayOutInterface(*world, 1280, 720);
  const UiBox* playBox = Box(layout, "Play");
  const UiBox* noBox = Box(layout, "QuitNo");
  const UiBox* laterBox = Box(layout, "Later");
  ASSERT_TRUE(playBox && noBox && laterBox);
  // A covered button keeps its box in the layout, marked as covered and not usable, instead of
  // being dropped.
  EXPECT_TRUE(playBox->covered);
  EXPECT_FALSE(playBox->usable);
  EXPECT_FALSE(noBox->covered || laterBox->covered);
  EXPECT_FALSE(host::PressAt(layout, MidX(*playBox), MidY(*playBox)));
  EXPECT_TRUE(layout.TakesPressAt(1279, 719)) << "a press anywhere is the cover's, not a shot";
  EXPECT_TRUE(host::PressAt(layout, MidX(*noBox), MidY(*noBox)));
  EXPECT_TRUE(host::PressAt(layout, MidX(*laterBox), MidY(*laterBox)));
  EXPECT_EQ(play, 0);
  EXPECT_EQ(no + later, 2);

  // A picture that lets presses through covers nothing, and neither does a hidden cover.
  backdrop->raycastTarget = false;
  // Assigning the new layout leaves playBox, noBox and laterBox pointing at old boxes, so Play is
  // looked up again before each later use.
  layout = host::LayOutInterface(*world, 1280, 720);
  EXPECT_TRUE(Box(layout, "Play")->usable);
  backdrop->raycastTarget = true;
  quit->SetActive(false);
  layout = host::LayOutInterface(*world, 1280, 720);
  playBox = Box(layout, "Play");
  ASSERT_NE(playBox, nullptr);
  EXPECT_TRUE(host::PressAt(layout, MidX(*playBox), MidY(*playBox)));
  EXPECT_EQ(play, 1);
  EXPECT_FALSE(layout.TakesPressAt(1279, 719));
}

TEST_F(ScreenLayoutTest, LongCaptionsShrinkToFitOrAreCutWithAnEllipsis) {
  // Ten pixels a glyph at a font of 20.
  auto measure = [](const std::string& s, float px) {
    float n = 0;
    // Skips UTF-8 continuation bytes, so the three-byte ellipsis counts as one glyph.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n * px / 2;
  };
  struct Case {
    const char* text;
    float width, height;
    float wantPx;
    const char* wantFirstLine;
  };
  // A glyph is half the font size wide. "Achievements" has 12 glyphs, so it fits 100 pixels at 100
  // / 6, about 16.7. The 24 glyphs of "Privacy Policy and Terms" would need a font of 5 for 60
  // pixels; shrinking stops at 12, where ten glyphs of 6 pixels fit, nine from the text and the
  // ellipsis. Three lines in a height of 36 leave 12 for each.
  const Case cases[] = {
      {"Play", 200, 40, 20, "Play"},                                // fits as it is
      {"Achievements", 100, 40, 100.0f / 6, "Achievements"},        // 120 wide: shrinks to 100
      {"Privacy Policy and Terms", 60, 40, 12, "Privacy P\u2026"},  // past the floor: cut
      {"One\nTwo\nThree", 200, 36, 12, "One"},                      // too tall: smaller lines
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto fit = host::FitText(c.text, 20, c.width, c.height, measure);
    EXPECT_NEAR(fit.fontPx, c.wantPx, 1e-3);
    // Stops here on an empty result, since front() on an empty list is undefined.
    ASSERT_FALSE(fit.lines.empty());
    EXPECT_EQ(fit.lines.front(), c.wantFirstLine);
    for (const auto& l : fit.lines) EXPECT_LE(measure(l, fit.fontPx), c.width + 1e-3f);
  }
}

TEST_F(ScreenLayoutTest, AGradientTintsItsTextAndTheFocusedControlIsFramed) {
  auto* screen = Canvas();
  auto* title = AddText("Title", screen, "WON", {300, 60}, {0, 200});
  // A vertical gradient, white at the top and black at the bottom, as a modifier would leave it.
  struct Gradient : engine::MeshModifier {
    // Takes two passes, because the top edge is known only after all vertices have been seen. Here
    // y runs up, so the largest y is the top. With no vertices both loops do nothing.
    void ModifyMesh(std::vector<engine::UIVertex>& verts) override {
      float top = -1e9f;
      for (auto& v : verts) top = std::max(top, v.position.y);
      for (auto& v : verts)
        v.color = v.position.y >= top ? engine::Color{1, 1, 1, 1} : engine::Color{0, 0, 0, 1};
    }
  };
  title->gameObject().AddComponent<Gradient>();
  int clicks = 0;
  screen->AddComponent<engine::EventSystem>();
  screen->AddComponent<engine::FocusScope>();
  AddButton("Ok", screen, &clicks);
  // The focus scope's only control is Ok, and after this one frame it is expected to have the
  // focus without a key or a press.
  RunFrames(1);

  auto layout = host::LayOutInterface(*world, 1280, 720);
  const host::DrawItem* won = Words(layout, "WON");
  ASSERT_NE(won, nullptr);
  EXPECT_EQ(won->corners[0], (engine::Color32{255, 255, 255, 255})) << "top-left";
  EXPECT_EQ(won->corners[3], (engine::Color32{0, 0, 0, 255})) << "bottom-left";
  const UiBox* ok = Box(layout, "Ok");
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->focused);
  bool framed = false;
  // The frame has to stick out past the button on both the left and the right; a frame drawn
  // exactly on its edge would not count.
  for (const auto& d : layout.draws)
    framed |= d.kind == host::DrawItem::Kind::Frame && d.rect.x < ok->rect.x &&
              d.rect.x + d.rect.w > ok->rect.x + ok->rect.w;
  EXPECT_TRUE(framed) << "the focus shows as a frame round the control";
}

// Repeats the geometry helpers of ScreenLayoutTest because the two fixtures have different bases,
// so a change to the tolerance or the matching belongs in both.
class MenuCoverTest : public testsupport::ScenesTest {
 protected:
  static bool Inside(const host::Rect& in, const host::Rect& out) {
    return in.x >= out.x - 1e-3f && in.y >= out.y - 1e-3f && in.x + in.w <= out.x + out.w + 1e-3f &&
           in.y + in.h <= out.y + out.h + 1e-3f;
  }
  static float MidX(const UiBox& b) { return b.rect.x + b.rect.w / 2; }
  static float MidY(const UiBox& b) { return b.rect.y + b.rect.h / 2; }
  static const host::DrawItem* Words(const host::ScreenLayout& layout, const std::string& text) {
    for (const auto& d : layout.draws)
      if (d.kind == host::DrawItem::Kind::Text && d.text == text) return &d;
    return nullptr;
  }
};

TEST_F(MenuCoverTest, TheConsentPanelAndTheCalendarCoverTheFrontPanelUntilClosed) {
  world->LoadSceneNow(game::Constants::mainMenuName);
  RunFrames(2);
  // Makes a fresh layout on each call, so it answers for the panels shown at that moment. It
  // matches the control's object name because a box's text may be a caption instead. A missing box
  // adds a failure of its own; returning false alone would let EXPECT_FALSE pass for a control
  // that is not there.
  auto usable = [&](const std::string& name) {
    for (const auto& b : host::LayOutInterface(*world, 1280, 720).boxes)
      if (b.control && b.control->gameObject().name == name) return b.usable;
    ADD_FAILURE() << "no box for " << name;
    return false;
  };
  ASSERT_TRUE(Shown("PolicyPanel"));
  EXPECT_FALSE(usable("Play"));
  EXPECT_TRUE(usable("AcceptPolicy"));
  ASSERT_TRUE(Press("AcceptPolicy"));
  RunFrames(1);
  // A first start's calendar was waiting under the consent panel.
  ASSERT_TRUE(Shown("DailyRewardsPanel"));
  EXPECT_FALSE(usable("Play"));
  EXPECT_TRUE(usable("ClaimPrize"));
  ASSERT_TRUE(Press("CloseDailyRewards"));
  RunFrames(1);
  EXPECT_TRUE(usable("Play"));
}

TEST_F(MenuCoverTest, EveryScreenKeepsItsControlsOnScreenAndPressableAtAnyWindowSize) {
  ASSERT_TRUE(OpenMainMenu());
  // Each shown screen: every usable control of the panel on top sits inside the window, clear
  // of the bottom banner's strip, and a press at its middle reaches it.
  auto apart = [](const host::Rect& a, const host::Rect& b) {
    // Two rectangles are apart when one ends before the other begins on either axis. Touching
    // edges count as apart, so a control may rest right against the banner.
    return a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
  };
  // An ASSERT in here returns from this lambda only: the remaining window sizes are skipped for
  // that screen, but the test goes on to the next step.
  auto check = [&](const std::string& screen) {
    // Three sizes share the 16:9 shape; 800x600 is squarer and 700x1000 is taller than it is wide.
    for (auto [w, h] : {std::pair{640, 360}, {1280, 720}, {1920, 1080}, {800, 600}, {700, 1000}}) {
      SCOPED_TRACE(screen + " at " + std::to_string(w) + "x" + std::to_string(h));
      const host::Rect banner = host::BannerStrip(static_cast<float>(w), static_cast<float>(h));
      const engine::UiLayout ui(*world, {static_cast<float>(w), static_cast<float>(h)});
      engine::FocusScope* top = nullptr;
      // The scope with the highest place in the drawing order is the panel on top. Panels beneath
      // it are left out, as their controls may rightly be covered.
      for (auto* s : world->FindObjectsOfType<engine::FocusScope>())
        if (!top || ui.PlaceOf(s->gameObject()) > ui.PlaceOf(top->gameObject())) top = s;
      ASSERT_NE(top, nullptr);
      auto controls = engine::EventSystem::ControlsOf(*top, ui);
      // Without this, a panel with no controls would pass, since the loop below would have nothing
      // to check.
      EXPECT_GE(controls.size(), 1u);
      auto layout = host::LayOutInterface(*world, w, h);
      for (auto* c : controls) {
        const UiBox* box = nullptr;
        for (const auto& b : layout.boxes)
          if (b.control == c) box = &b;
        ASSERT_NE(box, nullptr) << c->gameObject().name;
        EXPECT_TRUE(Inside(box->rect, {0, 0, static_cast<float>(w), static_cast<float>(h)}))
            << c->gameObject().name;
        // Compares addresses, so the hit must be this very box in this layout; anything lying over
        // its middle would make the check fail.
        EXPECT_EQ(layout.ControlAt(MidX(*box), MidY(*box)), box) << c->gameObject().name;
        EXPECT_TRUE(apart(box->rect, banner)) << c->gameObject().name << " under the banner";
      }
      // No caption spills out of its control.
      for (const auto& d : layout.draws)
        if (d.kind == host::DrawItem::Kind::Text) {
          EXPECT_LE(d.rect.w, static_cast<float>(w)) << d.text;
        }
    }
  };
  struct Step {
    const char* open;
    const char* screen;
    const char* close;
  };
  // A null open means the screen is already showing, and a null close leaves it open. The order
  // matters: the panels that close return to the main panel, while Play, ArcadeMode and Select
  // each press a button on the screen the step before left open, so those steps come last.
  const Step steps[] = {
      {nullptr, "MainPanel", nullptr},
      {"OpenStore", "StorePanel", "CloseStore"},
      {"OpenSettings", "SettingsPanel", "SettingsBack"},
      {"Achievements", "AchievementsPanel", "AchievementsBack"},
      {"OpenDailyRewards", "DailyRewardsPanel", "CloseDailyRewards"},
      {"MoreApps", "MoreAppsPanel", "CloseMoreApps"},
      {"Quit", "QuitPanel", "QuitNo"},
      {"Play", "ModePanel", nullptr},
      {"ArcadeMode", "VehicleSelectionPanel", nullptr},
      {"Select", "LevelSelectionPanel", nullptr},
  };
  for (const auto& step : steps) {
    if (step.open) {
      ASSERT_TRUE(Press(step.open));
    }
    RunFrames(1);
    ASSERT_TRUE(Shown(step.screen)) << step.screen;
    check(step.screen);
    if (step.close) {
      ASSERT_TRUE(Press(step.close));
    }
    RunFrames(1);
  }
  world->LoadSceneNow(game::Constants::gamePlayName);
  RunFrames(2);
  check("GamePlayHud");
  ASSERT_TRUE(Press("btnPasue"));
  RunFrames(1);
  ASSERT_TRUE(Shown("PausePanel"));
  check("PausePanel");
  for (const auto& adTest : {game::scenes::kAdsTestName, game::scenes::kGamePlayTestName}) {
    world->LoadSceneNow(adTest);
    RunFrames(2);
    check(adTest);
  }
}

// What a player reads on three screens, from the layout's draw list.
TEST_F(MenuCoverTest, ThePlayCaptionALockedModesPadlockAndTheHudsKillsAreWhereAPlayerLooks) {
  auto boxOf = [](const host::ScreenLayout& l, const std::string& name) -> const UiBox* {
    for (const auto& b : l.boxes)
      if (b.control && b.control->gameObject().name == name) return &b;
    return nullptr;
  };
  // True when a matching draw item lies wholly within the rectangle; one that sticks out does not
  // count.
  auto drawnIn = [](const host::ScreenLayout& l, const host::Rect& r, auto&& match) {
    for (const auto& d : l.draws)
      if (match(d) && Inside(d.rect, r)) return true;
    return false;
  };
  ASSERT_TRUE(OpenMainMenu());
  auto menu = host::LayOutInterface(*world, 1280, 720);
  const UiBox* play = boxOf(menu, "Play");
  ASSERT_NE(play, nullptr);
  EXPECT_TRUE(drawnIn(menu, play->rect, [](const host::DrawItem& d) {
    return d.kind == host::DrawItem::Kind::Text && d.text == "Play";
  }));

  ASSERT_TRUE(Press("Play"));
  RunFrames(1);
  auto modes = host::LayOutInterface(*world, 1280, 720);
  // The check compares sprites, so it relies on PadlockSprite giving a sprite equal to the one the
  // scene was built with.
  const auto padlock = game::scenes::ui::PadlockSprite();
  auto hasPadlock = [&](const char* mode) {
    const UiBox* b = boxOf(modes, mode);
    return b && drawnIn(modes, b->rect, [&](const host::DrawItem& d) {
             return d.kind == host::DrawItem::Kind::Image && d.sprite == padlock;
           });
  };
  EXPECT_TRUE(hasPadlock("SurvivalMode")) << "locked on a new profile";
  EXPECT_FALSE(hasPadlock("ArcadeMode"));
  EXPECT_NE(Words(modes, "Unlock level 3"), nullptr) << "it says what unlocks it";

  world->LoadSceneNow(game::Constants::gamePlayName);
  RunFrames(2);
  game::GameController::Instance()->EnemyKilled();
  RunFrames(1);
  auto hud = host::LayOutInterface(*world, 1280, 720);
  // Text gives the label's present words, and Words then finds the first draw item with those
  // words. The kills and the target must therefore read differently: with a target of "1" both
  // lookups would find the same item and the order check below would fail.
  const host::DrawItem* kills = Words(hud, Text("TotalKillText"));
  const host::DrawItem* target = Words(hud, Text("TargetKillText"));
  ASSERT_TRUE(kills && target);
  EXPECT_EQ(kills->text, "1");
  EXPECT_LT(kills->rect.x, target->rect.x) << "read as kills / target";
  EXPECT_NEAR(kills->rect.y, target->rect.y, 1);
  // The fire pad passes its presses to the game's pointer, which fires ("Fire1").
  const host::DrawItem* fire = Words(hud, "Fire");
  ASSERT_NE(fire, nullptr);
  EXPECT_FALSE(hud.TakesPressAt(fire->rect.x + fire->rect.w / 2, fire->rect.y + fire->rect.h / 2));
}

// The player stands at the middle of the window, and with no turn applied +z runs up the screen
// and +x to the right. Far is 890 metres ahead, too far for the view, so it appears as a marker on
// the edge.
TEST_F(ScreenLayoutTest, TheWorldIsDrawnFromAboveRoundThePlayer) {
  auto* player = GameObject::Create("Car");
  player->tag = "Player";
  player->transform().SetPosition({10, 0, 10});
  auto* enemy = GameObject::Create("Foe");
  enemy->tag = "Enemy";
  enemy->transform().SetPosition({10, 0, 20});  // ten metres ahead of the player
  enemy->transform().SetEulerAngles({0, 90, 0});
  auto* far = GameObject::Create("Far");
  far->tag = "Enemy";
  far->transform().SetPosition({10, 0, 900});

  auto view = host::LayOutWorld(*world, 1280, 720);
  // The shapes are read by index below, so their number is settled first. The order also matters:
  // the enemies come in the order they were created, and the player comes last although it was
  // created first.
  ASSERT_EQ(view.shapes.size(), 3u);
  const auto& foe = view.shapes[0];
  const auto& marker = view.shapes[1];
  const auto& car = view.shapes[2];
  // A car far ahead is marked on the top edge, straight above the player.
  EXPECT_TRUE(marker.edge);
  EXPECT_FALSE(foe.edge);
  EXPECT_NEAR(marker.center.x, 640, 1e-3);
  EXPECT_GT(marker.center.y, 0);
  EXPECT_LT(marker.center.y, 20);
  EXPECT_EQ(car.kind, host::WorldShape::Kind::Player);
  EXPECT_FLOAT_EQ(car.center.x, 640);
  EXPECT_FLOAT_EQ(car.center.y, 360);
  EXPECT_EQ(foe.kind, host::WorldShape::Kind::Enemy);
  // Ten metres ahead is ten times pixelsPerMetre above the middle, and up means a smaller y on the
  // window.
  EXPECT_NEAR(foe.center.y, 360 - 10 * view.pixelsPerMetre, 1e-3);
  // Turned to face +x: its nose points right on screen.
  EXPECT_NEAR(foe.forward.x, 1, 1e-4);
  EXPECT_NEAR(foe.forward.y, 0, 1e-4);
}

}  // namespace
