/*
 * Builds the pieces of a screen and the icons on them. Small drawing functions paint 64 by 64
 * pictures from signed distances, each drawn on first request and shared from then on. The
 * builders create a named child object, add its engine component and often give it a default
 * rectangle. They return the pointer, so a caller can wrap the call in Place or Fill to override
 * that default.
 */
#include "scenes/ui_builder.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace game::scenes::ui {

namespace {

GameObject* Child(std::string name, GameObject* parent) {
  return GameObject::Create(std::move(name), parent ? &parent->transform() : nullptr);
}

// ---- Pictures drawn in code: shapes by their distance, so edges come out smooth.

constexpr int kIconSize = 64;

// Collects layers into one picture that starts fully transparent, as all 64 * 64 * 4 bytes are
// zero. Later Paint calls lie over earlier ones, so the order of calls runs from back to front.
struct Painter {
  std::shared_ptr<engine::Sprite> sprite = std::make_shared<engine::Sprite>();
  explicit Painter(std::string name) {
    sprite->name = std::move(name);
    sprite->width = sprite->height = kIconSize;
    sprite->pixels.assign(kIconSize * kIconSize * 4, 0);
  }
  // Lays a colour over every pixel by the shape's signed distance (negative inside), in pixels
  // of a picture whose y runs down from the top.
  template <class Distance>
  void Paint(engine::Color c, Distance d) {
    for (int y = 0; y < kIconSize; ++y)
      for (int x = 0; x < kIconSize; ++x) {
        // Distances are measured at the pixel's centre. At -0.5 or less the pixel is fully
        // covered, on the edge half, and from 0.5 outward not at all, giving an edge one pixel
        // wide.
        float cover = std::clamp(0.5f - d(x + 0.5f, y + 0.5f), 0.0f, 1.0f) * c.a;
        if (cover <= 0) continue;
        uint8_t* p = &sprite->pixels[static_cast<size_t>((y * kIconSize + x) * 4)];
        const float rgb[3] = {c.r, c.g, c.b};
        const float under = p[3] / 255.0f, out = cover + under * (1 - cover);
        for (int i = 0; i < 3; ++i) {
          // Colours are stored without their alpha multiplied in, so the blend is divided by the
          // new alpha. White half covering an empty pixel gives 1 * 0.5 / 0.5 = 1 with alpha 128:
          // the edge fades without darkening.
          float v = (rgb[i] * cover + p[i] / 255.0f * under * (1 - cover)) / std::max(out, 1e-6f);
          p[i] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
        }
        p[3] = static_cast<uint8_t>(std::lround(out * 255));
      }
  }
};

// Measures to a box shrunk by round, then takes round off again, so the sides stay put and only
// the corners are cut. For the padlock body with round 6, the side point (54, 44) gives 6 - 6 = 0,
// while the corner (54, 60) gives 8.5 - 6 = 2.5, outside. Keep round within half the shorter side.
float Box(float x, float y, float x0, float y0, float x1, float y1, float round = 0) {
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const float qx = std::abs(x - cx) - (x1 - x0) / 2 + round,
              qy = std::abs(y - cy) - (y1 - y0) / 2 + round;
  return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) -
         round;
}
float Circle(float x, float y, float cx, float cy, float r) {
  return std::hypot(x - cx, y - cy) - r;
}
// Holding t between 0 and 1 rounds the ends. From (17, 33) to (28, 44) the point (31, 47) gives t
// = 1.27, held to 1; it lies 4.24 from the end, inside a half width of 4.5. The two ends must
// differ, or the division is by zero.
float Segment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
  const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
  return std::hypot(px - dx * t, py - dy * t) - halfWidth;
}

