/*
 * Builds small UI trees in a test world and checks where rectangles land, which object a screen
 * point hits, the order of drawing, and how the keyboard and gamepad move the focus. The expected
 * values are worked out for a 1280x720 screen with the origin at the bottom left. Tests make their
 * objects first and then construct a UiLayout from the world and a screen size, making a new one
 * after a change. The focus tests go through scripted input instead: a key is queued, a frame is
 * run, and the event system's current focus and the click counters are read.
 */
#include "platform/ui_layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/input.h"
#include "platform/ui.h"
#include "support/world_fixture.h"

namespace {

using engine::GameObject;
using engine::RectTransform;
using engine::UiLayout;
using engine::UiRect;
using engine::Vec2;

// Holds the builders the tests share. Objects are made directly in the test world, so the order of
// the calls in a test is also the sibling order that drawing and hit tests depend on.
class UiLayoutTest : public testsupport::WorldTest {
 protected:
  // Makes a root object with no parent, so a test that calls it twice gets two separate trees,
  // both named "Canvas".
  GameObject* Canvas() {
    auto* root = GameObject::Create("Canvas");
    root->AddComponent<engine::Canvas>();
    root->AddComponent<engine::CanvasScaler>();
    return root;
  }
  static GameObject* Child(const std::string& name, GameObject* parent) {
    return GameObject::Create(name, &parent->transform());
  }
  // Adds a new RectTransform on each call rather than looking one up, so use it once per object
  // and keep the reference for later changes.
  static RectTransform& Rect(GameObject* obj) { return *obj->AddComponent<RectTransform>(); }
  // The anchor handed to Place also acts as the pivot: an anchor of {1, 1} with offset {-10, -10}
  // puts the button's own top-right corner 10 units in from its parent's top-right corner.
  engine::Button* AddButton(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 size,
                            Vec2 offset, int* clicks) {
    auto* obj = Child(name, parent);
    Rect(obj).Place(anchor, size, offset);
    auto* b = obj->AddComponent<engine::Button>();
    // The pointer is copied into the listener, so the counter it points to has to outlive any
    // click on the button; the tests use locals declared before the canvas.
    b->onClick.AddListener([clicks] { ++*clicks; });
    return b;
  }
  // A failure is reported at these lines and not at the caller, which is why the loops set a
  // SCOPED_TRACE before calling it.
  static void ExpectRect(const UiRect& r, UiRect want) {
    EXPECT_NEAR(r.x, want.x, 1e-3);
    EXPECT_NEAR(r.y, want.y, 1e-3);
    EXPECT_NEAR(r.w, want.w, 1e-3);
    EXPECT_NEAR(r.h, want.h, 1e-3);
  }
};

TEST_F(UiLayoutTest, AnchorsPivotSizeAndOffsetPlaceARectangleInItsParent) {
  auto* canvas = Canvas();
  struct Case {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, size, offset;
    UiRect want;  // bottom-left origin, on a 1280x720 screen
  };
  // The anchors give a span in the parent, the size is added to that span, and the pivot is put at
  // the anchor point plus the offset. For the second case the anchor is (0, 720), the offset moves
  // it to (20, 690), and a top-left pivot puts the bottom at 690 - 100 = 590. For the stretched
  // case the span is 1280x720, so -20 and -40 leave 1260x680, centred at (10, 20).
  const Case cases[] = {
      {"centred",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {200, 100},
       {0, 0},
       {540, 310, 200, 100}},
      {"top-left corner, moved in",
       {0, 1},
       {0, 1},
       {0, 1},
       {200, 100},
       {20, -30},
       {20, 590, 200, 100}},
      {"pivot at its right edge",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {1, 0.5f},
       {200, 100},
       {0, 0},
       {440, 310, 200, 100}},
      {"stretched less 10 and 20",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {-20, -40},
       {0, 0},
       {10, 20, 1260, 680}},
      {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 60}, {0, 10}, {0, 10, 1280, 60}},
  };
  for (const auto& c : cases) {
    // Every case adds one more child to the same canvas. Without a layout group siblings do not
    // push each other, so the earlier cases cannot shift the later ones.
    auto* obj = Child(c.what, canvas);
    auto& rt = Rect(obj);
    rt.anchorMin = c.anchorMin;
    rt.anchorMax = c.anchorMax;
    rt.pivot = c.pivot;
    rt.sizeDelta = c.size;
    rt.anchoredPosition = c.offset;
    SCOPED_TRACE(c.what);
    ExpectRect(UiLayout(*world, {1280, 720}).RectOf(*obj), c.want);
  }
  // Nested: a child placed in a panel's corner, and an object without a rectangle fills its
  // parent.
  auto* panel = Child("Panel", canvas);
  // The panel covers x 440 to 840 and y 210 to 510. The corner's anchor is therefore (840, 210),
  // its offset makes that (830, 220), and a pivot on the right edge puts its left side at 830 - 50
  // = 780.
  Rect(panel).Place({0.5f, 0.5f}, {400, 300});
  auto* corner = Child("Corner", panel);
  Rect(corner).Place({1, 0}, {50, 50}, {-10, 10});
  // Gets no RectTransform on purpose, to check the case of an object that takes over its parent's
  // rectangle.
  auto* filler = Child("Filler", corner);
  const UiLayout layout(*world, {1280, 720});
  ExpectRect(layout.RectOf(*corner), {780, 220, 50, 50});
  ExpectRect(layout.RectOf(*filler), {780, 220, 50, 50});
  ExpectRect(layout.RectOf(*canvas), {0, 0, 1280, 720});
}

