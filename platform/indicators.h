#pragma once
// Off-screen indicator kit: marks on a HUD canvas at the screen edge pointing at tracked objects
// that the camera does not see. The canvas is made when the kit starts and handed to whoever
// asked for it (the game records it in its HUD).
#include <functional>
#include <vector>

#include "platform/scene_object.h"
#include "platform/ui.h"

namespace engine {

class Camera;

// On an object that should be pointed at while off screen (enemy cars).
class IndicatorTarget : public Component {
 public:
  Color color{1, 0, 0, 1};
  void OnEnable() override;
  void OnDisable() override;
};

class OffScreenIndicator : public Component {
 public:
  Ref<Camera> camera;
  float edgeMargin = 30.0f;  // pixels between a mark and the screen edge
  // Called once with the canvas when it is made.
  static void SetCanvasCreated(std::function<void(GameObject&)> handler);

  void OnStart() override;
  void OnUpdate() override;
  GameObject* canvas() const { return canvas_.get(); }
  // Marks shown this frame (one per off-screen target).
  int shownCount() const { return shown_; }

 private:
  Ref<GameObject> canvas_;
  std::vector<Ref<Image>> marks_;
  int shown_ = 0;
};

}  // namespace engine
