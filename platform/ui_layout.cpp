/*
 * Turns the widget hierarchy into screen rectangles, a drawing order, pointer hits and focus for
 * keys and gamepad. Canvases and focus scopes enter themselves in UiIndex, a world service, on
 * construction, and the index walks the shown objects under the root canvases into an order that
 * UiLayout shares. A UiLayout works out rectangles on demand from parent to child and remembers
 * them, so one instance keeps its first answers even if widgets move later. EventSystem makes a
 * new one at each update, finds the topmost enabled scope and then handles going back, submitting,
 * tabbing, sliders and moves, in that order.
 */
#include "platform/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "platform/device.h"
#include "platform/input.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace engine {

// ---- RectTransform

RectTransform& RectTransform::Stretch(float left, float bottom, float right, float top) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  // Margins become a size relative to the parent plus a shift of the centre. In a parent 200 wide
  // at scale 1, left 10 and right 30 give sizeDelta -40 and offset -10: 160 wide, centred at 90,
  // so spanning 10 to 170.
  sizeDelta = {-(left + right), -(bottom + top)};
  anchoredPosition = {(left - right) / 2, (bottom - top) / 2};
  return *this;
}

RectTransform& RectTransform::Place(Vec2 anchor, Vec2 size, Vec2 offset) {
  // The anchor serves as pivot too, so {1, 1} lays the element's top-right corner on the parent's,
  // and negative offsets move it inwards.
  anchorMin = anchorMax = pivot = anchor;
  sizeDelta = size;
  anchoredPosition = offset;
  return *this;
}

float CanvasScaler::ScaleFactor(Vec2 screen) const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  // The smaller ratio lets the whole reference area fit: 1920 x 1080 on a 1280 x 1024 screen gives
  // min(0.667, 0.948) = 0.667. A screen without size falls back to 1, so layouts never get a zero
  // scale from here.
  float s = std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
  return s > 0 ? s : 1;
}

// ---- UiLayout

namespace {

bool HasCanvasAbove(const GameObject& obj) {
  // Starts at the parent, so the object's own canvas does not count. A nested canvas is therefore
  // no root and is walked as part of the outer one.
  for (const Transform* t = obj.transform().parent(); t; t = t->parent())
    if (t->gameObject().GetComponent<Canvas>()) return true;
  return false;
}

void Walk(const GameObject& obj, std::vector<const GameObject*>& out) {
  // A parent is listed before its children and siblings follow in order, so later entries lie on
  // top. An inactive child is left out with everything below it.
  out.push_back(&obj);
  for (auto* child : obj.transform().children())
    if (child->gameObject().IsAlive() && child->gameObject().activeSelf())
      Walk(child->gameObject(), out);
}

// A world's canvases and focus scopes, as they were made, and the drawing order worked out from
// them. The order is kept until an object is shown, hidden, made, destroyed or given another
// parent, or a screen's canvas changes its sorting order; then it is walked again from the
// canvases alone, and the kept one stays when the walk finds the same.
class UiIndex {
 public:
  static UiIndex& Current() {
    auto& w = World::Get();
    if (auto* index = w.Service<UiIndex>()) return *index;
    w.SetService<UiIndex>(std::make_shared<UiIndex>());
    return *w.Service<UiIndex>();
  }

  std::vector<Ref<Canvas>> canvases;
  std::vector<Ref<FocusScope>> scopes;

  const std::shared_ptr<const UiLayout::Order>& DrawOrder() {
    if (!UpToDate()) Rebuild();
    return order_;
  }

 private:
  bool UpToDate() const {
    // Must come first: it returns before roots_ is read, and roots_ holds plain pointers that may
    // dangle once the hierarchy has changed.
    if (!order_ || hierarchy_ != HierarchyEpoch() || activation_ != ActivationEpoch()) return false;
    // Any canvas that died since moved the hierarchy's epoch, so these are all still there.
    for (auto& [canvas, sortingOrder] : roots_)
      if (canvas->sortingOrder != sortingOrder) return false;
    return true;
  }

