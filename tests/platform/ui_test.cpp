/*
 * Checks the behaviour of single UI components and effects: buttons, sliders, toggles, images,
 * text, particles, frame labels and renderers. Each test makes a component on a new object, drives
 * it through its public calls and looks at the returned state and at the events its listeners
 * record. Things that depend on time advance only when the test runs frames or seconds, so a check
 * placed before such a call sees the state as it was set.
 */
#include "platform/ui.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/world_fixture.h"

namespace {

using engine::GameObject;

class UiTest : public testsupport::WorldTest {};

// Each obstacle is tried alone and removed before the next, so a refusal can have only one cause.
// Click reports whether the press went through, and the final count of 1 shows that refused clicks
// did not reach the listener either.
TEST_F(UiTest, ButtonsClickOnlyWhenTheyCanBeReached) {
  auto* panel = GameObject::Create("panel");
  auto* button = GameObject::Create("btn", &panel->transform())->AddComponent<engine::Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });

  EXPECT_TRUE(button->Click());
  button->interactable = false;
  EXPECT_FALSE(button->Click());
  button->interactable = true;
  engine::SetShown(panel, false);  // a hidden panel hides its buttons
  EXPECT_FALSE(button->Click());
  engine::SetShown(panel, true);
  button->SetEnabled(false);
  EXPECT_FALSE(button->Click());
  EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, SliderClampsToItsRangeAndNotifiesOnlyOnChange) {
  auto* slider = GameObject::Create("s")->AddComponent<engine::Slider>();
  // Records every notification in order, so both missing and extra events show up in one
  // comparison.
  std::vector<float> seen;
  slider->onValueChanged.AddListener([&](float v) { seen.push_back(v); });
  // The cases run on one slider and each starts from the value before it. The repeated 0.5 changes
  // nothing, and NaN becomes 0 when the value is already 0, so five calls give three events.
  struct Case {
    float in, out;
  } cases[] = {{0.5f, 0.5f}, {0.5f, 0.5f}, {1.7f, 1.0f}, {-3.0f, 0.0f}, {NAN, 0.0f}};
  for (auto c : cases) {
    slider->SetValue(c.in);
    EXPECT_FLOAT_EQ(slider->value(), c.out) << c.in;
  }
  EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.0f, 0.0f}));
  // The range is widened first, since 5 would be clamped to 1 under the old maximum. In a range of
  // 0 to 10, a value of 5 is 0.5 normalized.
  slider->maxValue = 10;
  slider->SetValueWithoutNotify(5);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.5f);
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(UiTest, ToggleFlipsOnClickAndReportsChanges) {
  auto* toggle = GameObject::Create("t")->AddComponent<engine::Toggle>();
  std::vector<bool> seen;
  toggle->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
  // The toggle starts on, so the first click turns it off and reports false.
  toggle->Click();
  toggle->SetIsOn(false);  // no change, no event
  // Turns it on without an event, so that the refused click below would be noticed: it would turn
  // the toggle off and add a second entry.
  toggle->SetIsOnWithoutNotify(true);
  toggle->interactable = false;
  toggle->Click();
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(seen, (std::vector<bool>{false}));
}

TEST_F(UiTest, ImageFillIsClampedAndTextAndVisibilityFollowTheObject) {
  auto* obj = GameObject::Create("img");
  auto* image = obj->AddComponent<engine::Image>();
  auto* text = obj->AddComponent<engine::Text>();
  image->SetFillAmount(1.5f);
  EXPECT_FLOAT_EQ(image->fillAmount(), 1.0f);
  image->SetFillAmount(-0.5f);
  EXPECT_FLOAT_EQ(image->fillAmount(), 0.0f);
  text->text = "1000";
  EXPECT_TRUE(text->visible());
  // Hides the whole object; the text's own enabled state is not touched, yet it stops being
  // visible.
  engine::SetShown(obj, false);
  EXPECT_FALSE(text->visible());
  engine::SetShown(engine::Ref<GameObject>(), true);  // a missing HUD object is skipped
}

TEST_F(UiTest, ParticlesPlayForTheirDurationInGameTime) {
  auto* ps = GameObject::Create("fx")->AddComponent<engine::ParticleSystem>();
  ps->duration = 0.5f;
  ps->Play();
  EXPECT_TRUE(ps->isPlaying());
  // Game time stands still while a second passes, twice the effect's duration, so the effect must
  // still be playing.
  world->SetTimeScale(0);
  RunSeconds(1);
  EXPECT_TRUE(ps->isPlaying());
  world->SetTimeScale(1);
  // 0.6 seconds is just past the duration of 0.5, now that game time runs again.
  RunSeconds(0.6);
  EXPECT_FALSE(ps->isPlaying());
  ps->Play();
  // Counts starts, so playing again after the end adds one.
  EXPECT_EQ(ps->playCount(), 2);
  ps->gameObject().SetActive(false);
  EXPECT_FALSE(ps->isPlaying());
}

