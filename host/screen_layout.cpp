#include "host/screen_layout.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/ads/ad_overlays.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/weapon_kit.h"

namespace host {

namespace {

constexpr float kMargin = 10;
constexpr float kColumnWidth = 300;
constexpr float kLineHeight = 22;
constexpr float kBarHeight = 18;
constexpr float kBoxWidth = 180;
constexpr float kBoxHeight = 34;
constexpr float kGap = 8;
constexpr float kHeadingHeight = 18;

std::string OneLine(std::string s) {
  std::replace(s.begin(), s.end(), '\n', ' ');
  return s;
}

// A control's caption: the text on it or on one of its direct children, else its name.
std::string Caption(const engine::GameObject& obj) {
  if (auto* t = obj.GetComponent<engine::Text>(); t && !t->text.empty()) return OneLine(t->text);
  for (auto* child : obj.transform().children()) {
    auto& c = child->gameObject();
    if (!c.activeInHierarchy()) continue;
    if (auto* t = c.GetComponent<engine::Text>(); t && t->visible() && !t->text.empty())
      return OneLine(t->text);
  }
  return obj.name;
}

// Captions of controls are drawn on their boxes, not again as lines.
bool OnAControl(const engine::GameObject& obj) {
  return obj.GetComponentInParent<engine::Selectable>() != nullptr;
}

bool Contains(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

bool IsAncestor(const engine::Transform& maybe, const engine::Transform& of) {
  for (const auto* t = of.parent(); t; t = t->parent())
    if (t == &maybe) return true;
  return false;
}

// Where each shown object and cover sits in drawing order, worked out once per layout.
class Stacking {
 public:
  Stacking(const engine::World& world, float w, float h) {
    for (auto* c : world.FindObjectsOfType<engine::Component>()) {
      auto [it, added] = places_.try_emplace(&c->gameObject(), places_.size() + 1);
      auto* img = dynamic_cast<const engine::Image*>(c);
      if (img && img->visible() && img->raycastTarget && img->size.x >= w && img->size.y >= h)
        covers_.emplace_back(it->second, img);
    }
  }
  bool any() const { return !covers_.empty(); }
  const engine::Image& top() const { return *covers_.back().second; }
  // Under a cover drawn after it that is not one of its own parents.
  bool Covered(const engine::Component& c) const {
    auto it = places_.find(&c.gameObject());
    const size_t place = it == places_.end() ? 0 : it->second;
    for (auto& [coverPlace, img] : covers_)
      if (coverPlace > place && !IsAncestor(img->transform(), c.transform())) return true;
    return false;
  }

 private:
  std::unordered_map<const engine::GameObject*, size_t> places_;
  std::vector<std::pair<size_t, const engine::Image*>> covers_;  // in drawing order
};

}  // namespace

const UiBox* ScreenLayout::ControlAt(float x, float y) const {
  for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
    if (!it->rect.Contains(x, y)) continue;
    // A full-screen ad takes the press, as it would on a phone.
    if ((it->kind == UiBox::Kind::Ad || it->kind == UiBox::Kind::Cover) && it->fullScreen)
      return nullptr;
    if (it->control && it->usable) return &*it;
  }
  return nullptr;
}

bool ScreenLayout::TakesPressAt(float x, float y) const {
  for (const auto& box : boxes)
    if (box.rect.Contains(x, y) && (box.control || box.fullScreen)) return true;
  return false;
}

ScreenLayout LayOutInterface(const engine::World& world, int width, int height,
                             const LayoutExtras& extras) {
  ScreenLayout out;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  auto add = [&](UiBox::Kind kind, Rect rect, std::string text, float fill = 0) -> UiBox& {
    UiBox box;
    box.kind = kind;
    box.rect = rect;
    box.text = std::move(text);
    box.fill = fill;
    out.boxes.push_back(std::move(box));
    return out.boxes.back();
  };
  const Stacking stacking(world, w, h);
  auto usable = [&](UiBox& box, engine::Selectable* c) {
    box.covered = stacking.Covered(*c);
    box.usable = c->IsInteractable() && !box.covered;
    box.control = engine::Ref<engine::Selectable>(c);
  };

  // Left column: labels as lines, then bars and sliders.
  float y = kMargin;
  for (auto* t : world.FindObjectsOfType<engine::Text>()) {
    if (!t->visible() || t->text.empty() || OnAControl(t->gameObject())) continue;
    if (y + kLineHeight > h - kMargin) break;
    // The object's name says what a bare number on screen is.
    add(UiBox::Kind::Label, {kMargin, y, kColumnWidth, kLineHeight},
        t->gameObject().name + ": " + OneLine(t->text))
        .covered = stacking.Covered(*t);
    y += kLineHeight;
  }
  y += kGap;
  for (auto* img : world.FindObjectsOfType<engine::Image>()) {
    if (!img->visible() || img->type != engine::Image::Type::Filled) continue;
    if (y + kBarHeight > h - kMargin) break;
    add(UiBox::Kind::Bar, {kMargin, y, kColumnWidth, kBarHeight}, img->gameObject().name,
        img->fillAmount())
        .covered = stacking.Covered(*img);
    y += kBarHeight + 4;
  }
  for (auto* s : world.FindObjectsOfType<engine::Slider>()) {
    if (!s->enabled()) continue;
    if (y + kBarHeight > h - kMargin) break;
    auto& box = add(UiBox::Kind::Slider, {kMargin, y, kColumnWidth, kBarHeight},
                    s->gameObject().name, s->normalizedValue());
    usable(box, s);
    y += kBarHeight + 4;
  }

  // Right of the column: buttons and toggles as a grid in the order the screens made them, a
  // row with a heading for each panel they sit on.
  const float gridLeft = kMargin + kColumnWidth + 2 * kGap;
  float x = gridLeft;
  y = kMargin;
  const engine::Transform* panel = nullptr;
  bool first = true;
  for (auto* c : world.FindObjectsOfType<engine::Selectable>()) {
    auto* toggle = dynamic_cast<engine::Toggle*>(c);
    if (!c->enabled() || (!toggle && !dynamic_cast<engine::Button*>(c))) continue;
    const engine::Transform* parent = c->transform().parent();
    if (first || parent != panel) {
      first = false;
      if (x > gridLeft) y += kBoxHeight + kGap;
      x = gridLeft;
      panel = parent;
      add(UiBox::Kind::Heading, {x, y, w - x - kMargin, kHeadingHeight},
          parent ? parent->gameObject().name : std::string())
          .covered = stacking.Covered(*c);
      y += kHeadingHeight;
    } else if (x + kBoxWidth > w - kMargin) {
      x = gridLeft;
      y += kBoxHeight + kGap;
    }
    std::string caption = Caption(c->gameObject());
    auto& box =
        add(toggle ? UiBox::Kind::Toggle : UiBox::Kind::Button, {x, y, kBoxWidth, kBoxHeight},
            toggle ? caption + (toggle->isOn() ? ": on" : ": off") : caption);
    usable(box, c);
    x += kBoxWidth + kGap;
  }

  // What the covers hide is drawn first, then one dimmed backdrop, then the rest on top.
  if (stacking.any()) {
    auto hidden = std::stable_partition(out.boxes.begin(), out.boxes.end(),
                                        [](const UiBox& b) { return b.covered; });
    UiBox box;
    box.kind = UiBox::Kind::Cover;
    box.rect = {0, 0, w, h};
    box.text = stacking.top().gameObject().name;
    box.fullScreen = true;
    out.boxes.insert(hidden, std::move(box));
  }

  // Toast above the bottom banners, ads above everything.
  if (!extras.toast.empty()) add(UiBox::Kind::Toast, {w / 2 - 250, h - 140, 500, 36}, extras.toast);
  float topY = kMargin, bottomY = h - kMargin - 60;
  for (const auto& ad : engine::AdOverlaysOnScreen(world)) {
    auto& box = add(UiBox::Kind::Ad, {}, ad.network + ": " + ad.text);
    if (Contains(ad.text, "Banner")) {
      const bool top = Contains(ad.text, "top");
      box.rect = {w / 2 - 234, top ? topY : bottomY, 468, 60};
      (top ? topY : bottomY) += top ? 64 : -64;
    } else {
      box.fullScreen = true;
      box.rect = {w * 0.15f, h * 0.15f, w * 0.7f, h * 0.7f};
    }
  }
  return out;
}

bool PressAt(const ScreenLayout& layout, float x, float y) {
  const UiBox* box = layout.ControlAt(x, y);
  if (!box) return false;
  auto* control = box->control.get();
  if (!control) return false;
  if (auto* s = dynamic_cast<engine::Slider*>(control)) {
    float along = std::clamp((x - box->rect.x) / box->rect.w, 0.0f, 1.0f);
    return engine::PressByPlayer(*s, s->minValue + along * (s->maxValue - s->minValue));
  }
  return engine::PressByPlayer(*control);
}

WorldView LayOutWorld(const engine::World& world, int width, int height) {
  WorldView view;
  auto players = world.FindWithTag("Player");
  if (!players.empty()) {
    Vec3 p = players.front()->transform().position();
    view.origin = {p.x, p.z};
  }
  const Vec2 centre{width * 0.5f, height * 0.5f};
  const float scale = view.pixelsPerMetre;
  // World x runs right, world z (forward) runs up the screen.
  auto toScreen = [&](Vec3 p) {
    return Vec2{centre.x + (p.x - view.origin.x) * scale, centre.y - (p.z - view.origin.y) * scale};
  };
  auto onScreen = [&](Vec2 s, float pad) {
    return s.x > -pad && s.y > -pad && s.x < width + pad && s.y < height + pad;
  };

  auto addCar = [&](engine::GameObject* obj, WorldShape::Kind kind) {
    auto& t = obj->transform();
    Vec2 half{1.0f, 2.0f};  // a car's footprint when it has no box to say otherwise
    if (auto* box = obj->GetComponent<engine::BoxCollider>(); box && !box->isTrigger) {
      Vec3 s = t.lossyScale();
      half = {std::abs(box->size.x * s.x) * 0.5f, std::abs(box->size.z * s.z) * 0.5f};
    }
    Vec3 f = t.forward();
    Vec2 dir{f.x, -f.z};
    float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    dir = len > 1e-4f ? dir / len : Vec2{0, -1};
    WorldShape shape{kind, toScreen(t.position()), half * scale, dir};
    if (!onScreen(shape.center, 0)) {
      // Off the view: a marker on the window's edge, in the car's direction from the player.
      Vec2 d = shape.center - centre;
      const float inset = 12;
      float tx = std::abs(d.x) > 1e-3f ? (centre.x - inset) / std::abs(d.x) : 1e9f;
      float ty = std::abs(d.y) > 1e-3f ? (centre.y - inset) / std::abs(d.y) : 1e9f;
      shape.center = centre + d * std::min(tx, ty);
      shape.halfSize = {5, 5};
      shape.forward = {0, -1};
      shape.edge = true;
    }
    view.shapes.push_back(shape);
  };
  const std::pair<const char*, WorldShape::Kind> tagged[] = {
      {"Enemy", WorldShape::Kind::Enemy},
      {"Companion", WorldShape::Kind::Companion},
      {"Player", WorldShape::Kind::Player},
  };
  for (auto [tag, kind] : tagged)
    for (auto* obj : world.FindWithTag(tag)) addCar(obj, kind);

  for (auto* c : world.FindObjectsOfType<engine::Collider>()) {
    if (!c->isTrigger || !c->enabled() ||
        c->gameObject().GetComponentInParent<engine::Projectile>())
      continue;
    Vec2 s = toScreen(c->transform().position());
    if (onScreen(s, 10)) view.shapes.push_back({WorldShape::Kind::Pickup, s, {4, 4}, {0, -1}});
  }
  for (auto* p : world.FindObjectsOfType<engine::Projectile>()) {
    Vec2 s = toScreen(p->transform().position());
    if (onScreen(s, 4)) view.shapes.push_back({WorldShape::Kind::Projectile, s, {2, 2}, {0, -1}});
  }
  return view;
}

}  // namespace host