TEST_F(UiLayoutTest, TheScalerShowsTheSameLayoutAtEverySizeAndKeepsItOnScreen) {
  auto* canvas = Canvas();
  auto* button = Child("Button", canvas);
  Rect(button).Place({1, 0}, {300, 80}, {-20, 20});  // in the bottom-right corner
  auto* wide = Child("Wide", canvas);
  Rect(wide).Place({0.5f, 0.5f}, {1240, 680});  // nearly the whole reference screen

  // At this size the button is at x 960, y 20 and measures 300x80. On 1920x1080 all four numbers
  // grow by 1.5, to 1440, 30, 450 and 120.
  const UiRect small = UiLayout(*world, {1280, 720}).RectOf(*button);
  const UiRect big = UiLayout(*world, {1920, 1080}).RectOf(*button);
  ExpectRect(big, {small.x * 1.5f, small.y * 1.5f, small.w * 1.5f, small.h * 1.5f});
  // One screen of the reference shape, then a squarer one, a tall one and a very wide one. The
  // scale has to suit the tighter direction: on 2560x720, scaling by width alone would double the
  // wide panel's 680 to 1360, far over the top, and on 700x1000, scaling by height would push it
  // out at the sides.
  for (Vec2 screen : {Vec2{640, 360}, Vec2{800, 600}, Vec2{700, 1000}, Vec2{2560, 720}}) {
    SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
    const UiLayout layout(*world, screen);
    for (auto* obj : {button, wide}) {
      UiRect r = layout.RectOf(*obj);
      EXPECT_GE(r.x, -1e-3);
      EXPECT_GE(r.y, -1e-3);
      EXPECT_LE(r.right(), screen.x + 1e-3);
      EXPECT_LE(r.top(), screen.y + 1e-3);
    }
  }
}