  void Rebuild() {
    // Recorded even if the walk turns out the same; otherwise every later call would walk again.
    hierarchy_ = HierarchyEpoch();
    activation_ = ActivationEpoch();
    // Dead references go first, since the loop below uses each canvas without a null check.
    std::erase_if(canvases, [](const Ref<Canvas>& c) { return !c; });
    std::erase_if(scopes, [](const Ref<FocusScope>& s) { return !s; });
    std::vector<Canvas*> roots;
    for (auto& ref : canvases) {
      Canvas* c = ref.get();
      if (c->gameObject().activeInHierarchy() && !HasCanvasAbove(c->gameObject()))
        roots.push_back(c);
    }
    // Canvases by sorting order, then as their objects were made.
    std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) {
      if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
      return a->gameObject().serial() < b->gameObject().serial();
    });
    roots_.clear();
    for (auto* c : roots) roots_.emplace_back(c, c->sortingOrder);
    walked_.clear();
    for (auto* c : roots) Walk(c->gameObject(), walked_);
    // The places follow from the objects alone, so an equal list means the kept order is still
    // right.
    if (order_ && order_->objects == walked_) return;
    // A new order is made instead of changing the old one, because existing UiLayouts may still
    // share it.
    auto order = std::make_shared<UiLayout::Order>();
    order->objects = walked_;
    for (size_t i = 0; i < walked_.size(); ++i)
      order->places.emplace(walked_[i], static_cast<int>(i));
    order_ = std::move(order);
  }

  uint64_t hierarchy_ = 0, activation_ = 0;
  std::vector<std::pair<const Canvas*, int>> roots_;
  std::vector<const GameObject*> walked_;
  std::shared_ptr<const UiLayout::Order> order_;
};

}  // namespace

Canvas::Canvas() {
  // Registers with the world that is current during construction.
  UiIndex::Current().canvases.emplace_back(this);
}

FocusScope::FocusScope() {
  UiIndex::Current().scopes.emplace_back(this);
}

UiLayout::UiLayout(const World& world, Vec2 screen) : screen_(screen) {
  static const auto kNone = std::make_shared<const Order>();
  // Looks in the world passed in, not the current one. A world where no canvas or scope was ever
  // made has no index, so its order is empty and PlaceOf returns -1.
  auto* index = world.Service<UiIndex>();
  order_ = index ? index->DrawOrder() : kNone;
}

UiLayout::UiLayout(const World& world)
    : UiLayout(world, Vec2{static_cast<float>(Device::screenWidth()),
                           static_cast<float>(Device::screenHeight())}) {}

int UiLayout::PlaceOf(const GameObject& obj) const {
  auto it = order_->places.find(&obj);
  return it == order_->places.end() ? -1 : it->second;
}

UiRect UiLayout::RectOf(const GameObject& obj) const {
  return Resolve(obj).rect;
}

float UiLayout::ScaleOf(const GameObject& obj) const {
  return Resolve(obj).scale;
}

const UiLayout::Placed& UiLayout::Resolve(const GameObject& obj) const {
  if (auto it = placed_.find(&obj); it != placed_.end()) return it->second;
  Placed p;
  p.rect = {0, 0, screen_.x, screen_.y};
  const Transform* parentT = obj.transform().parent();
  // A canvas or parentless object fills the screen, and its RectTransform is not consulted. A
  // nested canvas starts afresh too: without a scaler its scale is 1, not its parent's.
  if (auto* canvas = obj.GetComponent<Canvas>(); canvas || !parentT) {
    auto* scaler = obj.GetComponent<CanvasScaler>();
    p.scale = scaler ? scaler->ScaleFactor(screen_) : 1.0f;
    return placed_[&obj] = p;
  }
  const GameObject& parent = parentT->gameObject();
  // The recursion ends at a canvas or at an object without a parent.
  const Placed parentPlaced = Resolve(parent);
  auto* rt = obj.GetComponent<RectTransform>();
  // An enabled group decides the child's place, so the child's anchors, pivot and offset are
  // ignored. A child without a RectTransform falls through and takes the parent's rectangle.
  if (auto* group = parent.GetComponent<LayoutGroup>(); group && group->enabled() && rt)
    return placed_[&obj] = PlaceInGroup(*group, parentPlaced, obj);
  p = parentPlaced;
  if (rt && rt->atScreenPoint) {
    // The object's position is read as screen pixels and becomes the rectangle's centre; only the
    // size is scaled.
    const Vec3 at = obj.transform().position();
    const Vec2 size = rt->sizeDelta * parentPlaced.scale;
    p.rect = {at.x - size.x / 2, at.y - size.y / 2, size.x, size.y};
  } else if (rt) {
    const UiRect& pr = parentPlaced.rect;
    const float s = parentPlaced.scale;
    const Vec2 psize{pr.w, pr.h};
    // Anchors span a share of the parent and sizeDelta adds scaled units. With a parent 800 wide
    // at x 0, scale 2, anchors and pivot 0.5, sizeDelta 100 and offset 10, the width is 200, the
    // pivot lands at 420 and the left edge at 320.
    const Vec2 size = (rt->anchorMax - rt->anchorMin) * psize + rt->sizeDelta * s;
    const Vec2 ref = rt->anchorMin + (rt->anchorMax - rt->anchorMin) * rt->pivot;
    const Vec2 at = Vec2{pr.x, pr.y} + ref * psize + rt->anchoredPosition * s;
    p.rect = {at.x - rt->pivot.x * size.x, at.y - rt->pivot.y * size.y, std::max(size.x, 0.0f),
              std::max(size.y, 0.0f)};
  }
  return placed_[&obj] = p;
}

