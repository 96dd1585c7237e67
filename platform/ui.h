#pragma once
// UI widgets as components on scene objects. A panel is any object: shown and hidden by its
// active flag. Every widget keeps its state as plain data so headless runs and tests read what
// the player would see; the window host draws from the same data.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/event.h"
#include "platform/render_model.h"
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

// The mesh of a UI element while it is being built: vertices and the triangles over them.
class VertexHelper {
 public:
  int currentVertCount() const { return static_cast<int>(vertices_.size()); }
  int currentIndexCount() const { return static_cast<int>(indices_.size()); }
  // Read and write one vertex; an index outside the mesh throws std::out_of_range.
  void PopulateUIVertex(UIVertex& vertex, int index) const;
  void SetUIVertex(const UIVertex& vertex, int index);
  // Every triangle's three vertices in turn; a corner shared by two triangles comes twice.
  void GetUIVertexStream(std::vector<UIVertex>& stream) const;

  void AddVert(const UIVertex& vertex) { vertices_.push_back(vertex); }
  // Indices of vertices already added.
  void AddTriangle(int a, int b, int c);
  // Corners bottom-left, top-left, top-right, bottom-right; two triangles (0 1 2, 2 3 0).
  void AddQuad(const UIVertex& bl, const UIVertex& tl, const UIVertex& tr, const UIVertex& br);
  void Clear();

  const std::vector<UIVertex>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }

 private:
  std::vector<UIVertex> vertices_;
  std::vector<int> indices_;
};

class MeshModifier;

// Anything drawn by the UI: a rectangle of `size` pixels centred on its object, a colour, and
// whether it catches pointer presses.
//
// Its mesh is built by the element (a quad for the rectangle, a quad per glyph for text), then
// handed to every enabled MeshModifier on the object in component order. The mesh is kept and
// rebuilt only when something it is made from changed: the colour, the size, the element's own
// content (text, font size, fill), or which modifiers are on. A modifier whose settings change
// calls SetVerticesDirty() on its graphic.
class Graphic : public Component {
 public:
  Color color;
  Vec2 size{100.0f, 30.0f};
  bool raycastTarget = true;
  // Shown when the component is enabled and its object is active in the hierarchy.
  bool visible() const;
  // The mesh's vertices as drawn (for a rectangle: corners bottom-left, top-left, top-right,
  // bottom-right in local pixels, each in `color`), after the modifiers have had their say.
  std::vector<UIVertex> Mesh() const;
  // The mesh as drawn, with its triangles; rebuilt first when it is out of date.
  const VertexHelper& GetMesh() const;
  void SetVerticesDirty() { dirty_ = true; }
  // How many times the mesh has been built.
  long meshRebuilds() const { return rebuilds_; }

 protected:
  // Fills the element's own mesh, before the modifiers run.
  virtual void OnPopulateMesh(VertexHelper& mesh) const;
  // What the element's own mesh depends on besides colour and size.
  virtual std::string MeshKey() const { return {}; }

 private:
  bool OutOfDate() const;
  mutable VertexHelper mesh_;
  mutable bool dirty_ = true;
  mutable long rebuilds_ = 0;
  mutable Color builtColor_;
  mutable Vec2 builtSize_{0.0f};
  mutable std::string builtKey_;
  mutable std::vector<std::shared_ptr<Life>> builtModifiers_;
};

// Changes the mesh of the Graphic on the same object (gradients, outlines...). Called each time
// that mesh is rebuilt.
class MeshModifier : public Component {
 public:
  // The default hands the vertices over as a plain list and writes them back.
  virtual void ModifyMesh(VertexHelper& mesh);
  virtual void ModifyMesh(std::vector<UIVertex>& /*vertices*/) {}

 protected:
  // Asks the graphic on this object to rebuild its mesh (after a change of settings).
  void SetGraphicDirty();
};