TEST_F(UiLayoutTest, LayoutGroupsPlaceListsRowsAndGridsAndShrinkWhatWouldNotFit) {
  auto* canvas = Canvas();
  // Builds a panel with a layout group and the given number of equal children. Spacing, cell size
  // and columns are set for every kind, though a vertical list ignores the cell size: its items
  // below come out 50 high, from their own size, and not 100.
  auto make = [&](const char* name, engine::LayoutGroup::Kind kind, int children, Vec2 size) {
    auto* panel = Child(name, canvas);
    Rect(panel).Place({0.5f, 0.5f}, {400, 300});  // x 440..840, y 210..510
    auto* group = panel->AddComponent<engine::LayoutGroup>();
    group->kind = kind;
    group->spacing = 10;
    group->cellSize = {100, 100};
    group->columns = 3;
    for (int i = 0; i < children; ++i) Rect(Child("Item", panel)).sizeDelta = size;
    return panel;
  };
  auto* column = make("Column", engine::LayoutGroup::Kind::Vertical, 3, {100, 50});
  auto* row = make("Row", engine::LayoutGroup::Kind::Horizontal, 2, {100, 50});
  // The items have no size of their own, so their 100x100 has to come from the group's cell size.
  auto* grid = make("Grid", engine::LayoutGroup::Kind::Grid, 5, {0, 0});
  // Ten items of 50 and nine gaps of 10 ask for 590 units in a panel 300 high.
  auto* crowded = make("Crowded", engine::LayoutGroup::Kind::Vertical, 10, {100, 50});
  column->transform().GetChild(1)->gameObject().SetActive(false);  // a hidden one takes no room

  const UiLayout layout(*world, {1280, 720});
  // The index counts children and not shown items, so with child 1 hidden the second visible item
  // of the column is still index 2.
  auto at = [&](GameObject* panel, int i) {
    return layout.RectOf(panel->transform().GetChild(i)->gameObject());
  };
  // Two shown items of 50 with 10 between, centred: 110 high, from y 415 down to 305.
  ExpectRect(at(column, 0), {440, 365, 400, 50});
  ExpectRect(at(column, 2), {440, 305, 400, 50});
  // Two items of 100 and a gap of 10 make 210, centred on 640, so the row runs from 535 to 745 and
  // the second item starts at 645. Across the row the items stretch to the panel's full 300.
  ExpectRect(at(row, 0), {535, 210, 100, 300});
  ExpectRect(at(row, 1), {645, 210, 100, 300});
  // A grid of three columns: the fourth item starts the second row.
  ExpectRect(at(grid, 0), {480, 365, 100, 100});
  // Three cells and two gaps are 320 wide, so the columns start at 640 - 160 = 480. Two rows and a
  // gap are 210 high, from y 255 to 465, which puts the first row at 365 and the second at 255.
  // Index 4 is one column further: 480 + 110 = 590.
  ExpectRect(at(grid, 3), {480, 255, 100, 100});
  ExpectRect(at(grid, 4), {590, 255, 100, 100});
  // Ten items of 50 do not fit in 300: all shrink evenly and stay inside.
  EXPECT_NEAR(at(crowded, 0).top(), 510, 1e-3);
  EXPECT_NEAR(at(crowded, 9).y, 210, 1e-3);
  EXPECT_NEAR(at(crowded, 0).h, at(crowded, 9).h, 1e-3);
}

