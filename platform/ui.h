#pragma once
// UI widgets as components on scene objects. A panel is any object: shown and hidden by its
// active flag. Every widget keeps its state as plain data so headless runs and tests read what
// the player would see; the window host draws from the same data.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/scene_object.h"

namespace engine {

// A decoded picture. Pixels are RGBA, row by row from the top; empty for named placeholders.
struct Sprite : Asset {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};
using SpriteRef = std::shared_ptr<const Sprite>;

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

// Shows or hides an object (a panel, a caption, an effect); null-safe so a missing HUD object in
// a scene is simply skipped.
void SetShown(GameObject* obj, bool shown);
inline void SetShown(const Ref<GameObject>& obj, bool shown) {
  SetShown(obj.get(), shown);
}

struct UIVertex {
  Vec3 position{0.0f};
  Color color;
};

// Anything drawn by the UI: a rectangle of `size` pixels centred on its object, a colour, and
// whether it catches pointer presses.
class Graphic : public Component {
 public:
  Color color;
  Vec2 size{100.0f, 30.0f};
  bool raycastTarget = true;
  // Shown when the component is enabled and its object is active in the hierarchy.
  bool visible() const;
  // The quad as drawn: corners bottom-left, top-left, top-right, bottom-right in local pixels,
  // each in `color`, after every enabled MeshModifier on the object has had its say.
  std::vector<UIVertex> Mesh() const;
};

// Changes the vertices of the Graphic on the same object (gradients, outlines...).
class MeshModifier : public Component {
 public:
  virtual void ModifyMesh(std::vector<UIVertex>& vertices) = 0;
};

class Text : public Graphic {
 public:
  std::string text;
  int fontSize = 14;
};

class Image : public Graphic {
 public:
  enum class Type { Simple, Filled };
  SpriteRef sprite;
  Type type = Type::Simple;

  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float v);  // clamped to 0..1

 private:
  float fillAmount_ = 1.0f;
};

// Base of the controls a player can press or drag; not interactable controls ignore input.
class Selectable : public Component {
 public:
  bool interactable = true;
  // True when a press would reach it: interactable, enabled, on an active object.
  bool IsInteractable() const;
};

class Button : public Selectable {
 public:
  Event<> onClick;
  // A press by the player (or a test). Ignored when not interactable.
  bool Click();
};

class Slider : public Selectable {
 public:
  float minValue = 0.0f;
  float maxValue = 1.0f;
  Event<float> onValueChanged;

  float value() const { return value_; }
  // Clamped to minValue..maxValue; raises onValueChanged when the value changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  // Position of the handle from 0 to 1 over the range.
  float normalizedValue() const;

 private:
  float Clamp(float v) const;
  float value_ = 0.0f;
};

class Toggle : public Selectable {
 public:
  Event<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  // Raises onValueChanged when the state changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on) { isOn_ = on; }
  // A press by the player: flips the state. Ignored when not interactable.
  bool Click();

 private:
  bool isOn_ = true;
};

// The root of a HUD or screen; widgets below it are drawn in screen pixels.
class Canvas : public Component {
 public:
  int sortingOrder = 0;
};

// A one-off visual effect. Play restarts it; it counts as playing for `duration` seconds of game
// time (or until stopped when it loops).
class ParticleSystem : public Component {
 public:
  float duration = 1.0f;
  bool loop = false;
  bool playOnAwake = false;

  void Play();
  void Stop();
  bool isPlaying() const;
  int playCount() const { return playCount_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  bool playing_ = false;
  double startedAt_ = 0;
  int playCount_ = 0;
};

// Something drawn in the world; hidden when disabled.
class Renderer : public Component {
 public:
  bool isVisible() const { return enabled() && gameObject().activeInHierarchy(); }
};

class MeshRenderer : public Renderer {
 public:
  std::string mesh;
};

// Immediate-mode labels drawn during the GUI pass. A label lives for the frame it was drawn in.
struct GuiLabel {
  float x = 0, y = 0, width = 0, height = 0;
  std::string text;
};
class Gui {
 public:
  static void Label(float x, float y, float width, float height, std::string text);
  // Labels drawn in the current frame, in drawing order.
  static std::vector<GuiLabel> LabelsThisFrame();
};

}  // namespace engine