// A single font size per element, laid out on a box font: every glyph advances 0.6 x fontSize;
// glyphs are boxes standing on the line, fontSize high, or half that for the short lower-case
// letters (a c e m n o r s u v w x z). Lines are fontSize x 1.25 apart; the block is centred
// on the element. A space advances without a quad.
class Text : public Graphic {
 public:
  // Where the lines sit across the element's rectangle when drawn; the mesh stays centred.
  enum class Align { Left, Center, Right };
  std::string text;
  int fontSize = 14;
  Align alignment = Align::Center;

 protected:
  void OnPopulateMesh(VertexHelper& mesh) const override;
  std::string MeshKey() const override;
};

class Image : public Graphic {
 public:
  enum class Type { Simple, Filled };
  SpriteRef sprite;
  Type type = Type::Simple;

  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float v);  // clamped to 0..1

 protected:
  // A filled image shows the left fillAmount of its rectangle.
  void OnPopulateMesh(VertexHelper& mesh) const override;
  std::string MeshKey() const override;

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

// A press of a control by the player (a click in the window, the headless player's press): a
// button or toggle is clicked, a slider moved to sliderValue. Every press by the player goes
// through here, so a recording sees it. False when the control takes no press now.
bool PressByPlayer(Selectable& control, std::optional<float> sliderValue = std::nullopt);

// Told of every press by the player just before it takes effect; a world service.
class PressWatcher {
 public:
  virtual ~PressWatcher() = default;
  virtual void Pressed(Selectable& control, std::optional<float> sliderValue) = 0;
};

// The root of a HUD or screen; widgets below it are drawn in screen pixels.
class Canvas : public Component {
 public:
  // Known to its world's UI from the start, so the UI never searches every object for canvases.
  Canvas();
  int sortingOrder = 0;
};

// A one-off visual effect. Play restarts it; it counts as playing for `duration` seconds of game
// time (or until stopped when it loops). Its particles are plain data, simulated each frame in
// game time from `look`, in world space: the window draws them, tests read them. Under a canvas
// an effect is the HUD's: its units are the canvas's reference pixels, about the middle of its
// object's rectangle, y up.
struct Particle {
  Vec3 position{0.0f};
  Vec3 velocity{0.0f};
  float age = 0;       // game seconds since it was emitted
  float lifetime = 1;  // game seconds it lives
  // Its colour and size now, from the look's start and end values.
  Color color(const ParticleLook& look) const;
  float size(const ParticleLook& look) const;
};

class ParticleSystem : public Component {
 public:
  // More than this many live particles in one system are not emitted.
  static constexpr size_t kMaxParticles = 4096;
  float duration = 1.0f;
  bool loop = false;
  bool playOnAwake = false;
  ParticleLook look;

  // Restarts the effect: the look's burst is emitted at once, then its rate while playing.
  void Play();
  // Stops emitting; particles already out live their lives.
  void Stop();
  bool isPlaying() const;
  int playCount() const { return playCount_; }
  const std::vector<Particle>& particles() const { return particles_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;

 private:
  void Emit(int count);
  float Random01();
  bool playing_ = false;
  double startedAt_ = 0;
  int playCount_ = 0;
  float owed_ = 0;  // part of a particle the rate has earned but not yet emitted
  uint32_t seed_ = 0x2545F491u;
  std::vector<Particle> particles_;
};

// Something drawn in the world; hidden when disabled. What it draws fits in a sphere of
// boundsRadius (scaled with its object) round its object's position.
class Renderer : public Component {
 public:
  float boundsRadius = 0.5f;
  // Shown and inside the view of at least one enabled camera. A world without any camera (a
  // bare headless run) has no view to judge by, so there the switch alone decides.
  bool isVisible() const;
};

// A mesh drawn with a material. `mesh` names what it shows (for the scene's own lookups and
// the debug view); meshData is what the window draws (none: nothing is drawn).
class MeshRenderer : public Renderer {
 public:
  std::string mesh;
  MeshRef meshData;
  Material material;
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