TEST_F(UiLayoutTest, APressHitsWhatIsDrawnOnTopAndACoverHidesWhatLiesUnderIt) {
  int play = 0, no = 0;
  auto* canvas = Canvas();
  // Covers x 540 to 740 and y 330 to 390, so the centre of the screen lies on it. It is made
  // before the dialog and is therefore drawn under it.
  auto* playButton = AddButton("Play", canvas, {0.5f, 0.5f}, {200, 60}, {0, 0}, &play);
  auto* lock = Child("Lock", &playButton->gameObject());
  lock->AddComponent<engine::Image>();  // a picture on the button belongs to it
  auto* dialog = Child("Dialog", canvas);
  auto* backdrop = dialog->AddComponent<engine::Image>();  // fills the screen, catches presses
  auto* noButton = AddButton("No", dialog, {0.5f, 0}, {200, 60}, {0, 20}, &no);
  auto* label = Child("Label", dialog);
  // The same rectangle as the No button and a later sibling, so it lies exactly on top of it and
  // would take the press if it were a raycast target.
  Rect(label).Place({0.5f, 0}, {200, 60}, {0, 20});
  label->AddComponent<engine::Text>()->raycastTarget = false;  // presses go through a caption

  const Vec2 centre{640, 360};
  // The hit has two parts: the topmost object under the point, and the control that object belongs
  // to. The backdrop stops the press but has no control on it or above it, hence the null on the
  // next line.
  EXPECT_EQ(UiLayout(*world, {1280, 720}).Raycast(centre).object, dialog);
  EXPECT_EQ(UiLayout(*world, {1280, 720}).Raycast(centre).control, nullptr);
  // The point is inside the No button, which spans x 540 to 740 and y 20 to 80. The button has no
  // image of its own here, so a control can be hit by its rectangle alone.
  EXPECT_EQ(UiLayout(*world, {1280, 720}).Raycast({640, 50}).control, noButton);
  backdrop->raycastTarget = false;
  auto hit = UiLayout(*world, {1280, 720}).Raycast(centre);
  // The lock has no RectTransform, so it fills the button and is the topmost object there, while
  // the control is found on its parent.
  EXPECT_EQ(hit.object, lock);
  EXPECT_EQ(hit.control, playButton);
  // Switched back on so that hiding the dialog is the one thing that lets the next press through.
  backdrop->raycastTarget = true;
  dialog->SetActive(false);
  EXPECT_EQ(UiLayout(*world, {1280, 720}).Raycast(centre).control, playButton);
  // Outside the Play button there is only the bare canvas, which does not catch presses by itself.
  EXPECT_EQ(UiLayout(*world, {1280, 720}).Raycast({5, 5}).object, nullptr);
}

// The drawing order is kept between layouts; each change that moves it is seen by the next.
TEST_F(UiLayoutTest, TheDrawingOrderFollowsEveryChangeMadeBetweenLayouts) {
  auto* hud = Canvas();
  auto* a = Child("A", hud);
  auto* b = Child("B", hud);
  auto* menu = Canvas();
  auto* c = Child("C", menu);
  // Makes a new layout on each call and joins the names in drawing order, each followed by a
  // space, which is why the expected strings end in one.
  auto names = [&] {
    std::string out;
    for (const auto* obj : UiLayout(*world, {1280, 720}).drawOrder()) out += obj->name + " ";
    return out;
  };
  // A root without a Canvas is left out of the order, so this object does not appear until a later
  // step gives it one.
  auto* later = GameObject::Create("Later");
  struct Step {
    const char* what;
    std::function<void()> change;
    std::string want;
  };
  // The steps build on each other and cannot be reordered: each starts from the tree the one
  // before left behind. After "moved", B is a child of C, so destroying C takes B along, and the
  // menu stays first because its sorting order is still -1. In the last step hiding the HUD takes
  // A with it and leaves the menu's canvas and Later.
  const Step steps[] = {
      {"as made", [] {}, "Canvas A B Canvas C "},
      {"hidden", [&] { a->SetActive(false); }, "Canvas B Canvas C "},
      {"shown again", [&] { a->SetActive(true); }, "Canvas A B Canvas C "},
      {"sorted first", [&] { menu->GetComponent<engine::Canvas>()->sortingOrder = -1; },
       "Canvas C Canvas A B "},
      {"moved", [&] { b->transform().SetParent(&c->transform()); }, "Canvas C B Canvas A "},
      {"destroyed", [&] { engine::Destroy(c), RunFrames(1); }, "Canvas Canvas A "},
      {"made a canvas", [&] { later->AddComponent<engine::Canvas>(); }, "Canvas Canvas A Later "},
      {"canvas hidden", [&] { hud->SetActive(false); }, "Canvas Later "},
  };
  for (const auto& step : steps) {
    step.change();
    EXPECT_EQ(names(), step.want) << step.what;
  }
}

