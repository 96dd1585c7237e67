// The window host in this process, on SDL's dummy video driver: gamepads come from SDL's
// virtual joysticks and window events are made through SDL itself, so what a player does with a
// pad or the window reaches the real game scene.
#include "host/window_host.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "mission/game_objects_container.h"
#include "mission/game_state_handler.h"
#include "platform/input.h"
#include "platform/vehicle_kit.h"
#include "platform/weapon_kit.h"
#include "profile/player_prefs_handler.h"
#include "scenes/gameplay_scene.h"
#include "support/world_fixture.h"
#include "support/xvfb.h"

namespace {

// A pad of SDL's own making, laid out as a game controller; detached when it goes.
class VirtualPad {
 public:
  VirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return;
    joystick_ = SDL_JoystickOpen(index);
    if (joystick_) id_ = SDL_JoystickInstanceID(joystick_);
  }
  ~VirtualPad() { Unplug(); }
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  bool plugged() const { return joystick_ != nullptr; }
  void Button(SDL_GameControllerButton b, bool down) {
    if (joystick_) SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0);
  }
  void Axis(SDL_GameControllerAxis a, Sint16 value) {
    if (joystick_) SDL_JoystickSetVirtualAxis(joystick_, a, value);
  }
  // Pulled out whatever it holds.
  void Unplug() {
    if (!joystick_) return;
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
  }

 private:
  SDL_Joystick* joystick_ = nullptr;
  SDL_JoystickID id_ = -1;
};

class WindowHostTest : public testsupport::WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    for (const char* name : {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "DISPLAY"}) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The dummy driver's window never has the keyboard focus, without which SDL holds back
    // what pads do.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  }
  void TearDown() override {
    window_.reset();
    for (auto& [name, value] : saved_)
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    WorldTest::TearDown();
  }

  void LoadGamePlay() {
    game::PlayerPrefsHandler::SetSelectedMode(0);
    game::PlayerPrefsHandler::SetSelectedLevel(0);
    game::PlayerPrefsHandler::SetPlayerSelected(0);
    game::scenes::RegisterGamePlayScene();
    world->LoadSceneNow("GamePlay");
    RunFrames(2);
  }

  // Runs the window for `frames` frames; script[n] runs after frame n (from 1), before the
  // window reads its events for the next frame.
  void Run(long frames, std::map<long, std::function<void()>> script, host::WindowOptions o = {}) {
    o.width = 640;
    o.height = 360;
    o.frames = frames;
    o.keepFrames = true;
    std::string why;
    window_ = host::WindowHost::Open(o, why);
    ASSERT_TRUE(window_) << why;
    long n = 0;
    window_->Run(*world, [&] {
      auto it = script.find(++n);
      if (it != script.end()) it->second();
    });
  }

  engine::GameObject* player() { return game::GameObjectsContainer::Instance()->player.get(); }
  engine::ArcadeCar* car() { return player()->GetComponent<engine::ArcadeCar>(); }
  int shots() {
    int n = 0;
    for (auto* l : player()->GetComponentsInChildren<engine::WeaponLauncher>())
      n += l->shotsFired();
    return n;
  }
  game::GameStateHandler& state() { return *game::GameStateHandler::Instance(); }
  static SDL_Window* Window() {
    for (Uint32 id = 1; id < 64; ++id)
      if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
  }
  // A window event as the window system would send it.
  static void Send(SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = SDL_GetWindowID(Window());
    SDL_PushEvent(&e);
  }
  static void Key(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.windowID = SDL_GetWindowID(Window());
    SDL_PushEvent(&e);
  }

  // An X server outlives the window on it (TearDown closes the window first).
  std::optional<testsupport::Xvfb> xvfb_;
  std::unique_ptr<host::WindowHost> window_;
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(WindowHostTest, APadPluggedInMidGameSteersAndFiresAtOnceAndStartPauses) {
  LoadGamePlay();
  std::optional<VirtualPad> pad;
  float steer = 0;
  int shotsBefore = 0, shotsAfter = 0;
  bool pausedBefore = true;
  Run(40, {{10,
            [&] {
              pad.emplace();
              ASSERT_TRUE(pad->plugged()) << SDL_GetError();
              pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, -32767);
              pad->Button(SDL_CONTROLLER_BUTTON_A, true);
              shotsBefore = shots();
            }},
           {13,
            [&] {
              steer = car()->steer;
              shotsAfter = shots();
              pausedBefore = state().isGamePaused;
              pad->Button(SDL_CONTROLLER_BUTTON_A, false);
              pad->Button(SDL_CONTROLLER_BUTTON_START, true);
            }},
           {16, [&] { pad->Button(SDL_CONTROLLER_BUTTON_START, false); }}});
  EXPECT_LT(steer, -0.9f);
  EXPECT_GT(shotsAfter, shotsBefore);
  EXPECT_FALSE(pausedBefore);
  EXPECT_TRUE(state().isGamePaused);
}

