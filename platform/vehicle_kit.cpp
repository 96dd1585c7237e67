#include "platform/vehicle_kit.h"

#include <algorithm>
#include <cmath>

#include "platform/world.h"

namespace engine {

namespace {

Vec3 Flat(Vec3 v) {
  v.y = 0;
  float len = glm::length(v);
  return len > 1e-6f ? v / len : Vec3(0.0f);
}

struct ThirdPersonStep {
  std::function<void()> step;
};

}  // namespace

// ---- Car

void ArcadeCar::OnStart() {
  body_ = GetComponent<Rigidbody>();
  height_ = transform().position().y;
}

float ArcadeCar::speed() const {
  auto* body = body_.get();
  return body ? glm::length(body->velocity()) : 0.0f;
}

void ArcadeCar::OnFixedUpdate() {
  auto* body = body_.get();
  if (!body) return;
  const float dt = World::Get().fixedDeltaTime;
  Transform& t = transform();
  Vec3 fwd = Flat(t.forward());
  if (fwd == Vec3(0.0f)) fwd = {0, 0, 1};

  float top = maxSpeed * (nos ? nosMultiplier : 1.0f);
  float current = glm::dot(body->velocity(), fwd);
  float wanted = std::clamp(throttle, -1.0f, 1.0f) * top;
  float change = acceleration * dt;
  current =
      current < wanted ? std::min(current + change, wanted) : std::max(current - change, wanted);

  // Steering bites with speed, and reverses when backing up.
  float grip = std::clamp(std::fabs(current) / (0.3f * std::max(maxSpeed, 1e-3f)), 0.0f, 1.0f);
  float yaw = std::clamp(steer, -1.0f, 1.0f) * turnRate * dt * grip * (current < 0 ? -1.0f : 1.0f);
  if (yaw != 0) t.Rotate(Vec3{0, 1, 0}, yaw, true);
  Vec3 heading = Flat(t.forward());
  if (heading == Vec3(0.0f)) heading = fwd;
  // Upright at its height on the ground plane: knocks from contacts neither lift, tip nor spin
  // the car, the steering alone turns it.
  t.SetRotation(LookRotation(heading));
  if (Vec3 p = t.position(); p.y != height_) t.SetPosition({p.x, height_, p.z});
  body->SetAngularVelocity(Vec3(0.0f));
  body->SetVelocity(heading * current);  // full grip: no sideways slide, height held
}

// ---- AI driver

void AIDriver::OnStart() {
  car_ = GetComponent<ArcadeCar>();
  weapons_ = GetComponentInChildren<WeaponController>(true);
  FindTarget();
}

void AIDriver::FindTarget() {
  nextSearchAt_ = World::Get().time() + retargetInterval;
  GameObject* best = nullptr;
  float bestDist = detectionRange;
  Vec3 here = transform().position();
  for (GameObject* obj : World::Get().FindWithTag(targetTag)) {
    float d = glm::length(obj->transform().position() - here);
    if (d <= bestDist) {
      bestDist = d;
      best = obj;
    }
  }
  target_ = best;
}

Vec3 AIDriver::Waypoint(Vec3 here, Vec3 goal) {
  double now = World::Get().time();
  if (now >= nextPlanAt_) {
    nextPlanAt_ = now + replanInterval;
    corner_ = 1;
    if (!NavMesh::CalculatePath(here, goal, path_)) path_.clear();
  }
  // Corners reached (within a car's length) are passed; the last one is the goal itself.
  constexpr float kReached = 3.0f;
  while (corner_ + 1 < path_.size()) {
    Vec3 d = path_[corner_] - here;
    d.y = 0;
    if (glm::length(d) > kReached) break;
    ++corner_;
  }
  if (corner_ + 1 >= path_.size()) return goal;  // open ground: straight at the target
  return path_[corner_];
}

void AIDriver::OnFixedUpdate() {
  if (!target_ && World::Get().time() >= nextSearchAt_) FindTarget();
  auto* car = car_.get();
  GameObject* target = target_.get();
  if (!car) return;
  if (!target) {
    car->throttle = car->steer = 0;
    return;
  }
  Vec3 here = transform().position();
  Vec3 to = target->transform().position() - here;
  to.y = 0;
  float dist = glm::length(to);
  if (dist > detectionRange) {
    car->throttle = car->steer = 0;
    return;
  }
  Vec3 fwd = Flat(transform().forward());
  Vec3 toward = Waypoint(here, target->transform().position()) - here;
  toward.y = 0;
  float along = glm::length(toward);
  Vec3 dir = along > 1e-5f ? toward / along : fwd;
  float angle = glm::degrees(std::atan2(glm::cross(fwd, dir).y, glm::dot(fwd, dir)));
  car->steer = std::clamp(angle / 30.0f, -1.0f, 1.0f);
  car->throttle = dist > stopDistance ? 1.0f : 0.3f;

  // Shots go at the target itself, whichever corner the car is heading for.
  Vec3 sight = dist > 1e-5f ? to / dist : fwd;
  float bearing = glm::degrees(std::atan2(glm::cross(fwd, sight).y, glm::dot(fwd, sight)));
  auto* weapons = weapons_.get();
  if (weapons && dist <= fireRange && std::fabs(bearing) <= fireCone)
    if (WeaponLauncher* l = weapons->current()) l->LaunchAt(target->transform().position());
}

// ---- Cameras

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  Vec3 p = glm::inverse(transform().rotation()) * (world - transform().position());
  float f = (pixelHeight * 0.5f) / std::tan(glm::radians(fieldOfView) * 0.5f);
  float depth = p.z;
  float z = std::fabs(depth) < 1e-6f ? 1e-6f : depth;
  return {pixelWidth * 0.5f + p.x * f / z, pixelHeight * 0.5f + p.y * f / z, depth};
}

void VehicleCamera::SetThirdPersonStep(std::function<void()> step) {
  auto& w = World::Get();
  if (!w.Service<ThirdPersonStep>())
    w.SetService<ThirdPersonStep>(std::make_shared<ThirdPersonStep>());
  w.Service<ThirdPersonStep>()->step = std::move(step);
}

void VehicleCamera::OnCreate() {
  if (!GetComponentInChildren<Camera>(true))
    GameObject::Create("Camera", &transform())->AddComponent<Camera>();
}

void VehicleCamera::OnUpdate() {
  if (cameraMode != Mode::ThirdPerson) return;
  if (!playerCar && !targetTag.empty()) playerCar = GameObject::FindWithTag(targetTag);
  if (GameObject* carObj = playerCar.get()) {
    Transform* car = &carObj->transform();
    Vec3 back = Flat(car->forward());
    if (back == Vec3(0.0f)) back = {0, 0, 1};
    Vec3 at = car->position();
    transform().SetPosition(at - back * distance + Vec3(0, height, 0));
    transform().LookAt(at + Vec3(0, 1, 0));
  }
  ++updates_;
  if (auto* s = World::Get().Service<ThirdPersonStep>(); s && s->step) {
    auto step = s->step;
    step();
  }
}

}  // namespace engine
