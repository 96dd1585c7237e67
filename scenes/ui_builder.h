#pragma once
// Small helpers the scene builders use to lay out screens: panels, labels, buttons wired to a
// handler, bars and effects. Objects are named so the headless player (and a reader of a log)
// can find them.
#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace game::scenes::ui {

using engine::GameObject;

// A screen root with a canvas; hidden ones start inactive.
GameObject* Screen(std::string name, bool shown = true);
// A grouping object under parent; hidden ones start inactive.
GameObject* Panel(std::string name, GameObject* parent, bool shown = true);
// Sides of a cover's backdrop in pixels: more than any window has.
constexpr float kCoverSize = 16384;
// Makes a panel cover the screen while shown: a full-screen backdrop that catches presses, so
// what lies under the panel cannot be pressed through it. Returns the panel.
GameObject* Cover(GameObject* panel);
engine::Text* Label(std::string name, GameObject* parent, std::string text = "");
engine::Button* MakeButton(std::string name, GameObject* parent, std::function<void()> onClick);
// A button whose first child is its lock overlay ("Lock"), shown while the button is unusable.
engine::Button* LockedButton(std::string name, GameObject* parent, std::function<void()> onClick);
engine::Slider* MakeSlider(std::string name, GameObject* parent);
engine::Image* FillBar(std::string name, GameObject* parent);
engine::Image* Picture(std::string name, GameObject* parent);
engine::Toggle* MakeToggle(std::string name, GameObject* parent);
// A hidden object with a particle effect, for HUD effects that are shown and played.
engine::ParticleSystem* Effect(std::string name, GameObject* parent, bool shown = false);

}  // namespace game::scenes::ui
