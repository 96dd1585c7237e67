/*
 * Drives scripted input through a world and checks what keys, buttons, the pointer and a gamepad
 * answer in each frame. A test changes the scripted source between frames, runs frames, then
 * compares what the probe recorded in its updates or asks the input calls directly. A change shows
 * in the next frame that runs, and down and up answers last for that one frame while held answers
 * last until release. Questions asked after a frame still read that frame's state.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

#include "support/world_fixture.h"

namespace {

using engine::GameObject;
using engine::Input;
using engine::KeyCode;

// Records what a component sees of one key and one button in each frame's update.
class Probe : public engine::Component {
 public:
  // Tests fill this by position, so the order of the fields is part of every expected value; the
  // defaulted comparison lets whole histories be compared at once.
  struct Seen {
    bool down, held, up, fire1, fire1Down;
    bool operator==(const Seen&) const = default;
  };
  KeyCode key = KeyCode::A;
  // Grows by one entry per update that ran, so a frame in which the probe is disabled leaves no
  // entry and an index is not always a frame number.
  std::vector<Seen> frames;
  void OnUpdate() override {
    frames.push_back({Input::GetKeyDown(key), Input::GetKey(key), Input::GetKeyUp(key),
                      Input::GetButton("Fire1"), Input::GetButtonDown("Fire1")});
  }
};

class InputTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    // Installed before the probe exists, so the probe's very first update already reads scripted
    // input.
    input = engine::ScriptedInput::Install(*world);
    probe = GameObject::Create("probe")->AddComponent<Probe>();
  }
  std::shared_ptr<engine::ScriptedInput> input;
  Probe* probe = nullptr;
};

TEST_F(InputTest, KeyGoesDownForOneFrameIsHeldAndComesUpOnRelease) {
  RunFrames(1);
  input->Press(KeyCode::A);
  RunFrames(3);
  input->Release(KeyCode::A);
  RunFrames(2);
  using S = Probe::Seen;
  // One entry for each of the 1 + 3 + 2 frames: idle, pressed, held, held, released, idle. Down
  // comes together with held, but in the release frame up is true while held is already false.
  std::vector<S> want{{false, false, false, false, false}, {true, true, false, false, false},
                      {false, true, false, false, false},  {false, true, false, false, false},
                      {false, false, true, false, false},  {false, false, false, false, false}};
  EXPECT_EQ(probe->frames, want);
}

TEST_F(InputTest, TapBetweenFramesReadsDownAndUpButNeverHeld) {
  // Press and release both fall before the next frame, so that frame reports both edges although
  // the key is not held. Code that polls only the held state would miss a tap.
  input->Tap(KeyCode::A);
  RunFrames(2);
  ASSERT_EQ(probe->frames.size(), 2u);
  EXPECT_EQ(probe->frames[0], (Probe::Seen{true, false, true, false, false}));
  EXPECT_EQ(probe->frames[1], (Probe::Seen{false, false, false, false, false}));
}

TEST_F(InputTest, EventsOfAFrameNobodyAskedInAreNotSeenLate) {
  probe->SetEnabled(false);
  input->Tap(KeyCode::A);
  RunFrames(1);
  probe->SetEnabled(true);
  RunFrames(1);
  // Only the second frame ran the probe's update, hence one entry. Its down is false because an
  // edge belongs to its frame and does not wait for the first component that asks.
  ASSERT_EQ(probe->frames.size(), 1u);
  EXPECT_FALSE(probe->frames[0].down);
}

TEST_F(InputTest, Fire1IsHeldThroughEitherBoundKeyOrDirectly) {
  struct Case {
    const char* what;
    std::function<void()> press, release;
  } cases[] = {
      {"left control", [&] { input->Press(KeyCode::LeftControl); },
       [&] { input->Release(KeyCode::LeftControl); }},
      {"primary pointer",
       [&] {
         input->PointerDown({10, 10});
       },
       [&] { input->PointerUp(); }},
      {"on-screen button", [&] { input->PressButton("Fire1"); },
       [&] { input->ReleaseButton("Fire1"); }},
  };
  for (auto& c : cases) {
    // The cases share one probe and one source. Clearing drops the previous case's entries, and
    // the frame run after each release returns Fire1 to idle; without that frame the next press
    // would not count as a new down.
    probe->frames.clear();
    c.press();
    RunFrames(2);
    c.release();
    RunFrames(1);
    ASSERT_EQ(probe->frames.size(), 3u) << c.what;
    EXPECT_TRUE(probe->frames[0].fire1 && probe->frames[0].fire1Down) << c.what;
    EXPECT_TRUE(probe->frames[1].fire1 && !probe->frames[1].fire1Down) << c.what;
    EXPECT_FALSE(probe->frames[2].fire1) << c.what;
  }
  input->Press(KeyCode::LeftAlt);
  RunFrames(1);
  // Asked outside any update, this reads the state of the frame just run. Left Alt drives Fire2
  // and must leave Fire1 alone.
  EXPECT_TRUE(Input::GetButton("Fire2"));
  EXPECT_FALSE(Input::GetButton("Fire1"));
}

TEST_F(InputTest, AnswersStayTheSameForTheWholeFrame) {
  // A source that changes between questions must not give two components different answers.
  class Checker : public engine::Component {
   public:
    engine::ScriptedInput* input = nullptr;
    bool first = false, second = false;
    void OnUpdate() override {
      first = Input::GetKey(KeyCode::B);
      // The press lands between two questions of the same update, so the second answer must still
      // be false; the key shows as held from the next frame on.
      input->Press(KeyCode::B);
      second = Input::GetKey(KeyCode::B);
    }
  };
  auto* c = GameObject::Create("c")->AddComponent<Checker>();
  // Must be set before the first frame, since the update dereferences it.
  c->input = input.get();
  RunFrames(1);
  EXPECT_FALSE(c->first);
  EXPECT_FALSE(c->second);
  RunFrames(1);
  EXPECT_TRUE(c->first);
}

TEST_F(InputTest, PointerPositionAndButtons) {
  input->PointerDown({120, 40});
  RunFrames(1);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButton(1));
  EXPECT_FALSE(Input::GetMouseButton(7));
  EXPECT_EQ(Input::mousePosition(), engine::Vec2(120, 40));
  // Moves the pointer without a new press, so the position changes while the down answer from the
  // frame before is gone.
  input->SetPointer({170, 45});
  RunFrames(1);
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), engine::Vec2(170, 45));
}

TEST_F(InputTest, UnknownButtonReadsUnpressedWithOneErrorLine) {
  input->PressButton("Fire9");
  RunFrames(1);
  EXPECT_FALSE(Input::GetButton("Fire9"));
  EXPECT_FALSE(Input::GetButtonDown("Fire9"));
  // Two questions were asked about the unknown name, yet the error is logged once.
  EXPECT_EQ(CountLogged("Input button is not set up: Fire9"), 1);
  // Binding makes the name known. The direct press made earlier then counts at once, without
  // another frame and without F being pressed.
  engine::InputSystem::Get().BindButton("Fire9", {KeyCode::F});
  EXPECT_TRUE(Input::GetButton("Fire9"));
}

// A plain TEST, so the fixture's scripted source is not installed here. The input calls must still
// answer, with everything released and the pointer at the origin.
TEST(InputIdleTest, AWorldNobodyFeedsHasNothingPressed) {
  engine::World::Fresh();
  engine::World::Get().Frame(0.016f);
  EXPECT_FALSE(Input::GetButton("Fire1"));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::A));
  EXPECT_EQ(Input::mousePosition(), engine::Vec2(0, 0));
  engine::World::Fresh();
}

TEST_F(InputTest, GamepadButtonsFireAndUnpluggingLetsEverythingGo) {
  input->SetPadsConnected(1);
  input->PressPad(engine::GamepadButton::South);
  RunFrames(1);
  EXPECT_TRUE(Input::GetButton("Fire1"));
  EXPECT_TRUE(Input::GetButtonDown("Fire1"));
  EXPECT_FALSE(Input::GetButton("Fire2"));
  input->PressPad(engine::GamepadButton::West);
  // The left Y value of -2 lies outside the range and reads back as -1, while the right trigger's
  // 1 sits on the limit and stays.
  input->SetPadAxes(0.5f, -2.0f, 0, 1);
  RunFrames(1);
  EXPECT_TRUE(Input::GetButton("Fire2"));
  EXPECT_FALSE(Input::GetButtonDown("Fire1")) << "down for one frame only";
  EXPECT_EQ(Input::gamepad().leftY, -1.0f) << "axes are held to their range";
  EXPECT_EQ(Input::gamepad().rightTrigger, 1.0f);
  // South and West are still pressed here; losing the pad has to release them, give Fire2 its up
  // edge and return the axes to 0.
  input->SetPadsConnected(0);
  RunFrames(1);
  EXPECT_FALSE(Input::GetButton("Fire1"));
  EXPECT_TRUE(Input::GetButtonUp("Fire2")) << "let go when the pad went";
  EXPECT_EQ(Input::gamepad().leftX, 0.0f);
  EXPECT_EQ(Input::gamepad().connected, 0);
}

}  // namespace
