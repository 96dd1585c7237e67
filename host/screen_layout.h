#pragma once
// What the window host puts on screen, worked out from the world's plain data and free of any
// drawing library, so the layout and the clicks can be tested without a display.
//
// The widgets are placed by their own rectangles (platform/ui_layout.h) and drawn in the
// interface's drawing order in one style: the layout gives a flat list of primitives (filled
// rectangles with a colour at each corner, lines of text, pictures, frames) for whatever draws
// them, and the controls' boxes that clicks land on. Ads and toasts go on top of everything.
// The top-down view of the gameplay world fills the window behind the interface.
//
// A press lands on the topmost thing drawn that catches presses: a control, or a picture that
// is a raycast target, such as the backdrop of a panel that covers the screen, which takes the
// press from what it hides.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/color.h"

#include "platform/math.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace engine {
class World;
}  // namespace engine

namespace host {

using engine::Vec2;
using engine::Vec3;

// Screen pixels, origin at the top-left corner, y down.
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// One thing to draw, in screen pixels.
struct DrawItem {
  enum class Kind { Fill, Text, Image, Frame };
  enum class Align { Left, Center, Right };
  Kind kind = Kind::Fill;
  Rect rect;
  // Colours at the corners: top-left, top-right, bottom-right, bottom-left. A picture and a
  // line of text are tinted by them; a flat colour has all four the same.
  std::array<engine::Color32, 4> corners{};
  std::string text;  // Text: one line
  float fontPx = 0;  // Text: the font's size in pixels
  Align align = Align::Center;
  engine::SpriteRef sprite;  // Image: the picture, RGBA rows from the top
  float thickness = 0;       // Frame: the width of its edge, drawn inside the rectangle
};

struct UiBox {
  enum class Kind { Button, Toggle, Slider, Label, Heading, Bar, Ad, Toast, Cover };
  Kind kind = Kind::Label;
  Rect rect;
  std::string text;
  float fill = 0;           // bars and sliders: the part filled, 0..1
  bool usable = false;      // controls: a press would reach it now
  bool fullScreen = false;  // ads that cover the screen (interstitials, videos), and covers
  bool covered = false;     // something drawn over it takes the press meant for a control
  bool catches = false;     // a press here stops here (controls, pictures that catch presses)
  bool focused = false;     // controls: the one the keys and the gamepad act on
  engine::Ref<engine::Selectable> control;  // controls only
};

struct ScreenLayout {
  std::vector<UiBox> boxes;     // in drawing order
  std::vector<DrawItem> draws;  // in drawing order
  // The usable control under the point, topmost first; null when there is none.
  const UiBox* ControlAt(float x, float y) const;
  // True over any control, usable or not, and over a full-screen ad or a cover: a press there
  // is the interface's and never reaches the game as a pointer press.
  bool TakesPressAt(float x, float y) const;
};

struct LayoutExtras {
  // Shown for a while by the host after the device raised it; empty for none.
  std::string toast;
  // The pointer in screen pixels (hover and pressed looks); off the screen when unknown.
  float pointerX = -1, pointerY = -1;
  bool pointerDown = false;
  // The width in pixels of a line of text at a font size; without it a wide estimate.
  std::function<float(const std::string& line, float fontPx)> measure;
};

// Text as laid out in a box: the lines, shrunk to fit its width and height down to a floor,
// and past that cut with an ellipsis, so it never spills out.
struct FittedText {
  std::vector<std::string> lines;
  float fontPx = 0;
};
FittedText FitText(const std::string& text, float fontPx, float width, float height,
                   const std::function<float(const std::string&, float)>& measure = {});

// Where a banner ad goes on a screen of that size, scaled as the interface is: a strip centred
// on the bottom edge (or the top). The screens keep their controls out of the bottom one.
Rect BannerStrip(float width, float height, bool top = false);

ScreenLayout LayOutInterface(const engine::World& world, int width, int height,
                             const LayoutExtras& extras = {});

// A press of the player at a point: clicks the button or toggle there, or moves the slider
// there to the point's place along it. False when no usable control is at the point.
bool PressAt(const ScreenLayout& layout, float x, float y);

// Where the host's own "Watch replay" button goes on a mission-end panel: centred just above
// the bottom banner's strip, and above any banners stacked over it. Empty (no width) while a
// full-screen ad is up: ads stay above everything.
Rect WatchReplayButton(const ScreenLayout& layout, int width, int height);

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