// Adds scripted input to the layout fixture. The base set-up runs first because the input is
// installed into the world it works with.
class EventSystemTest : public UiLayoutTest {
 protected:
  void SetUp() override {
    UiLayoutTest::SetUp();
    input = engine::ScriptedInput::Install(*world);
  }
  // The frame is part of the tap: the focus and the clicks change when the event system updates,
  // so checks can follow at once.
  void Tap(engine::KeyCode key) {
    input->Tap(key);
    RunFrames(1);
  }
  std::string Focused() const {
    auto* f = engine::EventSystem::current() ? engine::EventSystem::current()->focused() : nullptr;
    return f ? f->gameObject().name : "<none>";
  }
  std::shared_ptr<engine::ScriptedInput> input;
};

TEST_F(EventSystemTest, KeysMoveTheFocusAmongTheTopPanelsControlsPressAndGoBack) {
  // One counter per button in the order they are added: Play, Store, Locked, Quit, Yes, No.
  int clicks[6] = {};
  auto* canvas = Canvas();
  canvas->AddComponent<engine::EventSystem>();
  auto* menu = Child("Menu", canvas);
  auto* scope = menu->AddComponent<engine::FocusScope>();
  // Play above Store and Quit side by side; a locked one is skipped.
  AddButton("Play", menu, {0.5f, 0.5f}, {200, 60}, {0, 100}, &clicks[0]);
  // Store, Locked and Quit sit in one row 100 below Play, at -150, 0 and 150 across. Locked is
  // straight below Play and would win by distance; Store and Quit are equally far, and the one
  // added first is expected.
  AddButton("Store", menu, {0.5f, 0.5f}, {200, 60}, {-150, 0}, &clicks[1]);
  AddButton("Locked", menu, {0.5f, 0.5f}, {200, 60}, {0, 0}, &clicks[2])->interactable = false;
  auto* quit = AddButton("Quit", menu, {0.5f, 0.5f}, {200, 60}, {150, 0}, &clicks[3]);
  scope->back = quit;
  auto* dialog = Child("Dialog", canvas);
  dialog->AddComponent<engine::Image>();
  auto* inner = dialog->AddComponent<engine::FocusScope>();
  auto* yes = AddButton("Yes", dialog, {0.5f, 0.5f}, {200, 60}, {-150, 0}, &clicks[4]);
  AddButton("No", dialog, {0.5f, 0.5f}, {200, 60}, {150, 0}, &clicks[5]);
  // Hidden before the first frame, so the menu is the top scope when the focus is first chosen.
  dialog->SetActive(false);
  RunFrames(1);

  EXPECT_EQ(Focused(), "Play") << "a screen that opens focuses its first control";
  Tap(engine::KeyCode::DownArrow);
  EXPECT_EQ(Focused(), "Store") << "the nearest control below, not the locked one";
  Tap(engine::KeyCode::RightArrow);
  EXPECT_EQ(Focused(), "Quit");
  Tap(engine::KeyCode::RightArrow);
  EXPECT_EQ(Focused(), "Quit") << "nothing further that way";
  Tap(engine::KeyCode::Tab);
  EXPECT_EQ(Focused(), "Play") << "Tab goes round in drawing order";
  // Shift is held by a separate press and release around the tap, so that it is down during the
  // frame that handles Tab. Going backwards from Play, the first control, wraps to Quit, the last.
  input->Press(engine::KeyCode::LeftShift);
  Tap(engine::KeyCode::Tab);
  input->Release(engine::KeyCode::LeftShift);
  EXPECT_EQ(Focused(), "Quit");
  Tap(engine::KeyCode::UpArrow);
  Tap(engine::KeyCode::Return);
  EXPECT_EQ(clicks[0], 1) << "Enter presses the focused control";
  // The focus is on Play at this point, yet Quit is clicked: back goes to the scope's own button
  // and not to the focused one.
  Tap(engine::KeyCode::Escape);
  EXPECT_EQ(clicks[3], 1) << "Escape is the screen's back";

  // A dialog that comes up takes the focus; the menu under it is out of reach.
  dialog->SetActive(true);
  RunFrames(1);
  EXPECT_EQ(Focused(), "Yes");
  Tap(engine::KeyCode::Escape);  // the dialog has no back
  Tap(engine::KeyCode::RightArrow);
  Tap(engine::KeyCode::Return);
  EXPECT_EQ(clicks[5], 1);
  // Still 1, so the Escape sent while the dialog was up did not fall through to the menu's Quit
  // button.
  EXPECT_EQ(clicks[3], 1);
  inner->back = yes;
  Tap(engine::KeyCode::Escape);
  EXPECT_EQ(clicks[4], 1);
  dialog->SetActive(false);
  RunFrames(1);
  EXPECT_EQ(Focused(), "Play") << "back in the menu, its first control again";

  // The same with a gamepad: the d-pad moves, south presses, east goes back.
  auto pad = [&](engine::GamepadButton b) {
    // The press and the release each get a frame, so that the next call, even with the same
    // button, counts as a new press.
    input->PressPad(b);
    RunFrames(1);
    input->ReleasePad(b);
    RunFrames(1);
  };
  input->SetPadsConnected(1);
  pad(engine::GamepadButton::DpadDown);
  EXPECT_EQ(Focused(), "Store");
  pad(engine::GamepadButton::South);
  EXPECT_EQ(clicks[1], 1);
  pad(engine::GamepadButton::East);
  // The second back press on Quit; the first came from Escape above.
  EXPECT_EQ(clicks[3], 2);
}

