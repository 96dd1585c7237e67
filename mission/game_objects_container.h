#pragma once
// The gameplay scene's registry of shared objects and live enemy cars.
#include <memory>
#include <vector>

#include "mission/prefabs_container.h"
#include "mission/ui_record.h"
#include "platform/engine.h"

namespace engine {
class AudioSource;
class CameraBlur;
class VehicleCamera;
}  // namespace engine

namespace game {

class LevelController;
class GameController;
class SoundMangerGP;

class GameObjectsContainer : public engine::Component {
 public:
  // The registered registry; when none is live, the first one in the scene is registered.
  static GameObjectsContainer* Instance();

  void OnCreate() override;
  // Looks up the scene's combat controller.
  void OnStart() override;

  engine::Ref<engine::GameObject> environment;
  engine::Ref<LevelController> levelController;
  engine::Ref<GameController> gameController;
  engine::Ref<engine::GameObject> player;
  std::shared_ptr<PrefabsContainer> prefabsContainer;
  // Made empty with the registry; the scene fills its fields.
  UI ui;
  std::vector<engine::Ref<engine::GameObject>> enemiesCarContainer;
  engine::Ref<engine::AudioSource> pickUpAudioSource;
  engine::Ref<engine::GameObject> particleRewardOnHealthPickUp;
  engine::Ref<engine::GameObject> particleRewardOnMoneyPackPickUp;
  engine::Ref<engine::GameObject> particleRewardOnMoneyBriefcasePickUp;
  engine::Ref<engine::GameObject> particleMoneyOnKill;
  engine::Ref<engine::GameObject> particleMoneyUpwords;
  engine::Ref<engine::GameObject> lastMoneyBriefCaseCollided;
  engine::Ref<engine::CameraBlur> cameraBlur;
  engine::Ref<engine::VehicleCamera> mainCameraRccScript;
  engine::Ref<SoundMangerGP> soundManagerGp;

 private:
  static inline engine::Ref<GameObjectsContainer> _instance;
};

}  // namespace game
