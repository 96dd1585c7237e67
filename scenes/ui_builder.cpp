#include "scenes/ui_builder.h"

#include <utility>

namespace game::scenes::ui {

namespace {

GameObject* Child(std::string name, GameObject* parent) {
  return GameObject::Create(std::move(name), parent ? &parent->transform() : nullptr);
}

}  // namespace

GameObject* Screen(std::string name, bool shown) {
  auto* root = GameObject::Create(std::move(name));
  root->AddComponent<engine::Canvas>();
  if (!shown) root->SetActive(false);
  return root;
}

GameObject* Panel(std::string name, GameObject* parent, bool shown) {
  auto* panel = Child(std::move(name), parent);
  if (!shown) panel->SetActive(false);
  return panel;
}

GameObject* Cover(GameObject* panel) {
  auto* backdrop = panel->AddComponent<engine::Image>();
  // Wider and taller than any window, so it fills the screen wherever the panel sits.
  backdrop->size = {kCoverSize, kCoverSize};
  backdrop->color = {0, 0, 0, 0.6f};
  backdrop->raycastTarget = true;
  return panel;
}

engine::Text* Label(std::string name, GameObject* parent, std::string text) {
  auto* label = Child(std::move(name), parent)->AddComponent<engine::Text>();
  label->text = std::move(text);
  return label;
}

engine::Button* MakeButton(std::string name, GameObject* parent, std::function<void()> onClick) {
  auto* button = Child(std::move(name), parent)->AddComponent<engine::Button>();
  if (onClick) button->onClick.AddListener(std::move(onClick));
  return button;
}

engine::Button* LockedButton(std::string name, GameObject* parent, std::function<void()> onClick) {
  auto* button = MakeButton(std::move(name), parent, std::move(onClick));
  Panel("Lock", &button->gameObject(), false);
  return button;
}

engine::Slider* MakeSlider(std::string name, GameObject* parent) {
  return Child(std::move(name), parent)->AddComponent<engine::Slider>();
}

engine::Image* FillBar(std::string name, GameObject* parent) {
  auto* bar = Child(std::move(name), parent)->AddComponent<engine::Image>();
  bar->type = engine::Image::Type::Filled;
  return bar;
}

engine::Image* Picture(std::string name, GameObject* parent) {
  return Child(std::move(name), parent)->AddComponent<engine::Image>();
}

engine::Toggle* MakeToggle(std::string name, GameObject* parent) {
  return Child(std::move(name), parent)->AddComponent<engine::Toggle>();
}

engine::ParticleSystem* Effect(std::string name, GameObject* parent, bool shown) {
  auto* obj = Child(std::move(name), parent);
  auto* effect = obj->AddComponent<engine::ParticleSystem>();
  if (!shown) obj->SetActive(false);
  return effect;
}

}  // namespace game::scenes::ui