// Pulling a pad out while it holds fire, NOS and the stick lets go of all of them; with two
// pads, the one left keeps playing.
TEST_F(WindowHostTest, UnpluggingAPadMidPressLeavesNothingHeld) {
  LoadGamePlay();
  std::optional<VirtualPad> steering, firing;
  struct Seen {
    float steer = 0;
    bool fire = false, nos = false, nosFlag = false;
    int connected = 0;
  };
  std::map<long, Seen> seen;
  auto look = [&](long at) {
    return [&, at] {
      seen[at] = {car()->steer, engine::Input::GetButton("Fire1"), car()->nos, state().NOSInputFlag,
                  engine::Input::gamepad().connected};
    };
  };
  Run(30, {{3,
            [&] {
              steering.emplace();
              firing.emplace();
              steering->Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
              firing->Button(SDL_CONTROLLER_BUTTON_A, true);
              firing->Button(SDL_CONTROLLER_BUTTON_B, true);
            }},
           {6, look(6)},
           {7, [&] { firing->Unplug(); }},
           {10, look(10)},
           {11, [&] { steering->Unplug(); }},
           {14, look(14)}});
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[6].connected, 2);
  EXPECT_GT(seen[6].steer, 0.9f);
  EXPECT_TRUE(seen[6].fire);
  EXPECT_TRUE(seen[6].nos);
  EXPECT_TRUE(seen[6].nosFlag);
  // The firing pad is gone: its buttons are let go, the other pad still steers.
  EXPECT_EQ(seen[10].connected, 1);
  EXPECT_GT(seen[10].steer, 0.9f);
  EXPECT_FALSE(seen[10].fire);
  EXPECT_FALSE(seen[10].nos);
  EXPECT_FALSE(seen[10].nosFlag);
  EXPECT_EQ(seen[14].connected, 0);
  EXPECT_EQ(seen[14].steer, 0.0f);
}

// What a screenshot run asks for on the command line: a button held for a while, a key held
// all along, a press by name at a game time (made once the button can be pressed), and one
// that names no button, left unmade.
TEST_F(WindowHostTest, HeldButtonsAndTimedPressesReachTheGame) {
  LoadGamePlay();
  host::WindowOptions o;
  o.fixedStep = 1.0f / 60;
  o.holds = {{std::nullopt, "Fire1", 0, 0.25}, {engine::KeyCode::D, "", 0, 1e9}};
  o.presses = {{"btnPasue", 0.4}, {"NoSuchButton", 0.1}};
  int shotsAtQuarter = 0, shotsLater = 0;
  bool fireLater = true, pausedEarly = true;
  float steer = 0;
  Run(36,
      {{16,
        [&] {
          shotsAtQuarter = shots();
          pausedEarly = state().isGamePaused;
        }},
       {20,
        [&] {
          fireLater = engine::Input::GetButton("Fire1");
          steer = car()->steer;
        }},
       {30, [&] { shotsLater = shots(); }}},
      o);
  EXPECT_GT(shotsAtQuarter, 0);
  EXPECT_FALSE(fireLater) << "let go at 0.25 s";
  EXPECT_EQ(shotsLater, shotsAtQuarter);
  EXPECT_GT(steer, 0.9f);
  EXPECT_FALSE(pausedEarly);
  EXPECT_TRUE(state().isGamePaused);
  EXPECT_EQ(window_->pressesMissed(), std::vector<std::string>{"NoSuchButton"});
}

// A playback in the window: Space stops its frames until pressed again, and the viewer's other
// keys never reach the game.
TEST_F(WindowHostTest, SpacePausesAPlaybackAndTheViewersKeysDoNotReachTheGame) {
  LoadGamePlay();
  host::WindowOptions o;
  o.fixedStep = 1.0f / 60;
  std::vector<double> times;  // the game time at each turn of the window's loop
  o.replayOver = [&] {
    times.push_back(world->time());
    if (times.size() == 12) {  // paused for some turns by now
      Key(SDLK_SPACE, true);
      Key(SDLK_SPACE, false);
    }
    return times.size() > 40;
  };
  bool throttle = true;
  Run(8,
      {{2,
        [&] {
          Key(SDLK_SPACE, true);
          Key(SDLK_SPACE, false);
          Key(SDLK_w, true);
        }},
       {6, [&] { throttle = engine::Input::GetKey(engine::KeyCode::W); }}},
      o);
  ASSERT_GT(times.size(), 12u);
  EXPECT_EQ(times[3], times[11]) << "no frame runs while paused";
  EXPECT_GT(times.back(), times[11]) << "Space again resumes";
  EXPECT_LE(times.size(), 20u) << "resumed, it ran to its frame limit";
  EXPECT_FALSE(throttle);
}