UiLayout::Placed UiLayout::PlaceInGroup(const LayoutGroup& group, const Placed& parent,
                                        const GameObject& child) const {
  const float s = parent.scale;
  std::vector<const GameObject*> items;
  for (auto* t : group.transform().children()) {
    auto& c = t->gameObject();
    // Hidden children take no room, so the others close up.
    if (c.IsAlive() && c.activeSelf() && c.GetComponent<RectTransform>()) items.push_back(&c);
  }
  const float pad = group.padding * s;
  const UiRect area{parent.rect.x + pad, parent.rect.y + pad,
                    std::max(parent.rect.w - 2 * pad, 0.f), std::max(parent.rect.h - 2 * pad, 0.f)};
  const size_t n = items.size();
  std::vector<UiRect> rects(n);
  float gap = group.spacing * s;
  auto sizeOf = [&](const GameObject* c) {
    return c->GetComponent<RectTransform>()->sizeDelta * s;
  };

  if (group.kind == LayoutGroup::Kind::Grid) {
    Vec2 cell = group.cellSize * s;
    // Columns share one gap fewer than their number, hence the gap added to the width: 320 with
    // cells of 100 and gaps of 10 gives 330 / 110 = 3.
    int cols = group.columns > 0
                   ? group.columns
                   : std::max(1, static_cast<int>(std::floor((area.w + gap) / (cell.x + gap))));
    // No more columns than items, so two items in a five-column grid are centred as a block of
    // two. The lower bound of 1 keeps the divisions below valid for an empty group.
    cols = std::max(1, std::min(cols, static_cast<int>(std::max<size_t>(n, 1))));
    // Rounds up: 7 items in 3 columns take (7 + 2) / 3 = 3 rows.
    const int rows =
        static_cast<int>((n + static_cast<size_t>(cols) - 1) / static_cast<size_t>(cols));
    float blockW = static_cast<float>(cols) * cell.x + static_cast<float>(cols - 1) * gap;
    float blockH =
        static_cast<float>(rows) * cell.y + static_cast<float>(std::max(rows - 1, 0)) * gap;
    // One factor serves both directions, so cells keep their proportions: a 600 x 200 block in a
    // 300 x 200 area is halved both ways.
    float k = 1;
    if (blockW > area.w && blockW > 0) k = std::min(k, area.w / blockW);
    if (blockH > area.h && blockH > 0) k = std::min(k, area.h / blockH);
    cell *= k;
    gap *= k;
    blockW *= k;
    blockH *= k;
    const float left = area.x + (area.w - blockW) / 2, top = area.top() - (area.h - blockH) / 2;
    for (size_t i = 0; i < n; ++i) {
      const float col = static_cast<float>(i % static_cast<size_t>(cols));
      const float row = static_cast<float>(i / static_cast<size_t>(cols));
      // Rows fill downwards while y points up and a rectangle starts at its bottom edge, hence row
      // + 1 cell heights but only row gaps below the top.
      rects[i] = {left + col * (cell.x + gap), top - (row + 1) * cell.y - row * gap, cell.x,
                  cell.y};
    }
  } else {
    const bool column = group.kind == LayoutGroup::Kind::Vertical;
    const float avail = column ? area.h : area.w, cross = column ? area.w : area.h;
    float total = n > 1 ? gap * static_cast<float>(n - 1) : 0;
    for (auto* c : items) total += column ? sizeOf(c).y : sizeOf(c).x;
    // Items and gaps shrink together along the main axis: three items of 80 with gaps of 5 total
    // 250, so in 200 the factor is 0.8 and they become 64 and 4.
    const float k = total > avail && total > 0 ? avail / total : 1;
    gap *= k;
    float along = (avail - total * k) / 2;  // the block is centred
    for (size_t i = 0; i < n; ++i) {
      Vec2 size = sizeOf(items[i]);
      float main = (column ? size.y : size.x) * k;
      // The cross size is not shrunk by k; it is stretched to the area or capped at it.
      float side = group.expandCross ? cross : std::min(column ? size.x : size.y, cross);
      if (column)
        rects[i] = {area.x + (area.w - side) / 2, area.top() - along - main, side, main};
      else
        rects[i] = {area.x + along, area.y + (area.h - side) / 2, main, side};
      along += main + gap;
    }
  }
  Placed out;
  for (size_t i = 0; i < n; ++i) {
    Placed p{rects[i], s};
    // Stores all siblings in one pass, so resolving the next one finds its place already known. A
    // child that takes no part, such as an inactive one, gets the default Placed.
    placed_[items[i]] = p;
    if (items[i] == &child) out = p;
  }
  return out;
}

