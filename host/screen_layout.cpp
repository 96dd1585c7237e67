/*
 * Flattens the live interface, or a top-down view of the world, into plain lists that a window can
 * draw and test presses against. LayOutInterface walks the interface in draw order; for each
 * object it adds draw items through Painter, and boxes that say what can be pressed there, then
 * puts GUI labels, the toast and the ads on top. Both lists run from back to front, so ControlAt
 * searches the boxes from the end. PressAt turns a point into a press through those boxes, and
 * WatchReplayButton reads them to keep clear of ads. LayOutWorld works apart from all this and
 * gives shapes centred on the player.
 */
#include "host/screen_layout.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/ads/ad_overlays.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/ui_layout.h"
#include "platform/weapon_kit.h"

namespace host {

namespace {

using engine::Color;
using engine::Color32;

std::string OneLine(std::string s) {
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

// A control's caption: the text on it or on one of its direct children, else its name.
std::string Caption(const engine::GameObject& obj) {
  // The control's own text is taken whether or not it is visible, while a child must be active and
  // its text visible. Deeper descendants are not searched.
  if (auto* t = obj.GetComponent<engine::Text>(); t && !t->text.empty()) return OneLine(t->text);
  for (auto* child : obj.transform().children()) {
    auto& c = child->gameObject();
    if (!c.activeInHierarchy()) continue;
    if (auto* t = c.GetComponent<engine::Text>(); t && t->visible() && !t->text.empty())
      return OneLine(t->text);
  }
  return obj.name;
}

bool Contains(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

size_t Glyphs(const std::string& s) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a two-byte letter or a
  // three-byte ellipsis adds one.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Wider than DejaVu Sans on average, so an estimate never lets text spill.
float EstimateWidth(const std::string& line, float px) {
  // Ten glyphs at 20 px are taken as 124 px wide.
  return static_cast<float>(Glyphs(line)) * px * 0.62f;
}

Color Mix(Color a, Color b, float t) {
  // Alpha is mixed along with the colour, so a caller that wants it unchanged must give both ends
  // the same alpha.
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

std::array<Color32, 4> Flat(Color c) {
  Color32 c32 = Color32::From(c);
  return {c32, c32, c32, c32};
}

// The colours of a graphic's corners, from its mesh after the modifiers ran: each corner takes
// the colour of the mesh vertex nearest to that corner of the mesh's extent.
std::array<Color32, 4> CornerColours(const engine::Graphic& g, float alphaScale = 1) {
  const auto& verts = g.GetMesh().vertices();
  // A graphic without a mesh shows its own colour at all four corners.
  if (verts.empty()) return Flat({g.color.r, g.color.g, g.color.b, g.color.a * alphaScale});
  float x0 = verts[0].position.x, x1 = x0, y0 = verts[0].position.y, y1 = y0;
  for (const auto& v : verts) {
    x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
    y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
  }
  // Top left, top right, bottom right, bottom left. The mesh has y up, so y1 is the top edge.
  const float corners[4][2] = {{x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
  std::array<Color32, 4> out{};
  for (int i = 0; i < 4; ++i) {
    float best = 1e30f;
    for (const auto& v : verts) {
      float d = std::hypot(v.position.x - corners[i][0], v.position.y - corners[i][1]);
      // Distances are compared strictly, so of two equally near vertices the earlier one gives the
      // colour.
      if (d < best) best = d, out[static_cast<size_t>(i)] = Color32::From(v.color);
    }
    auto& c = out[static_cast<size_t>(i)];
    // The clamp keeps the product within a byte: 200 at a scale of 0.55 becomes 110.
    c.a = static_cast<uint8_t>(std::lround(c.a * std::clamp(alphaScale, 0.0f, 1.0f)));
  }
  return out;
}

// One style for every screen.
namespace look {
constexpr Color kTrack{0.04f, 0.05f, 0.08f, 0.85f};
constexpr Color kFocus{0.45f, 0.9f, 1.0f, 1};  // apart from the gold of chosen settings
constexpr Color kDisabled{0.33f, 0.34f, 0.37f, 1};
constexpr Color kText{0.96f, 0.97f, 0.99f, 1};
constexpr Color kHealthy{0.25f, 0.75f, 0.35f, 1};
constexpr Color kLow{0.85f, 0.22f, 0.2f, 1};
constexpr Color kSliderFill{0.2f, 0.5f, 0.9f, 1};
}  // namespace look

enum class State { Normal, Hover, Pressed, Disabled };

// Hover and Pressed move towards white and black that carry the face's own alpha, so transparency
// stays as it was: a channel of 0.5 becomes 0.59 or 0.35. Disabled mixes with an opaque grey, so a
// faint face also grows more solid: alpha 0.2 becomes 0.8.
Color StateColour(Color face, State s) {
  switch (s) {
    case State::Hover:
      return Mix(face, {1, 1, 1, face.a}, 0.18f);
    case State::Pressed:
      return Mix(face, {0, 0, 0, face.a}, 0.3f);
    case State::Disabled:
      return Mix(face, look::kDisabled, 0.75f);
    case State::Normal:
      break;
  }
  return face;
}

// Appends draw items in the order of the calls, so what must lie on top has to be painted last. It
// keeps references to the layout and the extras, which must both outlive it.
class Painter {
 public:
  Painter(ScreenLayout& out, const LayoutExtras& extras) : out_(out), extras_(extras) {}

  void Shade(Rect r, std::array<Color32, 4> corners) {
    DrawItem d;
    d.kind = DrawItem::Kind::Fill;
    d.rect = r;
    d.corners = corners;
    out_.draws.push_back(std::move(d));
  }
  void Fill(Rect r, Color c) { Shade(r, Flat(c)); }
  void Frame(Rect r, Color c, float thickness) {
    DrawItem d;
    d.kind = DrawItem::Kind::Frame;
    d.rect = r;
    d.corners = Flat(c);
    d.thickness = thickness;
    out_.draws.push_back(std::move(d));
  }
  void Picture(Rect r, engine::SpriteRef sprite, std::array<Color32, 4> tint) {
    DrawItem d;
    d.kind = DrawItem::Kind::Image;
    d.rect = r;
    d.corners = tint;
    d.sprite = std::move(sprite);
    out_.draws.push_back(std::move(d));
  }
  // Text fitted into the box, its lines centred on it top to bottom.
  void Words(Rect r, const std::string& text, float px, DrawItem::Align align,
             std::array<Color32, 4> corners) {
    if (text.empty() || r.w <= 0 || r.h <= 0) return;
    // A fifth of the font size on each side, but at most a tenth of the box: 20 px text gets 4 px,
    // or 3 px in a box 30 px wide.
    const float pad = std::min(px * 0.2f, r.w * 0.1f);
    FittedText fit = FitText(text, px, r.w - 2 * pad, r.h, extras_.measure);
    const float lineH = fit.fontPx * 1.2f;
    // Two lines at 15 px take 36 px, so in a box 50 px high they start 7 px down. Text that is
    // still too tall at the smallest size sticks out equally above and below.
    float y = r.y + (r.h - lineH * static_cast<float>(fit.lines.size())) / 2;
    for (auto& line : fit.lines) {
      DrawItem d;
      d.kind = DrawItem::Kind::Text;
      d.rect = {r.x + pad, y, r.w - 2 * pad, lineH};
      d.text = std::move(line);
      d.fontPx = fit.fontPx;
      d.align = align;
      d.corners = corners;
      out_.draws.push_back(std::move(d));
      y += lineH;
    }
  }

 private:
  ScreenLayout& out_;
  const LayoutExtras& extras_;
};

DrawItem::Align AlignOf(engine::Text::Align a) {
  switch (a) {
    case engine::Text::Align::Left:
      return DrawItem::Align::Left;
    case engine::Text::Align::Right:
      return DrawItem::Align::Right;
    case engine::Text::Align::Center:
      break;
  }
  return DrawItem::Align::Center;
}

// A soft round spark, white so a particle's colour tints it: full in the middle, fading out.
engine::SpriteRef SparkSprite() {
  // Built on the first call and shared from then on, so particles don't each make a picture.
  static const engine::SpriteRef sprite = [] {
    auto s = std::make_shared<engine::Sprite>();
    s->name = "spark";
    s->width = s->height = 32;
    s->pixels.resize(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // The half moves to the pixel's middle, so the 32 columns run evenly from -0.97 to 0.97
        // about the centre.
        const float dx = (static_cast<float>(x) + 0.5f) / 16 - 1;
        const float dy = (static_cast<float>(y) + 0.5f) / 16 - 1;
        const float fall = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
        uint8_t* p = &s->pixels[static_cast<size_t>(y * 32 + x) * 4];
        p[0] = p[1] = p[2] = 255;
        // The factor keeps the spark fully opaque out to about 0.55 of the radius; beyond that
        // alpha falls to 0 at the rim. A fall of 0.25 gives 140.
        p[3] = static_cast<uint8_t>(std::lround(255 * std::min(1.0f, fall * 2.2f)));
      }
    return engine::SpriteRef(std::move(s));
  }();
  return sprite;
}

// A sprite counts as drawable when it has at least four bytes for each pixel. Images that fail
// this are painted as plain colour instead.
bool HasPixels(const engine::SpriteRef& s) {
  return s && s->width > 0 && s->height > 0 &&
         s->pixels.size() >= static_cast<size_t>(s->width) * static_cast<size_t>(s->height) * 4;
}

}  // namespace

FittedText FitText(const std::string& text, float fontPx, float width, float height,
                   const std::function<float(const std::string&, float)>& measure) {
  auto widthOf = [&](const std::string& s, float px) {
    return measure ? measure(s, px) : EstimateWidth(s, px);
  };
  // The steps depend on their order: split into lines, shrink for height, shrink for width, then
  // cut what is still too long at the final size.
  FittedText fit;
  size_t from = 0;
  while (true) {
    size_t nl = text.find('\n', from);
    // Empty text gives one empty line and a trailing newline adds another, so there is at least
    // one line when the height is divided by their number.
    fit.lines.push_back(text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
    if (nl == std::string::npos) break;
    from = nl + 1;
  }
  // Text may shrink to 60% of the asked size but not below 7 px: 20 px stops at 12, 10 px stops at
  // 7.
  const float floor = std::max(fontPx * 0.6f, 7.0f);
  float px = fontPx;
  // Too tall: smaller, down to the floor.
  const float lines = static_cast<float>(fit.lines.size());
  // Three lines at 20 px need 72 px; in a height of 54 they drop to 15 px.
  if (lines * px * 1.2f > height && height > 0) px = std::max(height / (lines * 1.2f), floor);
  float widest = 0;
  for (const auto& l : fit.lines) widest = std::max(widest, widthOf(l, px));
  // Width is taken to grow in step with font size, so one scaling is enough: 200 px of text at 15
  // px goes into 180 at 13.5 px. The cut below measures again.
  if (widest > width && widest > 0) px = std::max(px * width / widest, floor);
  // For an asked size under 7 px the floor is the larger of the two, and this stops the text from
  // growing.
  px = std::min(px, fontPx);
  fit.fontPx = px;
  // Still too wide at the floor: cut each long line, a whole glyph at a time, behind an ellipsis.
  for (auto& l : fit.lines) {
    if (widthOf(l, px) <= width) continue;
    while (!l.empty() && widthOf(l + "\u2026", px) > width) {
      // Back to the lead byte of the last glyph, and that too.
      while (l.size() > 1 && (static_cast<unsigned char>(l.back()) & 0xC0) == 0x80) l.pop_back();
      // Removes the lead byte, or a plain ASCII character. The loop above leaves at least one
      // byte, so there is something to remove.
      l.pop_back();
    }
    // A line cut down to nothing still shows the ellipsis, even if that alone is too wide.
    l += "\u2026";
  }
  return fit;
}

// The result points into boxes, so it holds only while that list is unchanged.
const UiBox* ScreenLayout::ControlAt(float x, float y) const {
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
    if (!it->rect.Contains(x, y)) continue;
    // A full-screen ad takes the press, as it would on a phone.
    if (it->kind == UiBox::Kind::Ad && it->fullScreen) return nullptr;
    // Boxes that don't catch let the press through to what lies beneath.
    if (!it->catches) continue;
    // The topmost catching box decides. A disabled or covered control, a cover or a banner ends
    // the search with nothing, so the press does not fall through to a control below.
    return it->control && it->usable ? &*it : nullptr;
  }
  return nullptr;
}

// Broader than ControlAt: a disabled control, a cover or an ad also counts, since the press
// belongs to the interface even when nothing comes of it.
bool ScreenLayout::TakesPressAt(float x, float y) const {
  for (const auto& box : boxes)
    if (box.rect.Contains(x, y) && (box.catches || box.control || box.fullScreen)) return true;
  return false;
}

Rect BannerStrip(float width, float height, bool top) {
  // The tighter side sets the scale. A 1280 by 720 window gives a strip 728 by 70 at x 276, and y
  // 650 when at the bottom; at 640 by 720 it is 364 by 35.
  const float unit = std::min(width / 1280, height / 720);
  const float w = std::min(728 * unit, width), h = 70 * unit;
  return {width / 2 - w / 2, top ? 0 : height - h, w, h};
}

ScreenLayout LayOutInterface(const engine::World& world, int width, int height,
                             const LayoutExtras& extras) {
  ScreenLayout out;
  Painter paint(out, extras);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const engine::UiLayout ui(world, {w, h});
  // Top-left, y down, as the window counts.
  auto onScreen = [h](const engine::UiRect& r) { return Rect{r.x, h - r.top(), r.w, r.h}; };
  auto* events = engine::EventSystem::current();
  // Without an event system nothing has the focus.
  const engine::Selectable* focused = events ? events->focused() : nullptr;
  const bool pointerDown = extras.pointerDown;

  for (const engine::GameObject* obj : ui.drawOrder()) {
    const engine::UiRect uiRect = ui.RectOf(*obj);
    const Rect r = onScreen(uiRect);
    const float scale = ui.ScaleOf(*obj);
    auto* control = obj->GetComponent<engine::Selectable>();
    // A disabled selectable is handled as an ordinary object: it gets no control box, and its
    // image can become a cover.
    if (control && !control->enabled()) control = nullptr;
    // Whatever part of a control is drawn, it looks as the control is.
    auto* owner = obj->GetComponentInParent<engine::Selectable>();
    const bool ownerUsable = !owner || owner->IsInteractable();

    State state = State::Normal;
    bool covered = false;
    if (control) {
      // The ray goes through the middle of the control, in the interface's own y-up coordinates.
      // If it meets another control or none, this one counts as covered: it shows no hover or
      // press and its box is not usable.
      covered = ui.Raycast(uiRect.center()).control != control;
      const bool hover = !covered && r.Contains(extras.pointerX, extras.pointerY);
      // Disabled is tested first, so the pointer cannot change the look of such a control.
      state = !control->IsInteractable() ? State::Disabled
              : hover && pointerDown     ? State::Pressed
              : hover                    ? State::Hover
                                         : State::Normal;
    }

    // Set once an image other than a filled bar is drawn. Buttons and toggles without one get a
    // default face further down.
    bool drewFace = false;
    for (auto* g : obj->GetComponents<engine::Graphic>()) {
      if (!g->visible()) continue;
      if (auto* text = dynamic_cast<engine::Text*>(g)) {
        paint.Words(r, text->text, static_cast<float>(text->fontSize) * scale,
                    AlignOf(text->alignment), CornerColours(*text, ownerUsable ? 1.0f : 0.55f));
        // Text inside a control gets no box of its own; buttons and toggles take their caption
        // from it instead.
        if (!owner) {
          UiBox box;
          box.kind = UiBox::Kind::Label;
          box.rect = r;
          box.text = OneLine(text->text);
          box.catches = text->raycastTarget;
          out.boxes.push_back(std::move(box));
        }
        continue;
      }
      auto* image = dynamic_cast<engine::Image*>(g);
      if (!image) continue;
      if (image->type == engine::Image::Type::Filled) {
        // A bar: the track, then the filled part from the left.
        paint.Fill(r, look::kTrack);
        // An amount of 0.25 in a bar 200 px wide fills 50 px from the left.
        Rect part{r.x, r.y, r.w * image->fillAmount(), r.h};
        if (part.w > 0) paint.Shade(part, CornerColours(*image));
        UiBox box;
        box.kind = UiBox::Kind::Bar;
        box.rect = r;
        box.text = obj->name;
        box.fill = image->fillAmount();
        box.catches = image->raycastTarget;
        out.boxes.push_back(std::move(box));
        continue;
      }
      Color face = image->color;
      if (control) face = StateColour(face, state);
      if (HasPixels(image->sprite)) {
        // A control's sprite is tinted from white by its state, and the image's own colour is left
        // out. Other pictures take just the alpha of that colour.
        Color tint = control ? StateColour({1, 1, 1, 1}, state) : Color{1, 1, 1, face.a};
        // Pictures inside a control that can't be used fade with it, as its text does.
        if (!ownerUsable && !control) tint.a *= 0.6f;
        paint.Picture(r, image->sprite, Flat(tint));
      } else if (control) {
        paint.Fill(r, face);
      } else {
        paint.Shade(r, CornerColours(*image));
      }
      drewFace = true;
      // Such an image stops presses from reaching controls drawn before it. A control's own image
      // needs no cover, because the control's box catches.
      if (!control && image->raycastTarget) {
        UiBox box;
        box.kind = UiBox::Kind::Cover;
        box.rect = r;
        box.text = obj->name;
        box.catches = true;
        box.fullScreen = r.x <= 0 && r.y <= 0 && r.x + r.w >= w && r.y + r.h >= h;
        out.boxes.push_back(std::move(box));
      }
    }

    // A HUD effect: its particles move in the canvas's reference pixels about the middle of
    // the object's rectangle (y up), each drawn as a spark in its colour.
    for (auto* effect : obj->GetComponents<engine::ParticleSystem>()) {
      if (!effect->enabled() || effect->particles().empty()) continue;
      // Particle positions are taken relative to the effect's transform, so its place in the
      // canvas drops out and the rectangle's middle stands in for it.
      const Vec3 origin = effect->transform().position();
      const float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
      for (const auto& p : effect->particles()) {
        const float size = p.size(effect->look) * scale;
        if (!(size > 0.5f)) continue;
        const Vec3 d = (p.position - origin) * scale;
        // Screen y runs down, hence the minus: round a middle of (100, 100), an offset of (10, 20)
        // and a size of 8 put the corner at (106, 76).
        paint.Picture({cx + d.x - size / 2, cy - d.y - size / 2, size, size}, SparkSprite(),
                      Flat(p.color(effect->look)));
      }
    }

    if (!control) continue;
    auto* toggle = dynamic_cast<engine::Toggle*>(control);
    auto* slider = dynamic_cast<engine::Slider*>(control);
    UiBox box;
    box.kind = slider ? UiBox::Kind::Slider : toggle ? UiBox::Kind::Toggle : UiBox::Kind::Button;
    box.rect = r;
    box.covered = covered;
    // An unusable control still gets a box that catches, so ControlAt stops there and finds
    // nothing to press.
    box.usable = control->IsInteractable() && !covered;
    box.catches = true;
    box.focused = control == focused;
    box.control = engine::Ref<engine::Selectable>(control);
    if (slider) {
      const float v = std::clamp(slider->normalizedValue(), 0.0f, 1.0f);
      box.text = obj->name;
      box.fill = v;
      // A health bar reads red when low; other sliders are blue, with a handle.
      const bool health = Contains(obj->name, "Health");
      paint.Fill(r, look::kTrack);
      if (v > 0)
        paint.Fill({r.x, r.y, r.w * v, r.h},
                   health ? (v > 0.25f ? look::kHealthy : look::kLow) : look::kSliderFill);
      if (!health) {
        // The handle is taller than the slider and half as wide as it is tall: a 20 px slider gets
        // one of 13 by 26, centred on the end of the fill. At either end of the range half of it
        // lies outside the track.
        const float knob = r.h * 1.3f;
        paint.Fill({r.x + r.w * v - knob / 4, r.y + (r.h - knob) / 2, knob / 2, knob},
                   StateColour(look::kText, state));
      }
      paint.Frame(r, {1, 1, 1, 0.35f}, std::max(1.0f, scale));
    } else if (toggle) {
      box.text = Caption(*obj) + (toggle->isOn() ? ": on" : ": off");
      if (!drewFace) paint.Fill(r, StateColour({0.27f, 0.31f, 0.4f, 1}, state));
      // The check box is 60% of the height and set in by a fifth: a toggle 40 px high gets a 24 px
      // square, 8 px from the left and the top.
      const float side = std::min(r.h * 0.6f, r.w);
      Rect check{r.x + r.h * 0.2f, r.y + (r.h - side) / 2, side, side};
      paint.Fill(check, look::kTrack);
      if (toggle->isOn())
        paint.Fill({check.x + side * 0.2f, check.y + side * 0.2f, side * 0.6f, side * 0.6f},
                   look::kHealthy);
    } else {
      box.text = Caption(*obj);
      if (!drewFace) paint.Fill(r, StateColour({0.15f, 0.45f, 0.86f, 1}, state));
    }
    // The focus of keys and gamepad: a bright frame round the control.
    if (box.focused) {
      // The frame's rectangle grows by its own thickness on each side, and that thickness stays at
      // 2 px or more when the interface is scaled down.
      const float t = std::max(3.0f * scale, 2.0f);
      paint.Frame({r.x - t, r.y - t, r.w + 2 * t, r.h + 2 * t}, look::kFocus, t);
    }
    out.boxes.push_back(std::move(box));
  }

  // Labels drawn by the game's own GUI pass, where it asked for them.
  for (const auto& label : engine::Gui::LabelsThisFrame())
    paint.Words({label.x, label.y, label.width > 0 ? label.width : 400,
                 label.height > 0 ? label.height : 24},
                label.text, std::min(18.0f, label.height > 0 ? label.height * 0.8f : 18.0f),
                DrawItem::Align::Left, Flat(look::kText));

  // Toast above the bottom banners, ads above everything.
  auto addBox = [&](UiBox::Kind kind, Rect rect, std::string text) -> UiBox& {
    // The returned reference points into boxes and is good until the next box is added. The ad
    // loop finishes with one before it asks for another.
    UiBox box;
    box.kind = kind;
    box.rect = rect;
    box.text = std::move(text);
    out.boxes.push_back(std::move(box));
    return out.boxes.back();
  };
  const float unit = std::min(w / 1280, h / 720);
  if (!extras.toast.empty()) {
    // In a 1280 by 720 window this spans y 570 to 614, clear of a single bottom banner that begins
    // at 650.
    Rect t{w / 2 - 260 * unit, h - 150 * unit, 520 * unit, 44 * unit};
    addBox(UiBox::Kind::Toast, t, extras.toast);
    paint.Fill(t, {0.06f, 0.06f, 0.07f, 0.92f});
    paint.Frame(t, {1, 1, 1, 0.6f}, 1);
    paint.Words(t, extras.toast, 20 * unit, DrawItem::Align::Center, Flat(look::kText));
  }
  float topShift = 0, bottomShift = 0;  // a second banner on the same edge goes inside the first
  for (const auto& ad : engine::AdOverlaysOnScreen(world)) {
    // The rectangle is filled in below, once the kind of ad is known.
    auto& box = addBox(UiBox::Kind::Ad, {}, ad.network + ": " + ad.text);
    box.catches = true;
    // The ad's text decides its form: "Banner" makes a strip, with "top" for the upper edge, and
    // anything else takes the whole window.
    if (Contains(ad.text, "Banner")) {
      const bool top = Contains(ad.text, "top");
      box.rect = BannerStrip(w, h, top);
      // At 1280 by 720 a first bottom banner lies at y 650 and a second at 580.
      box.rect.y += top ? topShift : -bottomShift;
      (top ? topShift : bottomShift) += box.rect.h;
      const Rect b = box.rect;
      paint.Fill(b, {0.98f, 0.82f, 0.2f, 1});
      paint.Frame(b, {0.2f, 0.2f, 0.2f, 1}, 2);
      // The little "Ad" mark banners carry.
      const Rect mark{b.x + 4, b.y + 4, 34 * unit, 20 * unit};
      paint.Fill(mark, {0.1f, 0.1f, 0.1f, 1});
      paint.Words(mark, "Ad", 14 * unit, DrawItem::Align::Center, Flat({1, 1, 1, 1}));
      paint.Words({b.x + 44 * unit, b.y, b.w - 48 * unit, b.h}, box.text, 22 * unit,
                  DrawItem::Align::Center, Flat({0.1f, 0.1f, 0.1f, 1}));
    } else {
      // ControlAt finds no control under such a box, so the game's interface gets no presses while
      // the ad is up.
      box.fullScreen = true;
      box.rect = {0, 0, w, h};
      // A full-screen card over a dimmed game, with its close control in the corner.
      paint.Fill(box.rect, {0, 0, 0, 0.7f});
      const Rect card{w * 0.12f, h * 0.1f, w * 0.76f, h * 0.8f};
      paint.Fill(card, {0.97f, 0.97f, 0.95f, 1});
      paint.Frame(card, {0.2f, 0.2f, 0.2f, 1}, 2);
      paint.Words({card.x, card.y + card.h * 0.3f, card.w, card.h * 0.2f}, box.text, 34 * unit,
                  DrawItem::Align::Center, Flat({0.1f, 0.1f, 0.1f, 1}));
      paint.Words({card.x, card.y + card.h * 0.75f, card.w, card.h * 0.1f}, "simulated ad",
                  22 * unit, DrawItem::Align::Center, Flat({0.45f, 0.45f, 0.45f, 1}));
      const float x = 44 * unit;
      const Rect close{card.x + card.w - x - 8, card.y + 8, x, x};
      paint.Fill(close, {0.2f, 0.2f, 0.2f, 0.85f});
      paint.Words(close, "\u00d7", 30 * unit, DrawItem::Align::Center, Flat({1, 1, 1, 1}));
    }
  }
  return out;
}

bool PressAt(const ScreenLayout& layout, float x, float y) {
  const UiBox* box = layout.ControlAt(x, y);
  if (!box) return false;
  // The box holds a reference to the control, which is looked up and checked again at the moment
  // of the press.
  auto* control = box->control.get();
  if (!control) return false;
  if (auto* s = dynamic_cast<engine::Slider*>(control)) {
    // The place along the slider becomes its value: with a range of 0 to 10 and a box 200 px wide
    // from x 100, a press at 150 sets 2.5.
    float along = std::clamp((x - box->rect.x) / box->rect.w, 0.0f, 1.0f);
    return engine::PressByPlayer(*s, s->minValue + along * (s->maxValue - s->minValue));
  }
  return engine::PressByPlayer(*control);
}

// An empty rectangle means there is no room for the button because a full-screen ad is up.
Rect WatchReplayButton(const ScreenLayout& layout, int width, int height) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float u = std::min(w / 1280, h / 720);  // scaled as the interface is
  const Rect strip = BannerStrip(w, h);
  // Room for one bottom banner is kept even when none is shown, so its arrival doesn't move the
  // button. At 1280 by 720 the button's top is at 600, and at 530 with two banners stacked.
  float bottom = strip.y - 10 * u;
  for (const auto& box : layout.boxes) {
    if (box.kind != UiBox::Kind::Ad) continue;
    if (box.fullScreen) return {};
    if (box.rect.y > h / 2) bottom = std::min(bottom, box.rect.y - 10 * u);  // banners stacked
  }
  return {w / 2 - 90 * u, bottom - 40 * u, 180 * u, 40 * u};
}

WorldView LayOutWorld(const engine::World& world, int width, int height) {
  WorldView view;
  auto players = world.FindWithTag("Player");
  if (!players.empty()) {
    Vec3 p = players.front()->transform().position();
    // The origin's y holds world z. Without a player the view keeps its default origin.
    view.origin = {p.x, p.z};
  }
  const Vec2 centre{width * 0.5f, height * 0.5f};
  const float scale = view.pixelsPerMetre;
  // World x runs right, world z (forward) runs up the screen.
  auto toScreen = [&](Vec3 p) {
    // A point 3 m to the right of the origin and 5 m ahead lands 3 scales right of the centre and
    // 5 above it.
    return Vec2{centre.x + (p.x - view.origin.x) * scale, centre.y - (p.z - view.origin.y) * scale};
  };
  auto onScreen = [&](Vec2 s, float pad) {
    return s.x > -pad && s.y > -pad && s.x < width + pad && s.y < height + pad;
  };

  auto addCar = [&](engine::GameObject* obj, WorldShape::Kind kind) {
    auto& t = obj->transform();
    Vec2 half{1.0f, 2.0f};  // a car's footprint when it has no box to say otherwise
    // A trigger box marks a zone and not the car's body, so it doesn't set the footprint.
    if (auto* box = obj->GetComponent<engine::BoxCollider>(); box && !box->isTrigger) {
      Vec3 s = t.lossyScale();
      // A mirrored object has a negative scale; the absolute value keeps its size positive.
      half = {std::abs(box->size.x * s.x) * 0.5f, std::abs(box->size.z * s.z) * 0.5f};
    }
    Vec3 f = t.forward();
    Vec2 dir{f.x, -f.z};
    float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    // A car pointing straight up or down has no direction on the map and is drawn facing up the
    // screen.
    dir = len > 1e-4f ? dir / len : Vec2{0, -1};
    WorldShape shape{kind, toScreen(t.position()), half * scale, dir};
    if (!onScreen(shape.center, 0)) {
      // Off the view: a marker on the window's edge, in the car's direction from the player.
      Vec2 d = shape.center - centre;
      const float inset = 12;
      float tx = std::abs(d.x) > 1e-3f ? (centre.x - inset) / std::abs(d.x) : 1e9f;
      float ty = std::abs(d.y) > 1e-3f ? (centre.y - inset) / std::abs(d.y) : 1e9f;
      // The smaller factor reaches an edge first. In an 800 by 600 window an offset of (1000, 150)
      // gives 0.388 and 1.92, so the marker goes to (788, 358). An axis with almost no offset gets
      // a huge factor and leaves the choice to the other.
      shape.center = centre + d * std::min(tx, ty);
      shape.halfSize = {5, 5};
      shape.forward = {0, -1};
      shape.edge = true;
    }
    view.shapes.push_back(shape);
  };
  // The player comes last, so its shape follows the other cars in the list.
  const std::pair<const char*, WorldShape::Kind> tagged[] = {
      {"Enemy", WorldShape::Kind::Enemy},
      {"Companion", WorldShape::Kind::Companion},
      {"Player", WorldShape::Kind::Player},
  };
  for (auto [tag, kind] : tagged)
    for (auto* obj : world.FindWithTag(tag)) addCar(obj, kind);

  for (auto* c : world.FindObjectsOfType<engine::Collider>()) {
    // Enabled triggers are listed as pickups. Those belonging to a projectile are left out here
    // because the loop below adds projectiles itself.
    if (!c->isTrigger || !c->enabled() ||
        c->gameObject().GetComponentInParent<engine::Projectile>())
      continue;
    Vec2 s = toScreen(c->transform().position());
    if (onScreen(s, 10)) view.shapes.push_back({WorldShape::Kind::Pickup, s, {4, 4}, {0, -1}});
  }
  for (auto* p : world.FindObjectsOfType<engine::Projectile>()) {
    Vec2 s = toScreen(p->transform().position());
    // Projectiles and pickups have a fixed size in window pixels, whatever the map's scale, and
    // are dropped when off the view instead of being marked at the edge.
    if (onScreen(s, 4)) view.shapes.push_back({WorldShape::Kind::Projectile, s, {2, 2}, {0, -1}});
  }
  return view;
}

}  // namespace host