TEST_F(EventSystemTest, ADrivingHudShowsNoFocusButKeepsBackAndASliderMovesWithTheArrows) {
  int pause = 0, other = 0;
  auto* canvas = Canvas();
  canvas->AddComponent<engine::EventSystem>();
  auto* hud = Child("Hud", canvas);
  auto* scope = hud->AddComponent<engine::FocusScope>();
  // Turns off focus movement for this scope. No control is focused then, but the scope's back
  // button still answers.
  scope->arrows = false;
  scope->back = AddButton("Pause", hud, {1, 1}, {60, 60}, {-10, -10}, &pause);
  AddButton("Nos", hud, {1, 0}, {60, 60}, {-10, 10}, &other);
  RunFrames(1);
  EXPECT_EQ(Focused(), "<none>");
  Tap(engine::KeyCode::Return);
  // Checked as a sum, so a press on either button would fail it.
  EXPECT_EQ(pause + other, 0) << "Enter does not press a hidden focus";
  Tap(engine::KeyCode::Escape);
  EXPECT_EQ(pause, 1);

  // With the HUD hidden, the settings scope is the only one left to take the focus.
  hud->SetActive(false);
  auto* settings = Child("Settings", canvas);
  settings->AddComponent<engine::FocusScope>();
  auto* volume = Child("Volume", settings);
  Rect(volume).Place({0.5f, 0.5f}, {300, 30});
  auto* slider = volume->AddComponent<engine::Slider>();
  // Starts in the middle so there is room both ways. One arrow press moves the value by 0.1
  // instead of moving the focus: right gives 0.6, then two to the left give 0.5 and 0.4.
  slider->SetValueWithoutNotify(0.5f);
  RunFrames(1);
  EXPECT_EQ(Focused(), "Volume");
  Tap(engine::KeyCode::RightArrow);
  EXPECT_NEAR(slider->value(), 0.6f, 1e-5);
  Tap(engine::KeyCode::LeftArrow);
  Tap(engine::KeyCode::LeftArrow);
  EXPECT_NEAR(slider->value(), 0.4f, 1e-5);
}

}  // namespace
