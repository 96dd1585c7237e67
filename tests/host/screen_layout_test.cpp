#include "host/screen_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui.h"
#include "profile/constants.h"
#include "scenes/scenes_fixture.h"
#include "support/world_fixture.h"

namespace {

using engine::GameObject;
using host::UiBox;

class ScreenLayoutTest : public testsupport::WorldTest {
 protected:
  engine::Button* AddButton(const std::string& name, GameObject* parent, int* clicks) {
    auto* b = GameObject::Create(name, &parent->transform())->AddComponent<engine::Button>();
    b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
  static const UiBox* Box(const host::ScreenLayout& layout, const std::string& text) {
    for (const auto& b : layout.boxes)
      if (b.text == text) return &b;
    return nullptr;
  }
  static float MidX(const UiBox& b) { return b.rect.x + b.rect.w / 2; }
  static float MidY(const UiBox& b) { return b.rect.y + b.rect.h / 2; }
};

TEST_F(ScreenLayoutTest, ShownButtonsAreBoxesAndAClickPressesTheOneUnderThePointer) {
  int play = 0, store = 0, locked = 0, secret = 0;
  auto* screen = GameObject::Create("Menu");
  screen->AddComponent<engine::Canvas>();
  AddButton("Play", screen, &play);
  auto* buy = AddButton("Store", screen, &store);
  GameObject::Create("Caption", &buy->gameObject().transform())
      ->AddComponent<engine::Text>()
      ->text = "Buy 500";
  AddButton("Locked", screen, &locked)->interactable = false;
  auto* hidden = GameObject::Create("Hidden", &screen->transform());
  AddButton("Secret", hidden, &secret);
  hidden->SetActive(false);
  int ok = 0;
  AddButton("Ok", GameObject::Create("Dialog", &screen->transform()), &ok);

  auto layout = host::LayOutInterface(*world, 1280, 720);
  // Each panel's controls start a row under a heading with the panel's name.
  const UiBox* dialog = Box(layout, "Dialog");
  ASSERT_TRUE(dialog && Box(layout, "Ok") && Box(layout, "Menu"));
  EXPECT_EQ(dialog->kind, UiBox::Kind::Heading);
  EXPECT_GT(Box(layout, "Ok")->rect.y, dialog->rect.y);
  EXPECT_GT(dialog->rect.y, Box(layout, "Play")->rect.y);
  EXPECT_EQ(Box(layout, "Secret"), nullptr);
  EXPECT_EQ(Box(layout, "Store"), nullptr) << "a button is captioned by the text on it";
  EXPECT_EQ(Box(layout, "Caption"), nullptr);
  const UiBox* playBox = Box(layout, "Play");
  const UiBox* buyBox = Box(layout, "Buy 500");
  const UiBox* lockedBox = Box(layout, "Locked");
  ASSERT_TRUE(playBox && buyBox && lockedBox);
  EXPECT_EQ(buyBox->kind, UiBox::Kind::Button);
  EXPECT_FALSE(lockedBox->usable);
  int labels = 0;
  for (const auto& b : layout.boxes) labels += b.kind == UiBox::Kind::Label;
  EXPECT_EQ(labels, 0) << "a caption is drawn on its button, not again as a line";

  EXPECT_TRUE(host::PressAt(layout, MidX(*buyBox), MidY(*buyBox)));
  EXPECT_FALSE(host::PressAt(layout, MidX(*lockedBox), MidY(*lockedBox)));
  EXPECT_FALSE(host::PressAt(layout, 1279, 719));
  EXPECT_TRUE(layout.TakesPressAt(MidX(*lockedBox), MidY(*lockedBox)))
      << "a press on a grey box is not a shot fired";
  EXPECT_FALSE(layout.TakesPressAt(1279, 719));
  EXPECT_EQ(store, 1);
  EXPECT_EQ(play + locked + secret + ok, 0);

  // Boxes are laid out afresh each frame: a button gone since is never pressed.
  engine::Destroy(&playBox->control->gameObject());
  RunFrames(1);
  EXPECT_FALSE(host::PressAt(layout, MidX(*playBox), MidY(*playBox)));
  EXPECT_EQ(play, 0);
}

TEST_F(ScreenLayoutTest, LabelsBarsSlidersAndTogglesShowTheirStateAndTakePresses) {
  auto* hud = GameObject::Create("Hud");
  hud->AddComponent<engine::Canvas>();
  GameObject::Create("Coins", &hud->transform())->AddComponent<engine::Text>()->text = "10";
  auto* gone = GameObject::Create("Gone", &hud->transform());
  gone->AddComponent<engine::Text>()->text = "Not shown";
  gone->SetActive(false);
  auto* bar = GameObject::Create("Boost", &hud->transform())->AddComponent<engine::Image>();
  bar->type = engine::Image::Type::Filled;
  bar->SetFillAmount(0.25f);
  auto* slider = GameObject::Create("Volume", &hud->transform())->AddComponent<engine::Slider>();
  slider->maxValue = 2.0f;
  auto* toggle = GameObject::Create("Music", &hud->transform())->AddComponent<engine::Toggle>();

  auto layout = host::LayOutInterface(*world, 1280, 720);
  ASSERT_NE(Box(layout, "Coins: 10"), nullptr) << "a label line is named, so a bare number reads";
  EXPECT_EQ(Box(layout, "Gone: Not shown"), nullptr);
  ASSERT_NE(Box(layout, "Boost"), nullptr);
  EXPECT_FLOAT_EQ(Box(layout, "Boost")->fill, 0.25f);
  const UiBox* volume = Box(layout, "Volume");
  const UiBox* music = Box(layout, "Music: on");
  ASSERT_TRUE(volume && music);

  EXPECT_TRUE(host::PressAt(layout, volume->rect.x + volume->rect.w * 0.75f, MidY(*volume)));
  EXPECT_NEAR(slider->value(), 1.5f, 0.02f);
  EXPECT_TRUE(host::PressAt(layout, MidX(*music), MidY(*music)));
  EXPECT_FALSE(toggle->isOn());
  EXPECT_NE(Box(host::LayOutInterface(*world, 1280, 720), "Music: off"), nullptr);
}

TEST_F(ScreenLayoutTest, AShownCoverTakesPressesMeantForWhatLiesUnderIt) {
  int play = 0, no = 0, later = 0;
  auto* screen = GameObject::Create("Menu");
  screen->AddComponent<engine::Canvas>();
  AddButton("Play", screen, &play);
  GameObject::Create("Coins", &screen->transform())->AddComponent<engine::Text>()->text = "10";
  auto* quit = GameObject::Create("QuitPanel", &screen->transform());
  auto* backdrop = quit->AddComponent<engine::Image>();
  backdrop->size = {5000, 5000};
  AddButton("QuitNo", quit, &no);
  // Made after the cover, so drawn over it.
  AddButton("Later", GameObject::Create("Toolbar", &screen->transform()), &later);

  auto layout = host::LayOutInterface(*world, 1280, 720);
  const UiBox* playBox = Box(layout, "Play");
  const UiBox* noBox = Box(layout, "QuitNo");
  const UiBox* laterBox = Box(layout, "Later");
  ASSERT_TRUE(playBox && noBox && laterBox && Box(layout, "Coins: 10"));
  EXPECT_TRUE(playBox->covered && Box(layout, "Coins: 10")->covered);
  EXPECT_FALSE(playBox->usable) << "drawn grey";
  EXPECT_FALSE(noBox->covered || laterBox->covered);
  // The dimmed backdrop is drawn over what it hides and under the panel's own boxes.
  auto at = [&](const UiBox* b) { return b - layout.boxes.data(); };
  const UiBox* cover = nullptr;
  for (const auto& b : layout.boxes)
    if (b.kind == UiBox::Kind::Cover) cover = &b;
  ASSERT_NE(cover, nullptr);
  EXPECT_LT(at(playBox), at(cover));
  EXPECT_GT(at(noBox), at(cover));

  EXPECT_FALSE(host::PressAt(layout, MidX(*playBox), MidY(*playBox)));
  EXPECT_TRUE(layout.TakesPressAt(1279, 719)) << "a press anywhere is the cover's, not a shot";
  EXPECT_TRUE(host::PressAt(layout, MidX(*noBox), MidY(*noBox)));
  EXPECT_TRUE(host::PressAt(layout, MidX(*laterBox), MidY(*laterBox)));
  EXPECT_EQ(play, 0);
  EXPECT_EQ(no + later, 2);

  // A picture that lets presses through covers nothing, and neither does a hidden cover.
  backdrop->raycastTarget = false;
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

class MenuCoverTest : public testsupport::ScenesTest {};

TEST_F(MenuCoverTest, TheConsentPanelAndTheCalendarCoverTheFrontPanelUntilClosed) {
  world->LoadSceneNow(game::Constants::mainMenuName);
  RunFrames(2);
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
  EXPECT_NEAR(foe.center.y, 360 - 10 * view.pixelsPerMetre, 1e-3);
  // Turned to face +x: its nose points right on screen.
  EXPECT_NEAR(foe.forward.x, 1, 1e-4);
  EXPECT_NEAR(foe.forward.y, 0, 1e-4);
}

}  // namespace
