/*
 * Shows a progress screen while a scene loads. LoadScene records the request, reuses the live
 * screen or builds one, and starts the asynchronous load whose handle the screen keeps. OnUpdate
 * then copies the load's progress into the bar and removes the screen when the load is done. The
 * screen and the request history are shared through one state object kept as a service of the
 * current world.
 */
#include "platform/loading_screen.h"

#include "platform/ui.h"
#include "platform/ui_layout.h"
#include "platform/world.h"

namespace engine {

namespace {
struct LoaderState {
  Ref<LoadingScreen> screen;
  std::vector<std::string> requests;
};
LoaderState& State() {
  auto& w = World::Get();
  if (auto* s = w.Service<LoaderState>()) return *s;
  w.SetService<LoaderState>(std::make_shared<LoaderState>());
  return *w.Service<LoaderState>();
}
}  // namespace

void LoadingScreen::LoadScene(std::string_view name) {
  auto& state = State();
  state.requests.emplace_back(name);
  // The handle reads as null once its screen is destroyed, so the next request builds a new one.
  LoadingScreen* screen = state.screen.get();
  if (!screen) {
    auto* root = GameObject::Create("LoadingScreen");
    DontDestroyOnLoad(root);
    root->AddComponent<Canvas>()->sortingOrder = 1000;
    root->AddComponent<CanvasScaler>();
    // An opaque screen over everything, its words in the middle and the bar under them.
    auto* backdrop = root->AddComponent<Image>();
    backdrop->color = {0.05f, 0.06f, 0.1f, 1};
    auto* captionObj = GameObject::Create("Caption", &root->transform());
    captionObj->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {600, 60}, {0, 40});
    auto* caption = captionObj->AddComponent<Text>();
    caption->text = "Loading...";
    caption->fontSize = 44;
    caption->raycastTarget = false;
    auto* barObj = GameObject::Create("Progress", &root->transform());
    barObj->AddComponent<RectTransform>()->Place({0.5f, 0.5f}, {600, 24}, {0, -30});
    auto* bar = barObj->AddComponent<Image>();
    bar->type = Image::Type::Filled;
    bar->color = {0.15f, 0.45f, 0.86f, 1};
    bar->raycastTarget = false;
    bar->SetFillAmount(0);
    screen = root->AddComponent<LoadingScreen>();
    screen->bar_ = bar;
    state.screen = screen;
  }
  screen->target_ = std::string(name);
  // Replacing op_ makes the bar and the screen's end follow the newest load; the earlier one is no
  // longer watched.
  screen->op_ = World::Get().LoadSceneAsync(name);
}

LoadingScreen* LoadingScreen::Current() {
  return State().screen.get();
}

const std::vector<std::string>& LoadingScreen::Requests() {
  return State().requests;
}

float LoadingScreen::progress() const {
  return op_ ? op_->progress : 0.0f;
}

void LoadingScreen::OnUpdate() {
  if (bar_) bar_->SetFillAmount(progress());
  if (!op_ || op_->isDone) {
    // Destroy may take effect later, so the handle is cleared first and IsLoading() turns false at
    // once.
    State().screen.Reset();
    Destroy(&gameObject());
  }
}

}  // namespace engine
