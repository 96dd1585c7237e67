#include "platform/weapon_kit.h"

#include <algorithm>
#include <limits>

#include "platform/world.h"

namespace engine {

namespace {

bool HasTag(const std::vector<std::string>& tags, const GameObject& obj) {
  return std::find(tags.begin(), tags.end(), obj.tag) != tags.end();
}

// The object a collider stands for: its body's object when it is part of one.
GameObject& OwnerOf(Collider& c) {
  if (Rigidbody* body = c.attachedRigidbody()) return body->gameObject();
  return c.gameObject();
}

}  // namespace

DamageHooks& DamageHooks::Current() {
  auto& w = World::Get();
  if (auto* h = w.Service<DamageHooks>()) return *h;
  w.SetService<DamageHooks>(std::make_shared<DamageHooks>());
  return *w.Service<DamageHooks>();
}

// ---- Damage

void Damage::ApplyDamage(int amount) {
  if (dead_ || hitPoints < 0) return;
  hitPoints -= amount;
  // Copied: a hook may install other hooks.
  DamageHooks hooks = DamageHooks::Current();
  double now = World::Get().time();
  if (now - lastReportAt_ >= hitReportInterval - 1e-9) {
    lastReportAt_ = now;
    if (hooks.onHitReported) hooks.onHitReported(*this);
  }
  if (hooks.onHitApplied) hooks.onHitApplied(*this);
  if (hitPoints <= 0 && !dead_) Die();
}

void Damage::Die() {
  dead_ = true;
  Transform& t = transform();
  if (destroyEffect) Instantiate(destroyEffect, t.position(), t.rotation());
  if (wreck) Instantiate(wreck, t.position(), t.rotation());
  if (auto onDeath = DamageHooks::Current().onDeath) onDeath(*this);
  Destroy(&gameObject());
}

// ---- Projectile

void Projectile::OnStart() {
  Destroy(&gameObject(), lifetime);
}

void Projectile::OnTriggerEnter(Collider& other) {
  if (spent_) return;
  GameObject& hit = OwnerOf(other);
  if (shooter && (&hit == shooter.get() || &hit.transform().root() == &shooter->transform()))
    return;
  if (HasTag(targetTags, hit) || HasTag(targetTags, other.gameObject())) {
    spent_ = true;
    if (hitSound) AudioSource::PlayClipAtPoint(hitSound, transform().position());
    if (auto* d = other.gameObject().GetComponentInParent<Damage>()) d->ApplyDamage(damage);
    Destroy(&gameObject());
  } else if (!other.isTrigger) {
    spent_ = true;  // a wall or an object that is not a target stops it
    Destroy(&gameObject());
  }
}

// ---- Launcher

bool WeaponLauncher::Launch() {
  return Fire(transform().forward());
}

bool WeaponLauncher::LaunchAt(Vec3 point) {
  Vec3 d = point - transform().position();
  float len = glm::length(d);
  return Fire(len > 1e-5f ? d / len : transform().forward());
}

bool WeaponLauncher::Fire(Vec3 dir) {
  if (!isActiveAndEnabled()) return false;
  double now = World::Get().time();
  if (now < nextShotAt_) return false;
  nextShotAt_ = now + (fireRate > 0 ? 1.0 / fireRate : 0.0);
  ++shots_;

  Physics::IgnoreLayerCollision(Projectile::kLayer, Projectile::kLayer);
  auto* p = GameObject::Create("Projectile");
  p->layer = Projectile::kLayer;
  p->transform().SetPosition(transform().position());
  p->transform().SetRotation(LookRotation(dir));
  auto* body = p->AddComponent<Rigidbody>();
  body->sleepThreshold = 0;
  body->SetVelocity(dir * projectileSpeed);
  auto* shape = p->AddComponent<SphereCollider>();
  shape->radius = projectileRadius;
  shape->isTrigger = true;
  auto* projectile = p->AddComponent<Projectile>();
  projectile->damage = damage;
  projectile->targetTags = targetTags;
  projectile->shooter = &transform().root().gameObject();
  projectile->lifetime = projectileSpeed > 0 ? range / projectileSpeed : 0.0f;
  projectile->hitSound = hitSound;
  lastShot_ = p;
  if (launchSound) {
    if (!sound_) {
      auto* s = gameObject().AddComponent<AudioSource>();
      s->spatial = true;
      sound_ = s;
    }
    sound_->PlayOneShot(launchSound, soundVolume);
  }
  return true;
}

GameObject* WeaponLauncher::NearestTarget() const {
  GameObject* best = nullptr;
  float bestDist = range;
  Vec3 here = transform().position();
  for (const auto& tag : targetTags)
    for (GameObject* obj : World::Get().FindWithTag(tag)) {
      float d = glm::length(obj->transform().position() - here);
      if (d <= bestDist) {
        bestDist = d;
        best = obj;
      }
    }
  return best;
}

// ---- Controller

void WeaponController::OnStart() {
  if (launchers.empty())
    for (auto* l : gameObject().GetComponentsInChildren<WeaponLauncher>(true))
      launchers.push_back(l);
}

WeaponLauncher* WeaponController::current() const {
  if (currentWeapon < 0 || currentWeapon >= static_cast<int>(launchers.size())) return nullptr;
  return launchers[currentWeapon].get();
}

bool WeaponController::LaunchWeapon() {
  WeaponLauncher* l = current();
  if (!l) return false;
  if (aimAtNearest)
    if (GameObject* target = l->NearestTarget()) return l->LaunchAt(target->transform().position());
  return l->Launch();
}

void WeaponController::SwitchWeapon() {
  if (launchers.empty()) return;
  currentWeapon = (currentWeapon + 1) % static_cast<int>(launchers.size());
}

}  // namespace engine
