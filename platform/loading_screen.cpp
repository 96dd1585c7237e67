#include "platform/loading_screen.h"

#include "platform/ui.h"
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
  LoadingScreen* screen = state.screen.get();
  if (!screen) {
    auto* root = GameObject::Create("LoadingScreen");
    DontDestroyOnLoad(root);
    root->AddComponent<Canvas>()->sortingOrder = 1000;
    auto* caption = GameObject::Create("Caption", &root->transform())->AddComponent<Text>();
    caption->text = "Loading...";
    auto* bar = GameObject::Create("Progress", &root->transform())->AddComponent<Image>();
    bar->type = Image::Type::Filled;
    bar->SetFillAmount(0);
    screen = root->AddComponent<LoadingScreen>();
    screen->bar_ = bar;
    state.screen = screen;
  }
  screen->target_ = std::string(name);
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
    State().screen.Reset();
    Destroy(&gameObject());
  }
}

}  // namespace engine