engine::SpriteRef MakePadlock() {
  Painter p("padlock");
  // The shackle: a ring's upper half above the body.
  p.Paint({0.82f, 0.84f, 0.88f, 1}, [](float x, float y) {
    // The ring spans radii 10 to 18. Below y = 28 it is cut by a box ending at 34, and the body
    // painted next starts at 28, covering the joint.
    float ring = std::abs(Circle(x, y, 32, 26, 14)) - 4;
    return y > 28 ? std::max(ring, Box(x, y, 14, 26, 50, 34)) : ring;
  });
  p.Paint(ui::style::kGold, [](float x, float y) { return Box(x, y, 10, 28, 54, 60, 6); });
  p.Paint({0.25f, 0.18f, 0.05f, 1}, [](float x, float y) {
    return std::min(Circle(x, y, 32, 40, 5), Box(x, y, 29.5f, 40, 34.5f, 52, 2));
  });
  return p.sprite;
}

engine::SpriteRef MakeCoin() {
  Painter p("coin");
  p.Paint({0.85f, 0.55f, 0.05f, 1}, [](float x, float y) { return Circle(x, y, 32, 32, 29); });
  p.Paint(ui::style::kGold, [](float x, float y) { return Circle(x, y, 32, 32, 23); });
  p.Paint({0.85f, 0.55f, 0.05f, 1}, [](float x, float y) { return Box(x, y, 27, 17, 37, 47, 3); });
  return p.sprite;
}

engine::SpriteRef MakeTick() {
  Painter p("tick");
  p.Paint(ui::style::kGood, [](float x, float y) { return Circle(x, y, 32, 32, 30); });
  // Here and in the other icons min joins shapes, while max keeps only their overlap.
  p.Paint({1, 1, 1, 1}, [](float x, float y) {
    return std::min(Segment(x, y, 17, 33, 28, 44, 4.5f), Segment(x, y, 28, 44, 48, 21, 4.5f));
  });
  return p.sprite;
}

engine::SpriteRef MakeStar() {
  Painter p("star");
  p.Paint(ui::style::kGold, [](float x, float y) {
    // A five-pointed star as the union of its five arms.
    float d = 1e9f;
    for (int i = 0; i < 5; ++i) {
      // A quarter turn back makes arm 0 point up, to (32, 6), as y runs down; the others follow 72
      // degrees apart.
      float a = static_cast<float>(i) * 2.0f * 3.14159265f / 5.0f - 3.14159265f / 2.0f;
      d = std::min(d, Segment(x, y, 32, 34, 32 + 28 * std::cos(a), 34 + 28 * std::sin(a), 7));
    }
    return std::min(d, Circle(x, y, 32, 34, 12));
  });
  return p.sprite;
}

engine::SpriteRef MakeSpeaker(bool on) {
  Painter p(on ? "SoundOn" : "SoundOff");
  const engine::Color white{1, 1, 1, 1};
  p.Paint(white, [](float x, float y) {
    float cone = std::max(Box(x, y, 10, 8, 36, 56), std::abs(y - 32) - (x - 10) * 0.9f - 7);
    return std::min(Box(x, y, 8, 24, 22, 40, 2), cone);
  });
  if (on) {
    p.Paint(white, [](float x, float y) {
      float arcs = std::min(std::abs(Circle(x, y, 30, 32, 14)), std::abs(Circle(x, y, 30, 32, 24)));
      // Keeps only the part of both rings right of x = 40: (44, 32) gives max(-2.5, -4) and is
      // painted, while (16, 32), on the same ring, gives 24 and is not.
      return std::max(arcs - 2.5f, 40 - x);
    });
  } else {
    p.Paint(ui::style::kDanger, [](float x, float y) {
      return std::min(Segment(x, y, 42, 22, 58, 42, 3.5f), Segment(x, y, 58, 22, 42, 42, 3.5f));
    });
  }
  return p.sprite;
}

}  // namespace

// A second call finds the first one's rectangle, so a caller's Place after a helper's own changes
// that one instead of adding another.
engine::RectTransform& Rect(GameObject* obj) {
  if (auto* rt = obj->GetComponent<engine::RectTransform>()) return *rt;
  return *obj->AddComponent<engine::RectTransform>();
}

