// The particle simulation of ParticleSystem: deterministic (a fixed seed per system), in game
// time, so the same run shows the same sparks and tests can count them.
#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/ui.h"
#include "platform/world.h"

namespace engine {

namespace {

float Fraction(const Particle& p) {
  return p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
}

}  // namespace

Color Particle::color(const ParticleLook& look) const {
  float t = Fraction(*this);
  const Color& a = look.startColor;
  const Color& b = look.endColor;
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

float Particle::size(const ParticleLook& look) const {
  return look.startSize + (look.endSize - look.startSize) * Fraction(*this);
}

float ParticleSystem::Random01() {
  // xorshift32: small, fast and the same on every machine.
  seed_ ^= seed_ << 13;
  seed_ ^= seed_ >> 17;
  seed_ ^= seed_ << 5;
  return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::Emit(int count) {
  if (count <= 0 || !gameObject().activeInHierarchy()) return;
  const Transform& t = transform();
  const Vec3 up = glm::length(t.up()) > 1e-6f ? glm::normalize(t.up()) : Vec3(0, 1, 0);
  const Vec3 side =
      std::fabs(up.y) < 0.99f ? glm::normalize(glm::cross(up, Vec3(0, 1, 0))) : Vec3(1, 0, 0);
  const Vec3 other = glm::cross(up, side);
  const float spread = glm::radians(std::clamp(look.spread, 0.0f, 180.0f));
  const float life = std::max(look.lifetime, 1e-3f);
  for (int i = 0; i < count && particles_.size() < kMaxParticles; ++i) {
    // Uniform over the cap of directions within the spread of the up axis.
    float cosA = 1.0f - Random01() * (1.0f - std::cos(spread));
    float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
    float around = Random01() * glm::two_pi<float>();
    Vec3 dir = up * cosA + (side * std::cos(around) + other * std::sin(around)) * sinA;
    Particle p;
    p.position = t.position();
    p.velocity = dir * look.speed * (0.6f + 0.4f * Random01());
    p.lifetime = life * (0.75f + 0.25f * Random01());
    particles_.push_back(p);
  }
}

void ParticleSystem::OnUpdate() {
  const float dt = World::Get().deltaTime();
  if (dt > 0) {
    // Moved and the spent ones dropped in one pass, the others keeping their order.
    // Each is worked on in a copy and stored once, whole (stored a field at a time, a whole one
    // read straight back would wait on those stores).
    size_t kept = 0;
    for (size_t i = 0, n = particles_.size(); i < n; ++i) {
      Particle p = particles_[i];
      p.age += dt;
      p.velocity.y += look.gravity * dt;
      p.position += p.velocity * dt;
      if (p.age < p.lifetime) particles_[kept++] = p;
    }
    particles_.resize(kept);
  }
  if (isPlaying() && look.rate > 0) {
    owed_ += look.rate * std::max(dt, 0.0f);
    int whole = static_cast<int>(owed_);
    owed_ -= static_cast<float>(whole);
    Emit(whole);
  }
}

}  // namespace engine