// Another window taking the focus lets go of the keys; a pad button held all along is neither
// let go nor pressed again (which would press the focused menu button a second time).
TEST_F(WindowHostTest, LosingTheFocusLetsGoOfKeysButPressesNoPadButtonAgain) {
  LoadGamePlay();
  std::optional<VirtualPad> pad;
  struct Seen {
    bool key = false, fire = false, southDown = false;
  };
  std::map<long, Seen> seen;
  auto look = [&](long at) {
    return [&, at] {
      auto& in = engine::InputSystem::Get();
      seen[at] = {in.GetKey(engine::KeyCode::D), in.GetButton("Fire1"),
                  in.GetPadButtonDown(engine::GamepadButton::South)};
    };
  };
  Run(12, {{2,
            [&] {
              pad.emplace();
              pad->Button(SDL_CONTROLLER_BUTTON_A, true);
              Key(SDLK_d, true);
            }},
           {5, look(5)},
           {6, [&] { Send(SDL_WINDOWEVENT_FOCUS_LOST); }},
           {7, look(7)}});
  EXPECT_TRUE(seen[5].key);
  EXPECT_TRUE(seen[5].fire);
  EXPECT_FALSE(seen[7].key);
  EXPECT_TRUE(seen[7].fire);
  EXPECT_FALSE(seen[7].southDown);
}

// A window squeezed to one pixel draws a one-pixel frame and the game goes on; a minimised one
// draws nothing until it is restored, while the frames go on.
TEST_F(WindowHostTest, AOnePixelOrMinimisedWindowKeepsTheGameRunning) {
  LoadGamePlay();
  std::map<long, engine::FrameImage> frames;
  std::map<long, long> drawn;
  std::map<long, int> screenWidth;
  const double start = world->time();
  Run(30, {{2, [&] { SDL_SetWindowSize(Window(), 1, 1); }},
           {5,
            [&] {
              frames[5] = window_->LastFrame();
              screenWidth[5] = device->screenWidth();
              SDL_SetWindowSize(Window(), 320, 200);
            }},
           {8,
            [&] {
              frames[8] = window_->LastFrame();
              Send(SDL_WINDOWEVENT_MINIMIZED);
            }},
           {10, [&] { drawn[10] = window_->framesDrawn(); }},
           {20, [&] {
              drawn[20] = window_->framesDrawn();
              Send(SDL_WINDOWEVENT_RESTORED);
            }}});
  EXPECT_EQ(frames[5].width, 1);
  EXPECT_EQ(frames[5].height, 1);
  EXPECT_EQ(frames[5].rgba.size(), 4u);
  EXPECT_EQ(screenWidth[5], 1);
  EXPECT_EQ(frames[8].width, 320);
  EXPECT_EQ(frames[8].height, 200);
  EXPECT_EQ(drawn[20], drawn[10]) << "a minimised window draws nothing";
  EXPECT_GT(window_->framesDrawn(), drawn[20]) << "a restored one draws again";
  EXPECT_GT(world->time() - start, 20 * 0.01) << "the game went on";
}

// The same through GL on a real X server: a window squeezed to one pixel draws a one-pixel
// frame and grows back.
TEST_F(WindowHostTest, TheGlWindowDrawsAtOnePixelAndGrowsBack) {
  xvfb_.emplace();
  if (xvfb_->display().empty()) GTEST_SKIP() << "Xvfb cannot be started here";
  setenv("DISPLAY", xvfb_->display().c_str(), 1);
  unsetenv("SDL_VIDEODRIVER");
  LoadGamePlay();
  std::map<long, engine::FrameImage> frames;
  Run(12, {{2, [&] { SDL_SetWindowSize(Window(), 1, 1); }},
           {5,
            [&] {
              frames[5] = window_->LastFrame();
              SDL_SetWindowSize(Window(), 320, 200);
            }},
           {8, [&] { frames[8] = window_->LastFrame(); }}});
  ASSERT_TRUE(window_->drawsWithGl());
  EXPECT_EQ(frames[5].width, 1);
  EXPECT_EQ(frames[5].height, 1);
  EXPECT_EQ(frames[5].rgba.size(), 4u);
  EXPECT_EQ(frames[8].width, 320);
  EXPECT_EQ(frames[8].height, 200);
}

}  // namespace
