#pragma once
// Vehicle physics and camera kit: an arcade car on a rigid body driven by its throttle and steer
// inputs (set by the player's input or by an AI driver), an AI driver that chases and shoots at
// objects of a target tag, a camera that projects world points to screen pixels, and the
// follow camera whose third-person update runs a step the game installs.
#include <functional>
#include <string>

#include "platform/physics.h"
#include "platform/scene_object.h"
#include "platform/weapon_kit.h"

namespace engine {

// Needs a Rigidbody on its object. Drives on the ground plane: the body's height is held.
class ArcadeCar : public Component {
 public:
  float maxSpeed = 30.0f;      // units per second
  float acceleration = 20.0f;  // units per second per second
  float turnRate = 90.0f;      // degrees per second at full steer
  float nosMultiplier = 1.5f;  // top speed while NOS is held
  // Inputs, each -1..1 (nos: held or not).
  float throttle = 0;
  float steer = 0;
  bool nos = false;

  void OnStart() override;
  void OnFixedUpdate() override;
  float speed() const;

 private:
  Ref<Rigidbody> body_;
};

// Chases the nearest object tagged targetTag within detectionRange, and fires its weapons when
// the target is within fireRange and roughly ahead. Beyond the range it holds still.
class AIDriver : public Component {
 public:
  std::string targetTag = KitTargets::Defaults().drivers;
  float detectionRange = 150.0f;
  float fireRange = 60.0f;
  float stopDistance = 12.0f;  // circles the target rather than ramming it
  float fireCone = 20.0f;      // degrees either side of the heading
  // How often a lost or missing target is looked for again, in game seconds.
  float retargetInterval = 1.0f;

  void OnStart() override;
  void OnFixedUpdate() override;
  GameObject* target() const { return target_.get(); }

 private:
  void FindTarget();
  Ref<ArcadeCar> car_;
  Ref<WeaponController> weapons_;
  Ref<GameObject> target_;
  double nextSearchAt_ = 0;
};

// A pinhole camera looking down its object's forward axis.
class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  int pixelWidth = 1280;
  int pixelHeight = 720;
  float nearClip = 0.3f;

  // Pixels across from the left, pixels up from the bottom, depth in world units in front of
  // the camera (negative: behind it).
  Vec3 WorldToScreenPoint(Vec3 world) const;
};

// Follows a target from behind and above. Its camera is on a child object.
class VehicleCamera : public Component {
 public:
  enum class Mode { ThirdPerson, Fixed };
  Ref<GameObject> playerCar;
  // When playerCar is unset (the car is created with the level), the first object with this tag.
  std::string targetTag;
  Mode cameraMode = Mode::ThirdPerson;
  float distance = 10.0f;
  float height = 4.0f;
  // Runs on every third-person update. The game installs its NOS blur here.
  static void SetThirdPersonStep(std::function<void()> step);

  void OnCreate() override;  // makes the camera child when there is none
  void OnUpdate() override;
  Camera* camera() const { return GetComponentInChildren<Camera>(true); }
  long thirdPersonUpdates() const { return updates_; }

 private:
  long updates_ = 0;
};

}  // namespace engine