UiLayout::Hit UiLayout::Raycast(Vec2 point) const {
  // Runs from the last drawn to the first, so the topmost object under the point wins.
  for (auto it = order_->objects.rbegin(); it != order_->objects.rend(); ++it) {
    const GameObject& obj = **it;
    bool catches = false;
    for (auto* g : obj.GetComponents<Graphic>()) catches |= g->raycastTarget && g->visible();
    // An enabled control catches the point even when interactable is off, so a greyed-out button
    // still covers what lies beneath it.
    for (auto* s : obj.GetComponents<Selectable>()) catches |= s->enabled();
    if (!catches || !RectOf(obj).Contains(point)) continue;
    // The control is looked up through the parents, so a press on a caption reaches the button
    // holding it. It may be null, as for a plain backdrop that only blocks.
    return {&obj, obj.GetComponentInParent<Selectable>()};
  }
  return {};
}

// ---- Focus

namespace {

Ref<EventSystem>& CurrentEventSystem() {
  static Ref<EventSystem> current;
  return current;
}

void BindNavigation() {
  auto& in = InputSystem::Get();
  // One name stands for the whole set, so the bindings are added once although this is called at
  // every update.
  if (in.HasButton("UiUp")) return;
  in.BindButton("UiUp", {KeyCode::UpArrow});
  in.BindButton("UiDown", {KeyCode::DownArrow});
  in.BindButton("UiLeft", {KeyCode::LeftArrow});
  in.BindButton("UiRight", {KeyCode::RightArrow});
  in.BindPadButton("UiUp", {GamepadButton::DpadUp});
  in.BindPadButton("UiDown", {GamepadButton::DpadDown});
  in.BindPadButton("UiLeft", {GamepadButton::DpadLeft});
  in.BindPadButton("UiRight", {GamepadButton::DpadRight});
  in.BindPadButton("Submit", {GamepadButton::South});
}

bool Within(const GameObject& obj, const GameObject& root) {
  for (const Transform* t = &obj.transform(); t; t = t->parent())
    if (t == &root.transform()) return true;
  return false;
}

}  // namespace

EventSystem* EventSystem::current() {
  return CurrentEventSystem().get();
}

void EventSystem::OnCreate() {
  // The first one made stays current. Once it is gone the reference reads as null and the next one
  // created takes over.
  if (!CurrentEventSystem()) CurrentEventSystem() = Ref<EventSystem>(this);
}

void EventSystem::SetFocus(Selectable* control) {
  focused_ = Ref<Selectable>(control);
}

std::vector<Selectable*> EventSystem::ControlsOf(const FocusScope& scope, const UiLayout& layout) {
  // Scopes shown inside this one own their controls.
  std::vector<const GameObject*> inner;
  for (auto* s : scope.gameObject().GetComponentsInChildren<FocusScope>())
    if (s != &scope && s->enabled()) inner.push_back(&s->gameObject());
  std::vector<Selectable*> out;
  for (auto* c : scope.gameObject().GetComponentsInChildren<Selectable>()) {
    // Controls outside the drawing order are skipped, as the player cannot see them.
    if (!c->IsInteractable() || layout.PlaceOf(c->gameObject()) < 0) continue;
    bool owned = std::any_of(inner.begin(), inner.end(),
                             [&](const GameObject* o) { return Within(c->gameObject(), *o); });
    if (!owned) out.push_back(c);
  }
  // Drawing order becomes the Tab order, and its first control gets the focus when a scope comes
  // up.
  std::stable_sort(out.begin(), out.end(), [&](Selectable* a, Selectable* b) {
    return layout.PlaceOf(a->gameObject()) < layout.PlaceOf(b->gameObject());
  });
  return out;
}

