#pragma once
// What the window host puts on screen, worked out from the world's plain data and free of any
// drawing library, so the layout and the clicks can be tested without a display.
//
// Our widgets carry no layout positions, so the host lays them out itself each frame: the shown
// labels as lines and the bars in a column on the left, the shown buttons, toggles and sliders as
// a grid of labelled boxes to the right of it, the ads on top of everything. The top-down view
// of the gameplay world fills the window behind the interface.
//
// A cover is a shown raycast-catching image at least as large as the window (a panel that fills
// the screen). As on a phone, the interface is hit-tested in drawing order, creation order here,
// so a cover hides every control made before it that is not inside it: those are drawn grey
// under a dimmed backdrop and take no press.
#include <string>
#include <vector>

#include "platform/math.h"
#include "platform/object.h"

namespace engine {
class World;
class Selectable;
}  // namespace engine

namespace host {

using engine::Vec2;
using engine::Vec3;

// Screen pixels, origin at the top-left corner, y down.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

struct UiBox {
  enum class Kind { Button, Toggle, Slider, Label, Heading, Bar, Ad, Toast, Cover };
  Kind kind = Kind::Label;
  Rect rect;
  std::string text;
  float fill = 0;           // bars and sliders: the part filled, 0..1
  bool usable = false;      // controls: a press would reach it now
  bool fullScreen = false;  // ads that cover the screen (interstitials, videos), and covers
  bool covered = false;     // under a shown cover: drawn beneath it, and a control takes no press
  engine::Ref<engine::Selectable> control;  // controls only
};

struct ScreenLayout {
  std::vector<UiBox> boxes;  // in drawing order
  // The usable control under the point, topmost first; null when there is none.
  const UiBox* ControlAt(float x, float y) const;
  // True over any control, usable or not, and over a full-screen ad or a cover: a press there
  // is the interface's and never reaches the game as a pointer press.
  bool TakesPressAt(float x, float y) const;
};

struct LayoutExtras {
  // Shown for a while by the host after the device raised it; empty for none.
  std::string toast;
};

ScreenLayout LayOutInterface(const engine::World& world, int width, int height,
                             const LayoutExtras& extras = {});

// A press of the player at a point: clicks the button or toggle there, or moves the slider
// there to the point's place along it. False when no usable control is at the point.
bool PressAt(const ScreenLayout& layout, float x, float y);

// The top-down view of the gameplay world round the player.
struct WorldShape {
  enum class Kind { Player, Enemy, Companion, Pickup, Projectile };
  Kind kind = Kind::Pickup;
  Vec2 center{0.0f};    // screen pixels
  Vec2 halfSize{0.0f};  // screen pixels, along the shape's own axes
  Vec2 forward{0, -1};  // unit, on screen
  bool edge = false;    // a car off the view, marked on the window's edge
};

struct WorldView {
  Vec2 origin{0.0f};  // the world point (x, z) drawn at the window's centre
  float pixelsPerMetre = 10.0f;
  std::vector<WorldShape> shapes;
  bool any() const { return !shapes.empty(); }
};

WorldView LayOutWorld(const engine::World& world, int width, int height);

}  // namespace host
