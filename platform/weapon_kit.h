#pragma once
// Weapon and damage kit: per-object damage components holding hit points, weapon launchers that
// fire projectiles at target tags, and weapon controllers that fire and switch launchers. The
// game reacts to hits and deaths through the hooks it installs (DamageHooks).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/kit_targets.h"
#include "platform/physics.h"
#include "platform/scene_object.h"

namespace engine {

class Damage;

// The game's reactions, called from inside a hit. Any of them may be empty.
struct DamageHooks {
  // A hit was taken; called at most once per Damage::hitReportInterval of game time per object.
  std::function<void(Damage&)> onHitReported;
  // After every hit that changed the hit points.
  std::function<void(Damage&)> onHitApplied;
  // Hit points fell to 0 or below: after the kit's own effects, before the object is destroyed.
  std::function<void(Damage&)> onDeath;

  static DamageHooks& Current();  // the world's hooks; empty until the game installs them
};

// Hit points of one object. The game raises both values (harder modes) and reads them for the
// health bar and the fail check.
class Damage : public Component {
 public:
  int hitPoints = 100;
  int maxHitPoints = 100;
  // Placed where the object dies, at its position and rotation, when set.
  Template destroyEffect;
  Template wreck;
  float hitReportInterval = 0.2f;

  // One hit. A hit on an object that has died (or whose hit points are already below 0) is
  // ignored, so a death runs once however many projectiles arrive in the same step.
  void ApplyDamage(int amount);
  bool dead() const { return dead_; }

 private:
  void Die();
  bool dead_ = false;
  double lastReportAt_ = -1e300;
};

// A projectile in flight: moves on its body, hurts the first target-tagged object it enters,
// then goes. It ignores the object that fired it. Shots that are done are switched off and
// kept for the next launch instead of being destroyed and built again.
class Projectile : public Component {
 public:
  // Shots fly on their own layer and pass through one another.
  static constexpr int kLayer = 8;
  int damage = 10;
  float lifetime = 2.0f;
  std::vector<std::string> targetTags = KitTargets::Defaults().weapons;
  Ref<GameObject> shooter;
  ClipRef hitSound;  // heard where it hits a target

  void OnUpdate() override;
  void OnTriggerEnter(Collider& other) override;
  // Which launch this object is flying for; a new launch of the same object gets a new one.
  uint64_t flight() const { return flight_; }

 private:
  friend class WeaponLauncher;
  void Retire();
  Ref<Rigidbody> body_;
  Ref<SphereCollider> sphere_;
  bool spent_ = false;
  double expiresAt_ = 0;
  uint64_t flight_ = 0;
};

// Fires projectiles forward from its object (or at a given point) at most fireRate times a
// second of game time. The two display switches are what the game turns off on pause and win.
class WeaponLauncher : public Component {
 public:
  std::vector<std::string> targetTags = KitTargets::Defaults().weapons;
  int damage = 10;
  float fireRate = 4.0f;
  float projectileSpeed = 80.0f;
  float range = 120.0f;
  float projectileRadius = 0.3f;
  bool showCrosshair = true;
  bool showHud = true;
  // Heard from the launcher as it fires, and where its projectiles hit, when set.
  ClipRef launchSound;
  ClipRef hitSound;
  float soundVolume = 1.0f;

  // Fires forward; false while reloading.
  bool Launch();
  // Fires at a world point.
  bool LaunchAt(Vec3 point);
  // The nearest object with one of the target tags within range, or null.
  GameObject* NearestTarget() const;
  int shotsFired() const { return shots_; }
  // The projectile of the last shot while it flies, else null.
  GameObject* lastShot() const;

 private:
  bool Fire(Vec3 dir);
  double nextShotAt_ = -1e300;
  int shots_ = 0;
  Ref<Projectile> lastShot_;
  uint64_t lastFlight_ = 0;
  Ref<AudioSource> sound_;
};

// Fires and switches the launchers of a vehicle; with aimAtNearest the current launcher fires at
// the nearest target in range instead of straight ahead.
class WeaponController : public Component {
 public:
  std::vector<Ref<WeaponLauncher>> launchers;
  int currentWeapon = 0;
  bool aimAtNearest = true;

  void OnStart() override;  // collects the launchers below it when none were given
  bool LaunchWeapon();
  void SwitchWeapon();
  WeaponLauncher* current() const;
};

}  // namespace engine
