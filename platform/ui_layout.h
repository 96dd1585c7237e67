#pragma once
// Where the UI sits on the screen. Every UI object has a rectangle: its RectTransform's, worked
// out against its parent's rectangle, or, without one, the whole of its parent's. A canvas is the
// whole screen; its scaler shrinks the reference layout evenly until it fits, so a screen authored
// for 1280x720 shows the same at 1920x1080 and never leaves the window at 640x360 or any other
// shape. Layout groups place their children as lists and grids. Drawing follows the hierarchy,
// so a panel drawn later covers what lies under it, and the pointer hits what is drawn on top.
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/math.h"
#include "platform/scene_object.h"

namespace engine {

class World;
class Selectable;
class Button;

// Screen pixels, origin at the bottom-left, y up (as the pointer).
struct UiRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  Vec2 center() const { return {x + w / 2, y + h / 2}; }
  float right() const { return x + w; }
  float top() const { return y + h; }
};

// Anchors are fractions of the parent's rectangle; the pivot is the point of this rectangle that
// sits at the anchors' reference point plus anchoredPosition; the size is the anchors' span plus
// sizeDelta. Offsets and sizes are in the canvas's reference pixels.
class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 sizeDelta{100.0f, 30.0f};
  Vec2 anchoredPosition{0.0f, 0.0f};
  // Centred on its object's position, taken as screen pixels (x across, y up), for what the
  // game places at a world point projected to the screen; the anchors are then not used.
  bool atScreenPoint = false;

  // Fills the parent less the insets (left, bottom, right, top).
  RectTransform& Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
  // A fixed size at a point of the parent (0..1 each way): pivot and anchor are that point, so
  // (0, 1) keeps the rectangle inside the top-left corner and offset moves it from there.
  RectTransform& Place(Vec2 anchor, Vec2 size, Vec2 offset = Vec2{0.0f});
};

// The root of a screen: its rectangle is the whole screen.
class CanvasScaler : public Component {
 public:
  Vec2 referenceResolution{1280.0f, 720.0f};
  // Screen pixels per reference pixel: the reference layout shrunk or grown evenly until it
  // fits the screen both ways.
  float ScaleFactor(Vec2 screen) const;
};

// Places the shown children of its object that have a RectTransform, in child order, as a
// column, a row or a grid centred in the group's rectangle less its padding; a child's own
// anchors and offset are ignored. Children that would not fit are shrunk evenly until they do.
class LayoutGroup : public Component {
 public:
  enum class Kind { Vertical, Horizontal, Grid };
  Kind kind = Kind::Vertical;
  float padding = 0;        // reference pixels on every side
  float spacing = 8;        // between children
  Vec2 cellSize{100, 100};  // grid only
  int columns = 0;          // grid only: 0 fits as many as the width takes
  // Column children as wide as the group, row children as tall as it; else their own size.
  bool expandCross = true;
};

// Where each UI object of a world sits for a screen size, worked out once. Objects that are not
// under a canvas fill the screen. Making one is cheap while nothing was shown, hidden, made,
// destroyed or moved in the world since the last: the drawing order is kept by the world and
// shared; rectangles are worked out when asked.
class UiLayout {
 public:
  // The drawing order and each object's place in it.
  struct Order {
    std::vector<const GameObject*> objects;
    std::unordered_map<const GameObject*, int> places;
  };

  UiLayout(const World& world, Vec2 screen);
  // The screen the device reports.
  explicit UiLayout(const World& world);

  Vec2 screen() const { return screen_; }
  UiRect RectOf(const GameObject& obj) const;
  // Screen pixels per reference pixel of the canvas the object is on.
  float ScaleOf(const GameObject& obj) const;
  // Shown objects under canvases, in drawing order: canvases by sorting order (then as made),
  // each depth-first in child order, so a later sibling is drawn over an earlier one.
  const std::vector<const GameObject*>& drawOrder() const { return order_->objects; }
  // Place in the drawing order; objects not drawn come first (-1).
  int PlaceOf(const GameObject& obj) const;

  // What a press at a point lands on: the topmost shown object that catches the pointer (a
  // Graphic that is a raycast target, or a control) and the control it belongs to, which may
  // not be interactable. A cover's backdrop catches presses and belongs to no control.
  struct Hit {
    const GameObject* object = nullptr;
    Selectable* control = nullptr;
  };
  Hit Raycast(Vec2 point) const;

 private:
  struct Placed {
    UiRect rect;
    float scale = 1;
  };
  const Placed& Resolve(const GameObject& obj) const;
  Placed PlaceInGroup(const LayoutGroup& group, const Placed& parent,
                      const GameObject& child) const;

  Vec2 screen_;
  std::shared_ptr<const Order> order_;
  mutable std::unordered_map<const GameObject*, Placed> placed_;
};

// A panel a player can move through with keys or a gamepad. The top-most shown scope holds the
// focus; a scope nested in another and shown takes over from it.
class FocusScope : public Component {
 public:
  // Known to its world's UI from the start, as a canvas is.
  FocusScope();
  // Pressed by Escape (or the gamepad's east button); none where the screen has no way back.
  Ref<Button> back;
  // False where the arrow keys do something else (the driving HUD steers with them): no focus
  // is shown, only back works.
  bool arrows = true;
};

// Moves a visible focus among the controls of the top-most shown FocusScope: the arrow keys and
// the gamepad's d-pad (virtual buttons "UiUp", "UiDown", "UiLeft", "UiRight") go to the nearest
// control that way, Tab to the next in drawing order (Shift+Tab back), "Submit" (Return, the
// pad's south button) presses the focused control, "Cancel" (Escape) or the pad's east button
// presses the scope's back button. A scope that
// comes up puts the focus on its first control. Left and right move a focused slider.
class EventSystem : public Component {
 public:
  static EventSystem* current();
  Selectable* focused() const { return focused_.get(); }
  // The scope the focus is in, or none.
  FocusScope* scope() const { return scope_.get(); }
  void SetFocus(Selectable* control);
  // The usable controls of a scope in drawing order.
  static std::vector<Selectable*> ControlsOf(const FocusScope& scope, const UiLayout& layout);

  void OnCreate() override;
  void OnUpdate() override;

 private:
  void Move(const UiLayout& layout, Vec2 dir, const std::vector<Selectable*>& controls);
  Ref<Selectable> focused_;
  Ref<FocusScope> scope_;
};

}  // namespace engine