GameObject* Screen(std::string name, bool shown) {
  auto* root = GameObject::Create(std::move(name));
  root->AddComponent<engine::Canvas>();
  root->AddComponent<engine::CanvasScaler>();
  // One per scene takes the keys; the screens made after the first leave it to that one.
  if (!engine::EventSystem::current()) root->AddComponent<engine::EventSystem>();
  if (!shown) root->SetActive(false);
  return root;
}

GameObject* Panel(std::string name, GameObject* parent, bool shown) {
  auto* panel = Child(std::move(name), parent);
  if (!shown) panel->SetActive(false);
  return panel;
}

// A null back leaves an earlier one in place, so Cover and a separate Scope call can work on one
// panel in either order.
engine::FocusScope* Scope(GameObject* panel, engine::Button* back) {
  auto* scope = panel->GetComponent<engine::FocusScope>();
  if (!scope) scope = panel->AddComponent<engine::FocusScope>();
  if (back) scope->back = back;
  return scope;
}

GameObject* Cover(GameObject* panel) {
  auto* backdrop = panel->AddComponent<engine::Image>();
  backdrop->color = style::kBackdrop;
  backdrop->raycastTarget = true;
  Scope(panel);
  return panel;
}

engine::Image* Window(GameObject* panel, Vec2 size, Vec2 offset) {
  auto* window = Picture("Window", panel);
  window->color = style::kWindow;
  return Place(window, kCenter, size, offset);
}

engine::Image* Backdrop(std::string name, GameObject* parent, engine::Color color) {
  auto* picture = Picture(std::move(name), parent);
  picture->color = color;
  return Fill(picture);
}

engine::Text* Label(std::string name, GameObject* parent, std::string text, int fontSize) {
  auto* label = Child(std::move(name), parent)->AddComponent<engine::Text>();
  label->text = std::move(text);
  label->fontSize = fontSize;
  label->color = style::kText;
  label->raycastTarget = false;
  return label;
}

// The row is called name plus Row so that the plain name belongs to the value label alone. The
// widths 330 and 240 leave 30 of the 600 free between them.
engine::Text* TotalRow(GameObject* column, const std::string& name, std::string caption,
                       float height, int captionSize, int valueSize) {
  auto* line = Place(Panel(name + "Row", column), kCenter, {600, height});
  Place(Label("Caption", line, std::move(caption), captionSize), kLeft, {330, height})->alignment =
      engine::Text::Align::Left;
  auto* value = Place(Label(name, line, "", valueSize), kRight, {240, height});
  value->alignment = engine::Text::Align::Right;
  value->color = style::kGold;
  return value;
}

engine::Text* Title(GameObject* parent, std::string text, float fromTop) {
  auto* title = Label("Title", parent, std::move(text), style::kTitle);
  return Place(title, kTop, {900, 60}, {0, -fromTop});
}

// An empty onClick adds no listener and an empty caption adds no Text child, so CaptionOf then
// returns null.
engine::Button* MakeButton(std::string name, GameObject* parent, std::function<void()> onClick,
                           std::string caption, engine::Color face) {
  auto* obj = Child(std::move(name), parent);
  auto* picture = obj->AddComponent<engine::Image>();
  picture->color = face;
  auto* button = obj->AddComponent<engine::Button>();
  Rect(obj).Place(kCenter, style::kButtonSize);
  if (onClick) button->onClick.AddListener(std::move(onClick));
  if (!caption.empty()) Fill(Label("Text", obj, std::move(caption), style::kButton), 10, 4, 10, 4);
  return button;
}

// Looks at direct children only, by the name MakeButton and LockedButton give the caption, so the
// unlock hint deeper down is not mistaken for it.
engine::Text* CaptionOf(engine::Button* button) {
  for (auto* child : button->transform().children())
    if (child->gameObject().name == "Text")
      if (auto* t = child->gameObject().GetComponent<engine::Text>()) return t;
  return nullptr;
}

