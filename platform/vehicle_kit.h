#pragma once
// Vehicle physics and camera kit: an arcade car on a rigid body driven by its throttle and steer
// inputs (set by the player's input or by an AI driver), an AI driver that chases and shoots at
// objects of a target tag, a camera that projects world points to screen pixels, and the
// follow camera whose third-person update runs a step the game installs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics.h"
#include "platform/scene_object.h"
#include "platform/weapon_kit.h"

namespace engine {

class VehicleDrive;

// Needs a Rigidbody on its object. A raycast-wheel car: it stands on its WheelColliders (four are
// made under its box collider when it has none) on sprung suspension under gravity, all four
// wheels drive, the front pair steers, and the tyres grip up to `grip` before they slide. Knocks
// from contacts push it and spin it like any body.
class ArcadeCar : public Component {
 public:
  float maxSpeed = 30.0f;           // units per second
  float acceleration = 20.0f;       // drive force per unit of mass, units per second per second
  float turnRate = 90.0f;           // degrees per second the steering aims for at full steer
  float nosMultiplier = 1.5f;       // top speed and drive force while NOS is held
  float brakeDeceleration = 25.0f;  // units per second per second, pressing against the motion
  float maxSteerAngle = 35.0f;      // the front wheels' lock, degrees
  float grip = 3.0f;  // tyre friction: the share of the load a wheel can push with before sliding
  float suspensionStiffness = 25.0f;  // spring force per unit of mass and of compression
  // Inputs, each -1..1 (nos: held or not).
  float throttle = 0;
  float steer = 0;
  bool nos = false;

  ArcadeCar();
  ~ArcadeCar() override;
  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  float speed() const;
  // Along the car's heading: negative while it backs up.
  float forwardSpeed() const;

 private:
  void MakeWheels();
  Ref<Rigidbody> body_;
  std::unique_ptr<VehicleDrive> drive_;
};

// Chases the nearest object tagged targetTag within detectionRange, and fires its weapons when
// the target is within fireRange and roughly ahead. Beyond the range it holds still. It drives
// along the navigation mesh's path to the target (round walls and buildings), planned again
// every replanInterval; straight at the target where there is no mesh or no path.
class AIDriver : public Component {
 public:
  std::string targetTag = KitTargets::Defaults().drivers;
  float detectionRange = 150.0f;
  float fireRange = 60.0f;
  float stopDistance = 12.0f;  // circles the target rather than ramming it
  float fireCone = 20.0f;      // degrees either side of the heading
  // How often a lost or missing target is looked for again, in game seconds.
  float retargetInterval = 1.0f;
  float replanInterval = 0.5f;

  void OnStart() override;
  void OnFixedUpdate() override;
  GameObject* target() const { return target_.get(); }

 private:
  void FindTarget();
  // The point to drive at now: the next corner of the path to `goal`.
  Vec3 Waypoint(Vec3 here, Vec3 goal, double now);
  Ref<ArcadeCar> car_;
  Ref<WeaponController> weapons_;
  Ref<GameObject> target_;
  double nextSearchAt_ = 0;
  double nextPlanAt_ = 0;
  std::vector<Vec3> path_;
  size_t corner_ = 0;
  unsigned int navPolygon_ = 0;  // where the last path set out from, to start the next one
  double stuckSince_ = -1;       // when it began pressing on without moving
  double reverseUntil_ = 0;
};

// A pinhole camera looking down its object's forward axis. The window draws each enabled camera
// with exactly these matrices, so a point projected here lands on the pixel the player sees.
class Camera : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  // The screen the camera draws on; the window host keeps them at the window's size.
  int pixelWidth = 1280;
  int pixelHeight = 720;
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  // The part of the screen it draws in, as fractions: x, y from the bottom-left, width, height.
  Vec4 viewport{0.0f, 0.0f, 1.0f, 1.0f};
  // Cameras are drawn from the lowest depth up; a higher one draws over a lower one.
  float depth = 0.0f;

  // The viewport in pixels: x, y from the bottom-left, width, height (at least one pixel each).
  Vec4 pixelRect() const;
  float aspect() const;
  // World to eye space (right-handed, looking down -z, as OpenGL expects).
  Mat4 ViewMatrix() const;
  // Eye space to clip space, depth from -1 at nearClip to 1 at farClip.
  Mat4 ProjectionMatrix() const;
  // Pixels across from the left, pixels up from the bottom, depth in world units in front of
  // the camera (negative: behind it).
  Vec3 WorldToScreenPoint(Vec3 world) const;
  // True when a sphere reaches into the view between the near and far planes.
  bool SeesSphere(Vec3 centre, float radius) const;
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
  // How fast the rig catches up with its place behind the car, per second (0: at once).
  float followDamping = 6.0f;
  // How fast the rig swings round behind the car's heading, per second (0: at once).
  float turnDamping = 4.0f;
  // Runs on every third-person update. The game installs its NOS blur here.
  static void SetThirdPersonStep(std::function<void()> step);

  void OnCreate() override;  // makes the camera child when there is none
  void OnUpdate() override;
  Camera* camera() const { return GetComponentInChildren<Camera>(true); }
  long thirdPersonUpdates() const { return updates_; }

 private:
  long updates_ = 0;
  bool placed_ = false;  // snaps to the car the first time it has one
  Vec3 heading_{0, 0, 1};
};

}  // namespace engine
