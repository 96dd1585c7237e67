#pragma once
// Input: keys, the primary pointer (mouse button 0 or the first touch) and named virtual
// buttons ("Fire1", "Fire2", ...) bound to keys. An InputSource says what the player did; the
// world's InputSystem takes one sample of it per frame, at the first question asked in that
// frame (or after the frame's updates when nobody asked), so every component sees the same
// answers for the whole frame and a key tapped between two frames still reads as gone down.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/math.h"

namespace engine {

class World;

// clang-format off
enum class KeyCode : uint16_t {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Return, Escape, Tab, Backspace,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  // Pointer buttons; Mouse0 is the primary pointer (the first touch on a touch screen).
  Mouse0, Mouse1, Mouse2,
  Count
};
// clang-format on

// Gamepad buttons by place, as on any modern pad: South is the bottom face button.
enum class GamepadButton : uint8_t {
  South,
  East,
  West,
  North,
  Start,
  Back,
  LeftShoulder,
  RightShoulder,
  LeftStick,
  RightStick,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  Count
};

// Every connected pad read as one: buttons held on any of them, the stick and triggers of the
// one pushed furthest. With none connected everything reads at rest.
struct GamepadState {
  int connected = 0;
  float leftX = 0, leftY = 0;  // -1..1: right and forward (pushed away from the player) positive
  float leftTrigger = 0, rightTrigger = 0;  // 0..1
  std::set<GamepadButton> held, down, up;
};

// What happened since the previous sample. A key pressed and released between two samples is in
// `down` and `up` but not in `held`.
struct InputSample {
  std::set<KeyCode> held, down, up;
  // Virtual buttons pressed directly (on-screen controls), on top of their bound keys.
  std::set<std::string, std::less<>> buttonsHeld, buttonsDown, buttonsUp;
  // Screen pixels, origin at the bottom-left corner.
  Vec2 pointer{0.0f};
  GamepadState gamepad;
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // Called once per frame; hands over what happened since the last call.
  virtual InputSample Sample() = 0;
};

// Fed by code: tests and headless runs press and release keys and buttons between frames; the
// window host feeds the player's events the same way.
class ScriptedInput : public InputSource {
 public:
  // Makes one, installs it as the world's input source and returns it.
  static std::shared_ptr<ScriptedInput> Install(World& world);

  void Press(KeyCode key);
  void Release(KeyCode key);
  // Down and up before the next frame: reads as gone down for one frame, never held.
  void Tap(KeyCode key);
  void PressButton(std::string_view name);
  void ReleaseButton(std::string_view name);
  void SetPointer(Vec2 position) { pointer_ = position; }
  // The primary pointer goes down (or up) where it is now.
  void PointerDown(Vec2 position);
  void PointerUp();
  void ReleaseAll();
  // Keys, pointer buttons and on-screen buttons, not the pads (a window losing the focus).
  void ReleaseKeysAndButtons();
  // Gamepads: buttons go down and up as keys do; axes hold their value until set again.
  void PressPad(GamepadButton button);
  void ReleasePad(GamepadButton button);
  void SetPadAxes(float leftX, float leftY, float leftTrigger, float rightTrigger);
  // Pads plugged in; at 0 every pad button is let go and the axes come to rest.
  void SetPadsConnected(int count);

  InputSample Sample() override;

 private:
  std::set<KeyCode> held_, down_, up_;
  GamepadState pad_;
  std::set<std::string, std::less<>> buttonsHeld_, buttonsDown_, buttonsUp_;
  Vec2 pointer_{0.0f};
};

// The world's input state and the binding of virtual buttons to keys.
class InputSystem {
 public:
  // The current world's input; made with an idle source (nothing pressed) on first use.
  static InputSystem& Get();
  static InputSystem& Install(World& world, std::shared_ptr<InputSource> source);

  explicit InputSystem(std::shared_ptr<InputSource> source);

  // Puts every source, the current one and any installed later, behind wrap (a recording
  // records what the frame read; a playback feeds its own instead).
  using SourceWrapper = std::function<std::shared_ptr<InputSource>(std::shared_ptr<InputSource>)>;
  void WrapSources(SourceWrapper wrap);

  // Binds a virtual button to keys, replacing any earlier binding of that name. The defaults:
  // "Fire1" LeftControl or Mouse0, "Fire2" LeftAlt or Mouse1, "Fire3" LeftShift or Mouse2,
  // "Jump" Space, "Submit" Return, "Cancel" Escape.
  void BindButton(std::string name, std::vector<KeyCode> keys);
  // Adds gamepad buttons to a virtual button (defaults: "Fire1" South, "Fire2" West).
  void BindPadButton(std::string name, std::vector<GamepadButton> buttons);
  bool HasButton(std::string_view name) const;

  bool GetKey(KeyCode key);
  bool GetKeyDown(KeyCode key);
  bool GetKeyUp(KeyCode key);
  // Unknown button names read as not pressed, with one error line per name.
  bool GetButton(std::string_view name);
  bool GetButtonDown(std::string_view name);
  bool GetButtonUp(std::string_view name);
  Vec2 pointerPosition();
  const GamepadState& gamepad();
  bool GetPadButton(GamepadButton button);
  bool GetPadButtonDown(GamepadButton button);
  bool GetPadButtonUp(GamepadButton button);

  // Takes this frame's sample if it has not been taken yet.
  void Latch();

 private:
  enum class Phase { Held, Down, Up };
  bool Button(std::string_view name, Phase phase);
  bool Key(KeyCode key, Phase phase);

  std::shared_ptr<InputSource> source_;
  SourceWrapper wrap_;
  InputSample sample_;
  long frame_ = -1;
  std::unordered_map<std::string, std::vector<KeyCode>> buttons_;
  std::unordered_map<std::string, std::vector<GamepadButton>> padButtons_;
  std::set<std::string, std::less<>> reportedUnknown_;
};

// Class-wide facade over the current world's input.
class Input {
 public:
  static bool GetKey(KeyCode key) { return InputSystem::Get().GetKey(key); }
  static bool GetKeyDown(KeyCode key) { return InputSystem::Get().GetKeyDown(key); }
  static bool GetKeyUp(KeyCode key) { return InputSystem::Get().GetKeyUp(key); }
  static bool GetButton(std::string_view name) { return InputSystem::Get().GetButton(name); }
  static bool GetButtonDown(std::string_view name) {
    return InputSystem::Get().GetButtonDown(name);
  }
  static bool GetButtonUp(std::string_view name) { return InputSystem::Get().GetButtonUp(name); }
  // Pointer buttons 0 to 2; 0 is the primary pointer.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vec2 mousePosition() { return InputSystem::Get().pointerPosition(); }
  static const GamepadState& gamepad() { return InputSystem::Get().gamepad(); }
};

}  // namespace engine
