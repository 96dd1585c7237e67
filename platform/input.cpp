/*
 * Turns presses into answers that stay the same for a whole frame. ScriptedInput gathers what went
 * down and up between frames, and InputSystem::Latch takes one sample per frame number, which
 * empties those sets. Key, button, pointer and pad questions latch before they read the sample. A
 * named button is looked up first among directly pressed buttons, then in its bound keys, then in
 * its pad buttons. The system is a service of its world, and installing a source again swaps it
 * inside the existing system.
 */
#include "platform/input.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/world.h"

namespace engine {

namespace {

// Nothing pressed, ever: the input of a world nobody feeds.
class IdleInput : public InputSource {
 public:
  InputSample Sample() override { return {}; }
};

}  // namespace

// ---- ScriptedInput

std::shared_ptr<ScriptedInput> ScriptedInput::Install(World& world) {
  auto source = std::make_shared<ScriptedInput>();
  InputSystem::Install(world, source);
  return source;
}

void ScriptedInput::Press(KeyCode key) {
  // Only a key that was not held yet counts as gone down, so repeated presses without a release
  // add nothing.
  if (held_.insert(key).second) down_.insert(key);
}

void ScriptedInput::Release(KeyCode key) {
  // Releasing a key that is not held leaves no trace in up_.
  if (held_.erase(key)) up_.insert(key);
}

// On a key that is already held only the release is recorded, and the key ends up let go.
void ScriptedInput::Tap(KeyCode key) {
  Press(key);
  Release(key);
}

void ScriptedInput::PressButton(std::string_view name) {
  if (buttonsHeld_.emplace(name).second) buttonsDown_.emplace(name);
}

void ScriptedInput::ReleaseButton(std::string_view name) {
  auto it = buttonsHeld_.find(name);
  if (it == buttonsHeld_.end()) return;
  buttonsHeld_.erase(it);
  buttonsUp_.emplace(name);
}

void ScriptedInput::PointerDown(Vec2 position) {
  pointer_ = position;
  Press(KeyCode::Mouse0);
}

void ScriptedInput::PointerUp() {
  Release(KeyCode::Mouse0);
}

void ScriptedInput::ReleaseKeysAndButtons() {
  // Walks a copy, because Release erases from held_ during the loop. The button loop below does
  // the same, which also keeps the name b refers to alive while ReleaseButton erases the original.
  for (auto k : std::set<KeyCode>(held_)) Release(k);
  for (auto& b : std::set<std::string, std::less<>>(buttonsHeld_)) ReleaseButton(b);
}

void ScriptedInput::ReleaseAll() {
  ReleaseKeysAndButtons();
  for (auto b : std::set<GamepadButton>(pad_.held)) ReleasePad(b);
}

void ScriptedInput::PressPad(GamepadButton button) {
  if (pad_.held.insert(button).second) pad_.down.insert(button);
}

void ScriptedInput::ReleasePad(GamepadButton button) {
  if (pad_.held.erase(button)) pad_.up.insert(button);
}

void ScriptedInput::SetPadAxes(float leftX, float leftY, float leftTrigger, float rightTrigger) {
  pad_.leftX = std::clamp(leftX, -1.0f, 1.0f);
  pad_.leftY = std::clamp(leftY, -1.0f, 1.0f);
  pad_.leftTrigger = std::clamp(leftTrigger, 0.0f, 1.0f);
  pad_.rightTrigger = std::clamp(rightTrigger, 0.0f, 1.0f);
}

void ScriptedInput::SetPadsConnected(int count) {
  pad_.connected = std::max(count, 0);
  if (pad_.connected > 0) return;
  // Let go one by one through ReleasePad, so the next sample reports each button as gone up even
  // though no pad is left.
  for (auto b : std::set<GamepadButton>(pad_.held)) ReleasePad(b);
  SetPadAxes(0, 0, 0, 0);
}

InputSample ScriptedInput::Sample() {
  InputSample s;
  s.held = held_;
  // The down and up sets are handed over and left empty, so each press or release is reported by
  // one sample only; the held sets are copied and carry on.
  s.down = std::exchange(down_, {});
  s.up = std::exchange(up_, {});
  s.buttonsHeld = buttonsHeld_;
  s.buttonsDown = std::exchange(buttonsDown_, {});
  s.buttonsUp = std::exchange(buttonsUp_, {});
  s.pointer = pointer_;
  // Copied whole first, then only the down and up sets are cleared, so held buttons, axes and the
  // pad count last into later samples.
  s.gamepad = pad_;
  pad_.down.clear();
  pad_.up.clear();
  return s;
}

// ---- InputSystem

InputSystem& InputSystem::Get() {
  auto& world = World::Get();
  if (auto* s = world.Service<InputSystem>()) return *s;
  return Install(world, std::make_shared<IdleInput>());
}

InputSystem& InputSystem::Install(World& world, std::shared_ptr<InputSource> source) {
  // Bindings, the wrapper and the frame number survive the swap. If this frame was already
  // latched, everything reads at rest until the next frame, when the new source is first asked.
  if (auto* s = world.Service<InputSystem>()) {
    s->source_ = s->wrap_ ? s->wrap_(std::move(source)) : std::move(source);
    s->sample_ = {};
    return *s;
  }
  auto system = std::make_shared<InputSystem>(std::move(source));
  world.SetService<InputSystem>(system);
  // A frame in which nobody asked still consumes its events, so a tap is never seen late.
  World* w = &world;
  world.AddPoller([w] {
    if (auto* s = w->Service<InputSystem>()) s->Latch();
  });
  return *system;
}

InputSystem::InputSystem(std::shared_ptr<InputSource> source) : source_(std::move(source)) {
  BindButton("Fire1", {KeyCode::LeftControl, KeyCode::Mouse0});
  BindButton("Fire2", {KeyCode::LeftAlt, KeyCode::Mouse1});
  BindButton("Fire3", {KeyCode::LeftShift, KeyCode::Mouse2});
  BindButton("Jump", {KeyCode::Space});
  BindButton("Submit", {KeyCode::Return});
  BindButton("Cancel", {KeyCode::Escape});
  BindPadButton("Fire1", {GamepadButton::South});
  BindPadButton("Fire2", {GamepadButton::West});
}

void InputSystem::BindPadButton(std::string name, std::vector<GamepadButton> buttons) {
  // Button treats a name missing from buttons_ as unknown, so a button with only pad bindings
  // still needs an entry there, with no keys. Binding a name again replaces its earlier pad
  // buttons.
  if (!buttons_.contains(name)) buttons_[name] = {};
  padButtons_[std::move(name)] = std::move(buttons);
}

void InputSystem::WrapSources(SourceWrapper wrap) {
  wrap_ = std::move(wrap);
  // The current source is wrapped at once, and Install wraps later ones. An empty wrapper leaves
  // the current source as it is, with any wrapping it already has.
  if (wrap_) source_ = wrap_(std::move(source_));
}

void InputSystem::BindButton(std::string name, std::vector<KeyCode> keys) {
  buttons_[std::move(name)] = std::move(keys);
}

bool InputSystem::HasButton(std::string_view name) const {
  return buttons_.contains(std::string(name));
}

void InputSystem::Latch() {
  long frame = World::Get().frameCount();
  if (frame == frame_) return;
  // Stored before sampling, so a source that asks for input from inside Sample gets the old sample
  // instead of recursing. It starts at -1, so frame 0 is sampled too.
  frame_ = frame;
  sample_ = source_ ? source_->Sample() : InputSample{};
}

bool InputSystem::Key(KeyCode key, Phase phase) {
  Latch();
  switch (phase) {
    case Phase::Held:
      return sample_.held.contains(key);
    case Phase::Down:
      return sample_.down.contains(key);
    case Phase::Up:
      return sample_.up.contains(key);
  }
  return false;
}

bool InputSystem::Button(std::string_view name, Phase phase) {
  auto it = buttons_.find(std::string(name));
  if (it == buttons_.end()) {
    // The insertion succeeds only the first time a name is seen, which keeps a question asked
    // every frame from flooding the log.
    if (reportedUnknown_.emplace(name).second)
      Debug::LogError("Input button is not set up: " + std::string(name));
    return false;
  }
  Latch();
  const auto& direct = phase == Phase::Held   ? sample_.buttonsHeld
                       : phase == Phase::Down ? sample_.buttonsDown
                                              : sample_.buttonsUp;
  if (direct.contains(name)) return true;
  // Each key is judged on its own: with LeftControl already held, pressing Mouse0 makes "Fire1"
  // read as gone down again, and releasing either one reads as gone up.
  for (auto key : it->second)
    if (Key(key, phase)) return true;
  if (auto pad = padButtons_.find(it->first); pad != padButtons_.end()) {
    const auto& set = phase == Phase::Held   ? sample_.gamepad.held
                      : phase == Phase::Down ? sample_.gamepad.down
                                             : sample_.gamepad.up;
    for (auto b : pad->second)
      if (set.contains(b)) return true;
  }
  return false;
}

bool InputSystem::GetKey(KeyCode key) {
  return Key(key, Phase::Held);
}
bool InputSystem::GetKeyDown(KeyCode key) {
  return Key(key, Phase::Down);
}
bool InputSystem::GetKeyUp(KeyCode key) {
  return Key(key, Phase::Up);
}
bool InputSystem::GetButton(std::string_view name) {
  return Button(name, Phase::Held);
}
bool InputSystem::GetButtonDown(std::string_view name) {
  return Button(name, Phase::Down);
}
bool InputSystem::GetButtonUp(std::string_view name) {
  return Button(name, Phase::Up);
}

Vec2 InputSystem::pointerPosition() {
  Latch();
  return sample_.pointer;
}

// The reference points into the current sample, which the next frame's latch overwrites, so copy
// whatever has to last longer.
const GamepadState& InputSystem::gamepad() {
  Latch();
  return sample_.gamepad;
}
bool InputSystem::GetPadButton(GamepadButton button) {
  return gamepad().held.contains(button);
}
bool InputSystem::GetPadButtonDown(GamepadButton button) {
  return gamepad().down.contains(button);
}
bool InputSystem::GetPadButtonUp(GamepadButton button) {
  return gamepad().up.contains(button);
}

// ---- Input

namespace {
// Counts on Mouse0, Mouse1 and Mouse2 following each other in KeyCode, so 2 gives Mouse2. Other
// numbers give None, which the callers answer with false without asking the input system.
KeyCode MouseKey(int button) {
  if (button < 0 || button > 2) return KeyCode::None;
  return static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button);
}
}  // namespace

bool Input::GetMouseButton(int button) {
  auto k = MouseKey(button);
  return k != KeyCode::None && InputSystem::Get().GetKey(k);
}
bool Input::GetMouseButtonDown(int button) {
  auto k = MouseKey(button);
  return k != KeyCode::None && InputSystem::Get().GetKeyDown(k);
}
bool Input::GetMouseButtonUp(int button) {
  auto k = MouseKey(button);
  return k != KeyCode::None && InputSystem::Get().GetKeyUp(k);
}

}  // namespace engine
