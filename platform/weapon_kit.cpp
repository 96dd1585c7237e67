#include "platform/weapon_kit.h"

#include <algorithm>
#include <limits>

#include "platform/world.h"

namespace engine {

KitTargets& KitTargets::Defaults() {
  static KitTargets defaults;
  return defaults;
}

namespace {

bool HasTag(const std::vector<std::string>& tags, const GameObject& obj) {
  return std::find(tags.begin(), tags.end(), obj.tag) != tags.end();
}

// The object a collider stands for: its body's object when it is part of one.
GameObject& OwnerOf(Collider& c) {
  if (Rigidbody* body = c.attachedRigidbody()) return body->gameObject();
  return c.gameObject();
}

// Which Damage a hit on an object goes to (its own or the nearest parent's), remembered per
// object while no component came or went and no object changed parent since: most hits land on
// cars hit before, and the walk up the parents casts every component on the way.
class DamageLookup {
 public:
  Damage* For(GameObject& obj) {
    Entry& e = entries_[(reinterpret_cast<uintptr_t>(&obj) >> 4) % kSize];
    const uint64_t epoch = HierarchyEpoch();
    if (e.obj != &obj || e.epoch != epoch) {
      e.obj = &obj;
      e.epoch = epoch;
      e.damage = obj.GetComponentInParent<Damage>();
    }
    return e.damage;
  }

 private:
  static constexpr size_t kSize = 128;
  struct Entry {
    const GameObject* obj = nullptr;
    uint64_t epoch = 0;
    Damage* damage = nullptr;
  };
  Entry entries_[kSize];
};

// Projectiles that are done, switched off, waiting for their next launch.
struct ProjectilePool {
  std::vector<Ref<Projectile>> idle;
  uint64_t flights = 0;
  DamageLookup damage;
};

ProjectilePool& Pool() {
  auto& w = World::Get();
  if (auto* p = w.Service<ProjectilePool>()) return *p;
  w.SetService<ProjectilePool>(std::make_shared<ProjectilePool>());
  return *w.Service<ProjectilePool>();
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
  // The hooks this hit calls are copied before any runs: a hook may install other hooks. (A
  // death takes the hook installed by then.)
  const DamageHooks& hooks = DamageHooks::Current();
  double now = World::Get().time();
  std::function<void(Damage&)> reported;
  if (now - lastReportAt_ >= hitReportInterval - 1e-9) {
    lastReportAt_ = now;
    reported = hooks.onHitReported;
  }
  std::function<void(Damage&)> applied = hooks.onHitApplied;
  if (reported) reported(*this);
  if (applied) applied(*this);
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

void Projectile::OnUpdate() {
  if (World::Get().time() + 1e-9 >= expiresAt_) Retire();
}

void Projectile::Retire() {
  spent_ = true;
  if (!gameObject().activeSelf()) return;
  gameObject().SetActive(false);
  Pool().idle.push_back(this);
}

void Projectile::OnTriggerEnter(Collider& other) {
  if (spent_) return;
  GameObject& hit = OwnerOf(other);
  if (shooter && (&hit == shooter.get() || &hit.transform().root() == &shooter->transform()))
    return;
  if (HasTag(targetTags, hit) || HasTag(targetTags, other.gameObject())) {
    spent_ = true;
    if (hitSound) AudioSource::PlayClipAtPoint(hitSound, transform().position());
    if (auto* d = Pool().damage.For(other.gameObject())) d->ApplyDamage(damage);
    Retire();
  } else if (!other.isTrigger) {
    Retire();  // a wall or an object that is not a target stops it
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
  ProjectilePool& pool = Pool();
  Projectile* projectile = nullptr;
  while (!projectile && !pool.idle.empty()) {
    projectile = pool.idle.back().get();  // none when a scene load took it
    pool.idle.pop_back();
  }
  GameObject* p = nullptr;
  if (projectile) {
    p = &projectile->gameObject();
  } else {
    p = GameObject::Create("Projectile");
    p->layer = Projectile::kLayer;
    p->SetActive(false);  // parts are set up before the physics sees them
    p->AddComponent<Rigidbody>()->sleepThreshold = 0;
    p->AddComponent<SphereCollider>()->isTrigger = true;
    projectile = p->AddComponent<Projectile>();
  }
  p->transform().SetPosition(transform().position());
  p->transform().SetRotation(LookRotation(dir));
  // Its parts as made above, unless something took them off since.
  Rigidbody* body = projectile->body_.get();
  if (!body) projectile->body_ = body = p->GetComponent<Rigidbody>();
  SphereCollider* sphere = projectile->sphere_.get();
  if (!sphere) projectile->sphere_ = sphere = p->GetComponent<SphereCollider>();
  body->SetAngularVelocity(Vec3(0.0f));
  body->SetVelocity(dir * projectileSpeed);
  sphere->radius = projectileRadius;
  projectile->damage = damage;
  // A pooled shot mostly flies for the same gun again: what is the same is left as it is.
  if (projectile->targetTags != targetTags) projectile->targetTags = targetTags;
  GameObject* shooter = &transform().root().gameObject();
  if (projectile->shooter.get() != shooter) projectile->shooter = shooter;
  // Its sweep leaves the shooter's car without meeting it, so the physics reports nothing there.
  if (sphere->passThrough.get() != shooter) sphere->passThrough = shooter;
  projectile->lifetime = projectileSpeed > 0 ? range / projectileSpeed : 0.0f;
  projectile->expiresAt_ = World::Get().time() + projectile->lifetime;
  projectile->spent_ = false;
  projectile->flight_ = ++pool.flights;
  if (projectile->hitSound != hitSound) projectile->hitSound = hitSound;
  p->SetActive(true);
  lastShot_ = projectile;
  lastFlight_ = projectile->flight_;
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

GameObject* WeaponLauncher::lastShot() const {
  Projectile* p = lastShot_.get();
  if (!p || p->flight_ != lastFlight_ || !p->gameObject().activeSelf()) return nullptr;
  return &p->gameObject();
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