void EventSystem::Move(const UiLayout& layout, Vec2 dir, const std::vector<Selectable*>& controls) {
  auto* from = focused_.get();
  if (!from) return;
  const Vec2 c = layout.RectOf(from->gameObject()).center();
  Selectable* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (auto* s : controls) {
    if (s == from) continue;
    const Vec2 d = layout.RectOf(s->gameObject()).center() - c;
    const float along = d.x * dir.x + d.y * dir.y;
    // Requires more than a pixel of progress in the wanted direction, which rules out controls
    // level with the focused one or behind it.
    if (along <= 1) continue;
    const float across = std::abs(d.x * dir.y - d.y * dir.x);
    // Sideways distance costs double. Moving right, a control 100 away and level scores 100 and
    // beats one 60 away but 30 off the line, at 60 + 2 * 30 = 120.
    const float score = along + 2 * across;
    if (score < bestScore) bestScore = score, best = s;
  }
  if (best) focused_ = Ref<Selectable>(best);
}

void EventSystem::OnUpdate() {
  // Of several event systems only the current one reads keys; otherwise one press would act more
  // than once.
  if (current() != this) return;
  BindNavigation();
  const UiLayout layout(World::Get());
  FocusScope* top = nullptr;
  // A scope that is not drawn has place -1 and so can never exceed the starting value.
  int topPlace = -1;
  if (auto* index = World::Get().Service<UiIndex>())
    for (auto& ref : index->scopes)
      if (auto* s = ref.get(); s && s->enabled() && layout.PlaceOf(s->gameObject()) > topPlace)
        top = s, topPlace = layout.PlaceOf(s->gameObject());
  if (!top) {
    scope_.Reset();
    focused_.Reset();
    return;
  }
  // Without arrows the list is empty and nothing gets focus, so such a scope answers only to going
  // back.
  const auto controls = top->arrows ? ControlsOf(*top, layout) : std::vector<Selectable*>{};
  Selectable* first = controls.empty() ? nullptr : controls.front();
  if (scope_.get() != top) {
    scope_ = Ref<FocusScope>(top);
    focused_ = Ref<Selectable>(first);
    // A scope that has just come up reads no key this frame: the key that opened it is done.
    return;
  }
  // The focused control went away or became unusable.
  if (std::find(controls.begin(), controls.end(), focused_.get()) == controls.end())
    focused_ = Ref<Selectable>(first);

  // The pad's east button is back on screens the keys move through; on the driving HUD it is
  // the car's (NOS), so there only Escape goes back.
  const bool padBack = top->arrows && Input::gamepad().down.count(GamepadButton::East) > 0;
  if (Input::GetButtonDown("Cancel") || padBack) {
    if (auto* back = top->back.get(); back && back->IsInteractable()) back->Click();
    // The key is used up even if the scope has no usable back button. Returning also avoids
    // working on with controls that the click may have changed.
    return;
  }
  auto* focus = focused_.get();
  if (!focus) return;
  if (Input::GetButtonDown("Submit")) {
    // A focused slider is neither of these, so Submit does nothing to it.
    if (auto* b = dynamic_cast<Button*>(focus)) b->Click();
    if (auto* t = dynamic_cast<Toggle*>(focus)) t->Click();
    return;
  }
  if (Input::GetKeyDown(KeyCode::Tab)) {
    auto it = std::find(controls.begin(), controls.end(), focus);
    long i = it - controls.begin(), n = static_cast<long>(controls.size());
    const bool back = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
    // Adding n before the second remainder keeps the index from going negative: with 4 controls,
    // stepping back from 0 gives (-1 + 4) % 4 = 3. The list is not empty here, because a focus
    // exists.
    focused_ = Ref<Selectable>(controls[static_cast<size_t>(((back ? i - 1 : i + 1) % n + n) % n)]);
    return;
  }
  const bool left = Input::GetButtonDown("UiLeft"), right = Input::GetButtonDown("UiRight");
  if (auto* slider = dynamic_cast<Slider*>(focus); slider && (left || right)) {
    // A tenth of the range per press. On a reversed range the step is negative, so right still
    // moves towards maxValue.
    const float step = (slider->maxValue - slider->minValue) / 10;
    slider->SetValue(slider->value() + (right ? step : -step));
    // Left and right are spent on the slider; up and down still leave it.
    return;
  }
  // Presses in two directions in one frame are both applied, the second starting from the control
  // the first reached.
  if (Input::GetButtonDown("UiUp")) Move(layout, {0, 1}, controls);
  if (Input::GetButtonDown("UiDown")) Move(layout, {0, -1}, controls);
  if (left) Move(layout, {-1, 0}, controls);
  if (right) Move(layout, {1, 0}, controls);
}

}  // namespace engine
