#pragma once
// Small helpers the scene builders use to lay out screens: panels, labels, buttons wired to a
// handler, bars and effects, each with a rectangle on its canvas. Objects are named so the game
// and the headless player can find them; what a player reads is the caption on them.
//
// Screens are authored for the canvas's reference size of 1280x720; the canvas scaler fits that
// to any window.
#include <functional>
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"
#include "platform/ui_layout.h"

namespace game::scenes::ui {

using engine::GameObject;
using engine::Vec2;

// One look for every screen.
namespace style {
inline constexpr engine::Color kBackdrop{0.02f, 0.03f, 0.06f, 0.72f};
inline constexpr engine::Color kWindow{0.11f, 0.13f, 0.19f, 1};
inline constexpr engine::Color kCard{0.17f, 0.2f, 0.28f, 0.96f};
inline constexpr engine::Color kPrimary{0.15f, 0.45f, 0.86f, 1};
inline constexpr engine::Color kSecondary{0.27f, 0.31f, 0.4f, 1};
inline constexpr engine::Color kGood{0.18f, 0.62f, 0.32f, 1};
inline constexpr engine::Color kDanger{0.78f, 0.22f, 0.2f, 1};
inline constexpr engine::Color kGold{1.0f, 0.8f, 0.22f, 1};
inline constexpr engine::Color kText{0.96f, 0.97f, 0.99f, 1};
inline constexpr engine::Color kMuted{0.7f, 0.75f, 0.82f, 1};
inline constexpr engine::Color kTrack{0.05f, 0.06f, 0.09f, 0.9f};
inline constexpr int kTitle = 44;
inline constexpr int kHeading = 30;
inline constexpr int kBody = 24;
inline constexpr int kSmall = 19;
inline constexpr int kButton = 26;
inline constexpr Vec2 kButtonSize{260, 60};
}  // namespace style

// Points of a parent's rectangle, for Place.
inline constexpr Vec2 kTopLeft{0, 1}, kTop{0.5f, 1}, kTopRight{1, 1};
inline constexpr Vec2 kLeft{0, 0.5f}, kCenter{0.5f, 0.5f}, kRight{1, 0.5f};
inline constexpr Vec2 kBottomLeft{0, 0}, kBottom{0.5f, 0}, kBottomRight{1, 0};

// The object's rectangle, made when it has none.
engine::RectTransform& Rect(GameObject* obj);
inline GameObject* ObjectOf(GameObject* obj) {
  return obj;
}
inline GameObject* ObjectOf(engine::Component* c) {
  return &c->gameObject();
}
// A fixed size at a point of the parent (see RectTransform::Place). Returns what it was given.
template <class T>
T* Place(T* what, Vec2 anchor, Vec2 size, Vec2 offset = Vec2{0.0f}) {
  Rect(ObjectOf(what)).Place(anchor, size, offset);
  return what;
}
// Fills the parent less the insets.
template <class T>
T* Fill(T* what, float left = 0, float bottom = 0, float right = 0, float top = 0) {
  Rect(ObjectOf(what)).Stretch(left, bottom, right, top);
  return what;
}

// A screen root with a canvas scaled to the window and the focus of keys and gamepad; hidden
// ones start inactive.
GameObject* Screen(std::string name, bool shown = true);
// A grouping object filling its parent; hidden ones start inactive.
GameObject* Panel(std::string name, GameObject* parent, bool shown = true);
// Makes a panel cover the screen while shown: a translucent backdrop that catches presses, so
// what lies under the panel cannot be pressed through it, and a scope the keys move in. Returns
// the panel.
GameObject* Cover(GameObject* panel);
// The panel keys and the gamepad move in; Escape presses back, when there is one.
engine::FocusScope* Scope(GameObject* panel, engine::Button* back = nullptr);
// A window in the middle of a panel: the picture its contents sit on.
engine::Image* Window(GameObject* panel, Vec2 size, Vec2 offset = Vec2{0.0f});
// A filled picture stretched over its parent's rectangle less the insets.
engine::Image* Backdrop(std::string name, GameObject* parent, engine::Color color);
// A label; it lets presses through to what lies under it.
engine::Text* Label(std::string name, GameObject* parent, std::string text = "",
                    int fontSize = style::kBody);
// One line of a column of totals, 600 wide: "<name>Row" with its caption on the left and, on the
// right, the gold value label called name, which is returned for the game to fill in.
engine::Text* TotalRow(GameObject* column, const std::string& name, std::string caption,
                       float height, int captionSize, int valueSize);
// The screen's title along the top of its parent.
engine::Text* Title(GameObject* parent, std::string text, float fromTop = 24);
// A button with its face and, when given, the caption a player reads on it.
engine::Button* MakeButton(std::string name, GameObject* parent, std::function<void()> onClick,
                           std::string caption = "", engine::Color face = style::kPrimary);
// The caption a button was made with; null when it has none.
engine::Text* CaptionOf(engine::Button* button);
// A button whose first child is its lock overlay ("Lock", a padlock and what unlocks it), shown
// while the button is unusable.
engine::Button* LockedButton(std::string name, GameObject* parent, std::function<void()> onClick,
                             std::string caption = "", std::string unlockHint = "");
engine::Slider* MakeSlider(std::string name, GameObject* parent);
engine::Image* FillBar(std::string name, GameObject* parent, engine::Color color = style::kGood);
engine::Image* Picture(std::string name, GameObject* parent);
engine::Image* Icon(std::string name, GameObject* parent, engine::SpriteRef sprite);
engine::Toggle* MakeToggle(std::string name, GameObject* parent);
// Lays out the panel's children with a rectangle as a column, a row or a grid.
engine::LayoutGroup* Group(GameObject* panel, engine::LayoutGroup::Kind kind, float spacing = 10,
                           float padding = 0);
// A hidden object with a particle effect, for HUD effects that are shown and played.
engine::ParticleSystem* Effect(std::string name, GameObject* parent, bool shown = false);

// Pictures drawn in code, shared by every screen.
engine::SpriteRef PadlockSprite();
engine::SpriteRef CoinSprite();
engine::SpriteRef TickSprite();
engine::SpriteRef StarSprite();
engine::SpriteRef SpeakerSprite(bool on);

}  // namespace game::scenes::ui