// Overrides the form that takes a plain vertex list. It touches the first vertex without a check,
// so it may only be used on a graphic that draws something.
struct Tint : engine::MeshModifier {
  void ModifyMesh(std::vector<engine::UIVertex>& v) override { v[0].color = {1, 0, 0, 1}; }
};

TEST_F(UiTest, MeshModifiersChangeTheDrawnQuad) {
  auto* obj = GameObject::Create("g");
  auto* text = obj->AddComponent<engine::Text>();
  text->text = "A";  // one glyph, one quad
  text->color = {0, 0, 1, 1};
  obj->AddComponent<Tint>();
  auto mesh = text->Mesh();
  ASSERT_EQ(mesh.size(), 4u);
  EXPECT_EQ(mesh[0].color, (engine::Color{1, 0, 0, 1}));
  // The other corners keep the text's colour, so the modifier works on vertices that are already
  // coloured.
  EXPECT_EQ(mesh[1].color, (engine::Color{0, 0, 1, 1}));
}

TEST_F(UiTest, GuiLabelsLastOneFrame) {
  engine::Gui::Label(0, 0, 100, 20, "FPS 60");
  // Read before any frame is run, because labels are dropped when the next one goes by.
  ASSERT_EQ(engine::Gui::LabelsThisFrame().size(), 1u);
  EXPECT_EQ(engine::Gui::LabelsThisFrame()[0].text, "FPS 60");
  RunFrames(1);
  EXPECT_TRUE(engine::Gui::LabelsThisFrame().empty());
}

TEST_F(UiTest, RendererVisibilityFollowsItsSwitchAndObject) {
  auto* r = GameObject::Create("mesh")->AddComponent<engine::MeshRenderer>();
  EXPECT_TRUE(r->isVisible());
  // Switches off the renderer alone; its object stays active.
  r->SetEnabled(false);
  EXPECT_FALSE(r->isVisible());
}

TEST_F(UiTest, ParticlesAreSimulatedFromTheirLookTheSameWayEveryRun) {
  // Gives both effects the same look and place, so any difference between them would have to come
  // from the simulation. Gravity is 0 so that particles keep rising, and the end colour and size
  // make a fade that is easy to calculate.
  auto make = [](engine::Vec3 at) {
    auto* o = engine::GameObject::Create("fx");
    o->transform().SetPosition(at);
    auto* ps = o->AddComponent<engine::ParticleSystem>();
    ps->look.burst = 20;
    ps->look.lifetime = 1.0f;
    ps->look.speed = 5;
    ps->look.spread = 30;
    ps->look.gravity = 0;
    ps->look.startColor = {1, 1, 0, 1};
    ps->look.endColor = {1, 0, 0, 0};
    ps->look.startSize = 2;
    ps->look.endSize = 0;
    return ps;
  };
  auto* a = make({0, 0, 0});
  auto* b = make({0, 0, 0});
  a->Play();
  b->Play();
  // The burst is out as soon as Play returns, before any frame has run.
  ASSERT_EQ(a->particles().size(), 20u);
  RunFrames(6);  // 0.1 s
  for (size_t i = 0; i < a->particles().size(); ++i) {
    const auto& p = a->particles()[i];
    EXPECT_EQ(p.position, b->particles()[i].position) << "deterministic";
    // At speed 5 a particle has gone about 0.5 after 0.1 seconds; even at the full 30 degrees of
    // spread it is about 0.43 up.
    EXPECT_GT(p.position.y, 0.0f) << "within 30 degrees of up";
    float t = p.age / p.lifetime;
    EXPECT_NEAR(p.color(a->look).g, 1 - t, 1e-5f);
    // At an age of 0.1 out of 1.0 the size is 2 * 0.9 = 1.8 and green is 0.9.
    EXPECT_NEAR(p.size(a->look), 2 * (1 - t), 1e-5f);
  }
  RunGameSeconds(1.1);
  EXPECT_TRUE(a->particles().empty()) << "each lives its lifetime";

  a->look.burst = 0;
  a->look.rate = 50;
  // Looping keeps the emission going, so the count does not depend on the effect's duration.
  a->loop = true;
  a->Play();
  RunGameSeconds(0.5);
  // 50 a second for half a second is 25, and none has reached its lifetime of 1 second yet. The
  // margin allows for where the frames fall.
  EXPECT_NEAR(static_cast<double>(a->particles().size()), 25.0, 2.0);
  a->gameObject().SetActive(false);
  EXPECT_TRUE(a->particles().empty()) << "a hidden effect leaves nothing behind";
}

}  // namespace
