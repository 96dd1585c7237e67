/*
 * Puts a mark near the screen edge for each enabled target that the camera does not see. Targets
 * add and remove themselves in a list kept as a service of the world, and OffScreenIndicator walks
 * that list on every update. Marks are reused: the first shown_ entries of marks_ are in use, and
 * the rest are switched off. A canvas handler has to be set before OnStart, the one place that
 * calls it.
 */
#include "platform/indicators.h"

#include <algorithm>
#include <cmath>

#include "platform/ui_layout.h"
#include "platform/vehicle_kit.h"
#include "platform/world.h"

namespace engine {

namespace {

struct IndicatorState {
  std::vector<IndicatorTarget*> targets;  // enabled ones, in enabling order
  std::function<void(GameObject&)> canvasCreated;
};
IndicatorState& State() {
  auto& w = World::Get();
  if (auto* s = w.Service<IndicatorState>()) return *s;
  w.SetService<IndicatorState>(std::make_shared<IndicatorState>());
  return *w.Service<IndicatorState>();
}

}  // namespace

void IndicatorTarget::OnEnable() {
  State().targets.push_back(this);
}

void IndicatorTarget::OnDisable() {
  // The list holds raw pointers, so a target has to leave it here before it is destroyed.
  std::erase(State().targets, this);
}

void OffScreenIndicator::SetCanvasCreated(std::function<void(GameObject&)> handler) {
  State().canvasCreated = std::move(handler);
}

void OffScreenIndicator::OnStart() {
  if (!camera) camera = GetComponentInChildren<Camera>(true);
  auto* root = GameObject::Create("IndicationCanvas");
  root->AddComponent<Canvas>()->sortingOrder = 10;
  canvas_ = root;
  // Called through a copy, so a handler that sets another one does not destroy itself while it
  // runs.
  if (auto handler = State().canvasCreated) handler(*root);
}

void OffScreenIndicator::OnUpdate() {
  // Reset before the early return, so shownCount reads 0 when there is no camera or visible
  // canvas.
  shown_ = 0;
  GameObject* root = canvas_.get();
  Camera* cam = camera.get();
  if (!root || !cam || !root->activeInHierarchy()) return;
  const float w = static_cast<float>(cam->pixelWidth), h = static_cast<float>(cam->pixelHeight);
  for (IndicatorTarget* t : State().targets) {
    Vec3 s = cam->WorldToScreenPoint(t->transform().position());
    bool onScreen = s.z > 0 && s.x >= 0 && s.x <= w && s.y >= 0 && s.y <= h;
    if (onScreen) continue;
    // Behind the camera the projection mirrors; flip it so the mark points the right way.
    Vec2 d{s.x - w / 2, s.y - h / 2};
    if (s.z <= 0) d = -d;
    // A target behind the camera can project onto the very centre and give no direction, so a
    // fixed one is used.
    if (glm::length(d) < 1e-3f) d = {0, -1};
    // The smaller scale stops at whichever edge is met first. On an 800 x 600 screen with margin
    // 30, d = (740, 0) gives min(370 / 740, 270 / 0.001) = 0.5, which puts the mark at (770, 300).
    float scale = std::min((w / 2 - edgeMargin) / std::max(std::fabs(d.x), 1e-3f),
                           (h / 2 - edgeMargin) / std::max(std::fabs(d.y), 1e-3f));
    Vec2 at = Vec2{w / 2, h / 2} + d * scale;
    // A small mark centred where it points from, which presses go through.
    auto make = [root] {
      auto* obj = GameObject::Create("Indicator", &root->transform());
      auto* rt = obj->AddComponent<RectTransform>();
      rt->atScreenPoint = true;
      rt->sizeDelta = {22, 22};
      auto* image = obj->AddComponent<Image>();
      image->raycastTarget = false;
      return image;
    };
    if (shown_ >= static_cast<int>(marks_.size())) marks_.push_back(make());
    Image* mark = marks_[shown_].get();
    if (!mark) {  // removed by someone else: make it again
      mark = make();
      marks_[shown_] = mark;
    }
    mark->gameObject().SetActive(true);
    mark->color = t->color;
    mark->transform().SetPosition({at.x, at.y, 0});
    ++shown_;
  }
  for (size_t i = shown_; i < marks_.size(); ++i)
    if (Image* m = marks_[i].get()) m->gameObject().SetActive(false);
}

}  // namespace engine
