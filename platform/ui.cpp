#include "platform/ui.h"

#include <algorithm>

#include "platform/world.h"

namespace engine {

void SetShown(GameObject* obj, bool shown) {
  if (obj && obj->IsAlive()) obj->SetActive(shown);
}

// ---- Graphic

bool Graphic::visible() const {
  return IsAlive() && enabled() && gameObject().activeInHierarchy();
}

std::vector<UIVertex> Graphic::Mesh() const {
  float hx = size.x / 2, hy = size.y / 2;
  std::vector<UIVertex> v{
      {{-hx, -hy, 0}, color}, {{-hx, hy, 0}, color}, {{hx, hy, 0}, color}, {{hx, -hy, 0}, color}};
  for (auto* m : gameObject().GetComponents<MeshModifier>())
    if (m->enabled()) m->ModifyMesh(v);
  return v;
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

float Slider::Clamp(float v) const {
  float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (!(v == v)) v = lo;  // NaN reads as the bottom of the range
  return std::clamp(v, lo, hi);
}

void Slider::SetValue(float v) {
  float next = Clamp(v);
  if (next == value_) return;
  value_ = next;
  onValueChanged.Raise(value_);
}

void Slider::SetValueWithoutNotify(float v) {
  value_ = Clamp(v);
}

float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0.0f;
  return (value_ - minValue) / (maxValue - minValue);
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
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
}

void ParticleSystem::Stop() {
  playing_ = false;
}

bool ParticleSystem::isPlaying() const {
  if (!playing_ || !gameObject().activeInHierarchy()) return false;
  return loop || World::Get().time() - startedAt_ < duration;
}

void ParticleSystem::OnEnable() {
  if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
  playing_ = false;
}

// ---- Immediate-mode labels

namespace {
struct GuiFrame {
  long frame = -1;
  std::vector<GuiLabel> labels;
};
GuiFrame& CurrentGuiFrame() {
  auto& w = World::Get();
  auto* f = w.Service<GuiFrame>();
  if (!f) {
    w.SetService<GuiFrame>(std::make_shared<GuiFrame>());
    f = w.Service<GuiFrame>();
  }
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