engine::Button* LockedButton(std::string name, GameObject* parent, std::function<void()> onClick,
                             std::string caption, std::string unlockHint) {
  // No caption is passed on, since MakeButton would then make the Text child ahead of Lock.
  auto* button = MakeButton(std::move(name), parent, std::move(onClick));
  auto* lock = Fill(Panel("Lock", &button->gameObject(), false));
  // Made before the caption, so the lock stays the first child.
  if (!caption.empty())
    Fill(Label("Text", &button->gameObject(), std::move(caption), style::kButton), 10, 4, 10, 4);
  auto* veil = Backdrop("Veil", lock, {0, 0, 0, 0.45f});
  veil->raycastTarget = false;
  auto* padlock = Icon("Padlock", lock, PadlockSprite());
  padlock->raycastTarget = false;
  if (unlockHint.empty()) {
    Place(padlock, kBottom, {30, 30}, {0, 6});
  } else {
    Place(padlock, kTopRight, {34, 34}, {-6, -6});
    auto* hint = Label("UnlockHint", lock, std::move(unlockHint), style::kSmall);
    hint->color = style::kGold;
    Place(hint, kBottom, {240, 24}, {0, 4});
  }
  return button;
}

engine::Slider* MakeSlider(std::string name, GameObject* parent) {
  auto* slider = Child(std::move(name), parent)->AddComponent<engine::Slider>();
  Place(slider, kCenter, {300, 28});
  return slider;
}

engine::Image* FillBar(std::string name, GameObject* parent, engine::Color color) {
  auto* bar = Child(std::move(name), parent)->AddComponent<engine::Image>();
  bar->type = engine::Image::Type::Filled;
  bar->color = color;
  bar->raycastTarget = false;
  return Place(bar, kCenter, {300, 20});
}

engine::Image* Picture(std::string name, GameObject* parent) {
  return Child(std::move(name), parent)->AddComponent<engine::Image>();
}

engine::Image* Icon(std::string name, GameObject* parent, engine::SpriteRef sprite) {
  auto* icon = Picture(std::move(name), parent);
  icon->sprite = std::move(sprite);
  icon->raycastTarget = false;
  return Place(icon, kCenter, {40, 40});
}

engine::Toggle* MakeToggle(std::string name, GameObject* parent) {
  auto* toggle = Child(std::move(name), parent)->AddComponent<engine::Toggle>();
  Place(toggle, kCenter, style::kButtonSize);
  return toggle;
}

engine::LayoutGroup* Group(GameObject* panel, engine::LayoutGroup::Kind kind, float spacing,
                           float padding) {
  auto* group = panel->AddComponent<engine::LayoutGroup>();
  group->kind = kind;
  group->spacing = spacing;
  group->padding = padding;
  return group;
}

engine::ParticleSystem* Effect(std::string name, GameObject* parent, bool shown) {
  auto* obj = Child(std::move(name), parent);
  auto* effect = obj->AddComponent<engine::ParticleSystem>();
  if (!shown) obj->SetActive(false);
  return effect;
}

// The static is filled on the first call and reused after, so the drawing runs once however many
// icons ask for it.
engine::SpriteRef PadlockSprite() {
  static const engine::SpriteRef sprite = MakePadlock();
  return sprite;
}
engine::SpriteRef CoinSprite() {
  static const engine::SpriteRef sprite = MakeCoin();
  return sprite;
}
engine::SpriteRef TickSprite() {
  static const engine::SpriteRef sprite = MakeTick();
  return sprite;
}
engine::SpriteRef StarSprite() {
  static const engine::SpriteRef sprite = MakeStar();
  return sprite;
}
engine::SpriteRef SpeakerSprite(bool on) {
  // Both pictures are drawn on the first call, whichever is asked for, so a later switch only
  // picks one.
  static const engine::SpriteRef onSprite = MakeSpeaker(true), offSprite = MakeSpeaker(false);
  return on ? onSprite : offSprite;
}

}  // namespace game::scenes::ui
