/*
 * Builds and caches widget meshes, changes control values and raises their events, starts and
 * stops effects, and holds immediate-mode labels for one frame. GetMesh compares what the mesh was
 * built from with the present state and, on a difference, lets the element fill its quads before
 * the enabled modifiers alter them. PressByPlayer checks a press, tells the PressWatcher and then
 * changes the control. Effects and labels take the time and frame number from the current world.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "platform/world.h"

namespace engine {

void SetShown(GameObject* obj, bool shown) {
  if (obj && obj->IsAlive()) obj->SetActive(shown);
}

// ---- Graphic

bool Graphic::visible() const {
  return IsAlive() && enabled() && gameObject().activeInHierarchy();
}

Color32 Color32::From(const Color& c) {
  auto channel = [](float v) {
    // Only NaN differs from itself. It would pass through clamp and has no defined conversion to a
    // byte, so it becomes 0.
    if (!(v == v)) return uint8_t{0};
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

// ---- VertexHelper

void VertexHelper::PopulateUIVertex(UIVertex& vertex, int index) const {
  if (index < 0 || index >= currentVertCount())
    throw std::out_of_range("UI vertex index out of range");
  vertex = vertices_[static_cast<size_t>(index)];
}

void VertexHelper::SetUIVertex(const UIVertex& vertex, int index) {
  if (index < 0 || index >= currentVertCount())
    throw std::out_of_range("UI vertex index out of range");
  vertices_[static_cast<size_t>(index)] = vertex;
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
  stream.clear();
  stream.reserve(indices_.size());
  // A lone quad has 4 vertices but 6 indices, so it yields 6 entries.
  for (int i : indices_) stream.push_back(vertices_[static_cast<size_t>(i)]);
}

void VertexHelper::AddTriangle(int a, int b, int c) {
  // All three indices are checked before any is stored, so a throw leaves the mesh as it was.
  for (int i : {a, b, c})
    if (i < 0 || i >= currentVertCount())
      throw std::out_of_range("triangle over a vertex that is not there");
  indices_.insert(indices_.end(), {a, b, c});
}

void VertexHelper::AddQuad(const UIVertex& bl, const UIVertex& tl, const UIVertex& tr,
                           const UIVertex& br) {
  // Taken before the corners are added, so the indices point at the new ones: with 8 vertices
  // present the quad becomes 8 9 10, 10 11 8.
  int first = currentVertCount();
  for (auto* v : {&bl, &tl, &tr, &br}) vertices_.push_back(*v);
  indices_.insert(indices_.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
}

void VertexHelper::Clear() {
  vertices_.clear();
  indices_.clear();
}

// ---- Graphic mesh

namespace {
void AddRect(VertexHelper& mesh, float x0, float y0, float x1, float y1, const Color& c) {
  mesh.AddQuad({{x0, y0, 0}, c}, {{x0, y1, 0}, c}, {{x1, y1, 0}, c}, {{x1, y0, 0}, c});
}
}  // namespace

void Graphic::OnPopulateMesh(VertexHelper& mesh) const {
  float hx = size.x / 2, hy = size.y / 2;
  AddRect(mesh, -hx, -hy, hx, hy, color);
}

bool Graphic::OutOfDate() const {
  if (dirty_ || !(builtColor_ == color) || builtSize_ != size || builtKey_ != MeshKey())
    return true;
  size_t n = 0;
  // Compares the enabled modifiers with the recorded ones position by position, so a swap or a new
  // order counts as a change. The final count catches one switched off at the end: built with two
  // and finding one, n is 1 against 2.
  for (auto* m : gameObject().GetComponents<MeshModifier>()) {
    if (!m->enabled()) continue;
    if (n >= builtModifiers_.size() || builtModifiers_[n] != m->life()) return true;
    ++n;
  }
  return n != builtModifiers_.size();
}

const VertexHelper& Graphic::GetMesh() const {
  if (!OutOfDate()) return mesh_;
  // Cleared before the modifiers run, so a SetVerticesDirty call made during the build survives
  // and causes another build at the next GetMesh.
  dirty_ = false;
  builtColor_ = color;
  builtSize_ = size;
  builtKey_ = MeshKey();
  builtModifiers_.clear();
  ++rebuilds_;
  mesh_.Clear();
  OnPopulateMesh(mesh_);
  for (auto* m : gameObject().GetComponents<MeshModifier>())
    if (m->enabled()) {
      // Holding the life token keeps it allocated, so a later modifier cannot get a token at the
      // same address and pass for this one.
      builtModifiers_.push_back(m->life());
      m->ModifyMesh(mesh_);
    }
  return mesh_;
}

std::vector<UIVertex> Graphic::Mesh() const {
  return GetMesh().vertices();
}

void MeshModifier::ModifyMesh(VertexHelper& mesh) {
  std::vector<UIVertex> list = mesh.vertices();
  ModifyMesh(list);
  // Only vertices present on both sides are written back. Extra ones in the list are dropped,
  // missing ones keep their old values, and the triangles stay untouched.
  int n = std::min(static_cast<int>(list.size()), mesh.currentVertCount());
  for (int i = 0; i < n; ++i) mesh.SetUIVertex(list[static_cast<size_t>(i)], i);
}

void MeshModifier::SetGraphicDirty() {
  if (auto* g = GetComponent<Graphic>()) g->SetVerticesDirty();
}

// ---- Text

namespace {
bool ShortGlyph(unsigned char c) {
  static constexpr std::string_view kShort = "acemnorsuvwxz";
  return kShort.find(static_cast<char>(c)) != std::string_view::npos;
}
// UTF-8 bytes after the first of a character have the form 10xxxxxx. Skipping them makes one glyph
// per code point: a two-byte letter advances once.
bool Continuation(unsigned char c) {
  return (c & 0xC0) == 0x80;
}
}  // namespace

void Text::OnPopulateMesh(VertexHelper& mesh) const {
  const float em = static_cast<float>(std::max(fontSize, 0));
  const float advance = em * 0.6f, lineHeight = em * 1.25f;
  std::vector<std::string_view> lines;
  std::string_view rest = text;
  for (size_t nl; (nl = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(nl + 1))
    lines.push_back(rest.substr(0, nl));
  // The remainder is added even when empty, so there is at least one line and a trailing newline
  // adds to the block's height.
  lines.push_back(rest);

  // With y up, fontSize 20 and two lines give lineHeight 25, top 25 and baselines at 0 and -25.
  const float top = lineHeight * static_cast<float>(lines.size()) / 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    int glyphs = 0;
    for (unsigned char c : line) glyphs += !Continuation(c);
    float x = -advance * static_cast<float>(glyphs) / 2;
    const float base = top - lineHeight * static_cast<float>(i + 1);
    for (unsigned char c : line) {
      if (Continuation(c)) continue;
      if (c != ' ' && c != '\t') {
        float h = ShortGlyph(c) ? em / 2 : em;
        AddRect(mesh, x, base, x + advance, base + h, color);
      }
      x += advance;
    }
  }
}

std::string Text::MeshKey() const {
  // The number contains no '|', so different pairs of size and text cannot give the same key.
  // Alignment is left out because the mesh does not depend on it.
  return std::to_string(fontSize) + '|' + text;
}

// ---- Image

void Image::OnPopulateMesh(VertexHelper& mesh) const {
  float hx = size.x / 2, hy = size.y / 2;
  // A width of 100 filled to 0.25 runs from -50 to -25. At zero fill no quad is added at all.
  float right = type == Type::Filled ? -hx + size.x * fillAmount_ : hx;
  if (type == Type::Filled && fillAmount_ <= 0) return;
  AddRect(mesh, -hx, -hy, right, hy, color);
}

std::string Image::MeshKey() const {
  // The amount is in the key only for a filled image, so changing it on a simple one causes no
  // rebuild.
  return type == Type::Filled ? "filled " + std::to_string(fillAmount_) : "simple";
}

void Image::SetFillAmount(float v) {
  fillAmount_ = std::clamp(v, 0.0f, 1.0f);
}

// ---- Controls

bool Selectable::IsInteractable() const {
  return IsAlive() && interactable && enabled() && gameObject().activeInHierarchy();
}

bool Button::Click() {
  if (!IsInteractable()) return false;
  onClick.Raise();
  return true;
}

bool PressByPlayer(Selectable& control, std::optional<float> sliderValue) {
  if (!control.IsInteractable()) return false;
  auto* slider = dynamic_cast<Slider*>(&control);
  auto* button = dynamic_cast<Button*>(&control);
  auto* toggle = dynamic_cast<Toggle*>(&control);
  // A slider needs a value, and any other control must be a button or toggle. Refusing here,
  // before the watcher is told, keeps presses without effect from being reported.
  if (slider ? !sliderValue : !(button || toggle)) return false;
  if (auto* watcher = World::Get().Service<PressWatcher>()) watcher->Pressed(control, sliderValue);
  if (slider) {
    slider->SetValue(*sliderValue);
    return true;
  }
  return button ? button->Click() : toggle->Click();
}

float Slider::Clamp(float v) const {
  // The limits may be given in reverse; std::clamp requires the lower one first.
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (!(v == v)) v = lo;  // NaN reads as the bottom of the range
  return std::clamp(v, lo, hi);
}

void Slider::SetValue(float v) {
  float next = Clamp(v);
  // The comparison is made after clamping, so pushing a slider at its maximum further up raises
  // nothing.
  if (next == value_) return;
  value_ = next;
  onValueChanged.Raise(value_);
}

void Slider::SetValueWithoutNotify(float v) {
  value_ = Clamp(v);
}

float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0.0f;
  // Also holds for a reversed range: from 10 to 0, a value of 7.5 gives -2.5 / -10 = 0.25.
  return (value_ - minValue) / (maxValue - minValue);
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  // Stored before the event is raised, so a handler that reads isOn() sees the new state.
  isOn_ = on;
  onValueChanged.Raise(isOn_);
}

bool Toggle::Click() {
  if (!IsInteractable()) return false;
  SetIsOn(!isOn_);
  return true;
}

// ---- Effects

void ParticleSystem::Play() {
  playing_ = true;
  startedAt_ = World::Get().time();
  ++playCount_;
  // Drops the fraction earned by the previous run. Particles already out are not cleared here.
  owed_ = 0;
  Emit(look.burst);
}

void ParticleSystem::Stop() {
  playing_ = false;
}

bool ParticleSystem::isPlaying() const {
  if (!playing_ || !gameObject().activeInHierarchy()) return false;
  return loop || World::Get().time() - startedAt_ < duration;
}

void ParticleSystem::OnEnable() {
  // Runs at each enabling, so an effect hidden and shown again starts over.
  if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
  playing_ = false;
  particles_.clear();  // a hidden effect leaves nothing behind
}

// ---- Immediate-mode labels

namespace {
struct GuiFrame {
  long frame = -1;
  std::vector<GuiLabel> labels;
};
GuiFrame& CurrentGuiFrame() {
  auto& w = World::Get();
  // Kept as a world service, so each world has its own labels.
  auto* f = w.Service<GuiFrame>();
  if (!f) {
    w.SetService<GuiFrame>(std::make_shared<GuiFrame>());
    f = w.Service<GuiFrame>();
  }
  // Old labels are dropped on the first use in a new frame, whether that is a new label or a read,
  // so no end-of-frame step is needed.
  if (f->frame != w.frameCount()) {
    f->frame = w.frameCount();
    f->labels.clear();
  }
  return *f;
}
}  // namespace

void Gui::Label(float x, float y, float width, float height, std::string text) {
  CurrentGuiFrame().labels.push_back({x, y, width, height, std::move(text)});
}

std::vector<GuiLabel> Gui::LabelsThisFrame() {
  return CurrentGuiFrame().labels;
}

}  // namespace engine
