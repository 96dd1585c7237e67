#pragma once
// Loads a scene by name behind a loading screen: the screen (a canvas with a progress bar that
// survives the load) shows at once, the scene loads in the background, and the screen goes away
// once the new scene has been built. Works at any time scale.
#include <memory>
#include <string>
#include <string_view>

#include "platform/scene_object.h"

namespace engine {

struct AsyncOperation;
class Image;

class LoadingScreen : public Component {
 public:
  // A second request while one is loading replaces the target and keeps the same screen.
  static void LoadScene(std::string_view name);
  // The screen on display, or null.
  static LoadingScreen* Current();
  static bool IsLoading() { return Current() != nullptr; }
  // Scene names requested through the loader in this world, oldest first.
  static const std::vector<std::string>& Requests();

  const std::string& target() const { return target_; }
  float progress() const;

  void OnUpdate() override;

 private:
  std::shared_ptr<AsyncOperation> op_;
  std::string target_;
  Ref<Image> bar_;
};

}  // namespace engine
