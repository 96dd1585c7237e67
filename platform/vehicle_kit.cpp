#include "platform/vehicle_kit.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/physics/vehicle_drive.h"
#include "platform/wheels.h"
#include "platform/world.h"

namespace engine {

namespace {

Vec3 Flat(Vec3 v) {
  v.y = 0;
  float len = glm::length(v);
  return len > 1e-6f ? v / len : Vec3(0.0f);
}

// atan2(y, x) in degrees to within 0.0001 of a degree: a polynomial for the arc tangent on
// 0..1, folded out to the other octants. Every driver asks it every step; the library's is
// several times dearer.
float Atan2Degrees(float y, float x) {
  const float ax = std::fabs(x), ay = std::fabs(y);
  const float hi = std::max(ax, ay), lo = std::min(ax, ay);
  if (!(hi > 0)) return 0.0f;
  const float a = lo / hi, s = a * a;
  float r = -0.01172120f;
  for (float c : {0.05265332f, -0.11643287f, 0.19354346f, -0.33262347f, 0.99997726f}) r = r * s + c;
  r *= a * (180.0f / 3.14159265f);
  if (ay > ax) r = 90.0f - r;
  if (x < 0) r = 180.0f - r;
  return std::copysign(r, y);
}

// The signed angle from `fwd` to `dir` in degrees. Behind the car (more than 90 degrees off) the
// driver only needs its side, so the arc tangent is left out there.
float HeadingTo(Vec3 fwd, Vec3 dir) {
  const float y = glm::cross(fwd, dir).y, x = glm::dot(fwd, dir);
  if (x < 0) return std::copysign(180.0f, y);
  return Atan2Degrees(y, x);
}

struct ThirdPersonStep {
  std::function<void()> step;
};

}  // namespace

// ---- Car

ArcadeCar::ArcadeCar() = default;
ArcadeCar::~ArcadeCar() = default;

void ArcadeCar::OnStart() {
  body_ = GetComponent<Rigidbody>();
  auto* body = body_.get();
  if (!body) return;
  body->useGravity = true;  // it stands on its wheels
  if (gameObject().GetComponentsInChildren<WheelCollider>(true).empty()) MakeWheels();
  drive_ = std::make_unique<VehicleDrive>(*this, *body);
  if (isActiveAndEnabled()) drive_->Attach();
}

void ArcadeCar::OnEnable() {
  if (drive_) drive_->Attach();
}

void ArcadeCar::OnDisable() {
  if (drive_) drive_->Detach();
}

void ArcadeCar::OnDestroy() {
  if (drive_) drive_->Detach();
}

void ArcadeCar::MakeWheels() {
  // Under the corners of the body's box, the tyres reaching a little below it.
  auto* box = GetComponent<BoxCollider>();
  const Vec3 size = box ? box->size : Vec3(2, 1.5f, 4);
  const Vec3 c = box ? box->center : Vec3(0.0f);
  constexpr float kRadius = 0.4f, kBelow = 0.3f;
  const float x = size.x * 0.5f - 0.25f, z = size.z * 0.5f - kRadius - 0.2f;
  const float y = c.y - size.y * 0.5f - kBelow + kRadius;
  for (Vec3 at : {Vec3{-x, y, z}, Vec3{x, y, z}, Vec3{-x, y, -z}, Vec3{x, y, -z}}) {
    auto* wheel = GameObject::Create("Wheel", &transform())->AddComponent<WheelCollider>();
    wheel->center = Vec3{at.x, at.y, at.z + c.z};
    wheel->radius = kRadius;
  }
}

float ArcadeCar::speed() const {
  auto* body = body_.get();
  return body ? glm::length(body->velocity()) : 0.0f;
}

float ArcadeCar::forwardSpeed() const {
  auto* body = body_.get();
  return body ? glm::dot(body->velocity(), transform().forward()) : 0.0f;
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

Vec3 AIDriver::Waypoint(Vec3 here, Vec3 goal, double now) {
  if (now >= nextPlanAt_) {
    nextPlanAt_ = now + replanInterval;
    corner_ = 1;
    if (!NavMesh::CalculatePath(here, goal, path_, navPolygon_)) path_.clear();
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
  const double now = World::Get().time();
  if (!target_ && now >= nextSearchAt_) FindTarget();
  auto* car = car_.get();
  GameObject* target = target_.get();
  if (!car) return;
  if (!target) {
    car->throttle = car->steer = 0;
    return;
  }
  const Transform& self = transform();
  Vec3 here = self.position();
  const Vec3 goal = target->transform().position();
  Vec3 to = goal - here;
  to.y = 0;
  float dist = glm::length(to);
  if (dist > detectionRange) {
    car->throttle = car->steer = 0;
    return;
  }
  Vec3 fwd = Flat(self.forward());
  Vec3 toward = Waypoint(here, goal, now) - here;
  toward.y = 0;
  float along = glm::length(toward);
  Vec3 dir = along > 1e-5f ? toward / along : fwd;
  const float angle = HeadingTo(fwd, dir);
  car->steer = std::clamp(angle / 30.0f, -1.0f, 1.0f);
  // Off the heading it slows to turn tighter, rather than orbit a target it cannot come round on.
  const float turning = std::clamp((std::fabs(angle) - 30.0f) / 60.0f, 0.0f, 1.0f);
  car->throttle = dist > stopDistance ? 1.0f - 0.6f * turning : 0.3f;
  if (dist <= stopDistance && std::fabs(angle) > 60.0f) {
    // Too close to come round on the target within the wheels' lock: it would circle it for
    // ever, guns never on it. Drive straight out, and come round for another run.
    car->throttle = 1.0f;
    car->steer = 0.0f;
  }
  // Pressing on without moving (jammed against the target or a wall): back off for a second,
  // steering the other way, then try again.
  if (now < reverseUntil_) {
    car->throttle = -1.0f;
    car->steer = -car->steer;
  } else if (car->throttle > 0 && car->speed() < 0.5f) {
    if (stuckSince_ < 0) stuckSince_ = now;
    if (now - stuckSince_ > 1.5) {
      reverseUntil_ = now + 1.0;
      stuckSince_ = -1;
    }
  } else {
    stuckSince_ = -1;
  }

  // Shots go at the target itself, whichever corner the car is heading for.
  auto* weapons = weapons_.get();
  if (!weapons || dist > fireRange) return;
  Vec3 sight = dist > 1e-5f ? to / dist : fwd;
  float bearing = Atan2Degrees(glm::cross(fwd, sight).y, glm::dot(fwd, sight));
  if (std::fabs(bearing) <= fireCone)
    if (WeaponLauncher* l = weapons->current()) l->LaunchAt(goal);
}

// ---- Cameras

Vec4 Camera::pixelRect() const {
  const float w = static_cast<float>(std::max(pixelWidth, 1));
  const float h = static_cast<float>(std::max(pixelHeight, 1));
  return {viewport.x * w, viewport.y * h, std::max(viewport.z * w, 1.0f),
          std::max(viewport.w * h, 1.0f)};
}

float Camera::aspect() const {
  Vec4 r = pixelRect();
  return r.z / r.w;
}

Mat4 Camera::ViewMatrix() const {
  // Our world is left-handed (z forward); GL's eye space looks down -z, so z flips.
  Mat4 toLocal = glm::mat4_cast(glm::inverse(transform().rotation())) *
                 glm::translate(Mat4(1.0f), -transform().position());
  return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * toLocal;
}

Mat4 Camera::ProjectionMatrix() const {
  float n = std::max(nearClip, 1e-4f);
  float f = std::max(farClip, n * 1.001f);
  float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
  return glm::perspective(glm::radians(fov), aspect(), n, f);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  Vec4 eye = ViewMatrix() * Vec4(world, 1.0f);
  Vec4 clip = ProjectionMatrix() * eye;
  float depth = -eye.z;
  // Behind the eye the division mirrors the point, as a pinhole would.
  float w = std::fabs(clip.w) < 1e-6f ? 1e-6f : clip.w;
  Vec4 r = pixelRect();
  return {r.x + (clip.x / w * 0.5f + 0.5f) * r.z, r.y + (clip.y / w * 0.5f + 0.5f) * r.w, depth};
}

bool Camera::SeesSphere(Vec3 centre, float radius) const {
  // The six planes of the view volume, read off the view-projection matrix's rows.
  Mat4 m = glm::transpose(ProjectionMatrix() * ViewMatrix());
  const Vec4 planes[6] = {m[3] + m[0], m[3] - m[0], m[3] + m[1],
                          m[3] - m[1], m[3] + m[2], m[3] - m[2]};
  for (const Vec4& p : planes) {
    float len = glm::length(Vec3(p));
    if (len < 1e-12f) continue;
    if ((glm::dot(Vec3(p), centre) + p.w) / len < -radius) return false;
  }
  return true;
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
  if (!playerCar && !targetTag.empty()) playerCar = GameObject::FindWithTag(targetTag);
  GameObject* carObj = playerCar.get();
  const float dt = static_cast<float>(World::Get().deltaTime());
  // Smoothing that does not depend on the frame rate: the share of the gap closed this frame.
  auto share = [dt](float damping) {
    return damping <= 0 ? 1.0f : 1.0f - std::exp(-damping * std::max(dt, 0.0f));
  };
  if (cameraMode == Mode::Fixed) {
    // Stays where it was put and turns to keep the car in view.
    if (carObj) {
      Vec3 to = carObj->transform().position() + Vec3(0, 1, 0) - transform().position();
      if (glm::length(to) > 1e-4f)
        transform().SetRotation(
            Slerp(transform().rotation(), LookRotation(to), placed_ ? share(turnDamping) : 1.0f));
      placed_ = true;
    }
    return;
  }
  if (carObj) {
    Transform* car = &carObj->transform();
    Vec3 fwd = Flat(car->forward());
    if (fwd == Vec3(0.0f)) fwd = heading_;
    if (!placed_) heading_ = fwd;
    // Swing round towards the car's heading rather than snapping with every turn.
    Vec3 h = glm::mix(heading_, fwd, share(turnDamping));
    heading_ = glm::length(h) > 1e-4f ? glm::normalize(h) : fwd;
    Vec3 at = car->position();
    Vec3 wanted = at - heading_ * distance + Vec3(0, height, 0);
    Vec3 from = transform().position();
    transform().SetPosition(placed_ ? glm::mix(from, wanted, share(followDamping)) : wanted);
    transform().LookAt(at + Vec3(0, 1, 0));
    placed_ = true;
  }
  ++updates_;
  if (auto* s = World::Get().Service<ThirdPersonStep>(); s && s->step) {
    auto step = s->step;
    step();
  }
}

}  // namespace engine
