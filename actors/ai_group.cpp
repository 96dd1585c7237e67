/*
 * Start-up fixes the candidate points and a handle to the player; after that each frame runs a
 * chain of gates and makes at most one release attempt. A released car is listed as alive and its
 * death event is wired back to the group, so its place frees when it dies. The time stamp and the
 * remaining total pace the releases.
 */
#include "actors/ai_group.h"

#include "actors/enemy_dead_ai.h"
#include "actors/player_dead.h"
#include "mission/game_objects_container.h"
#include "platform/physics.h"

namespace game {

void AIGroup::OnStart() {
  const engine::Vec3 here = transform().position();
  for (int i = 0; i < m_MaxCountAtATime; ++i) {
    // Two separate draws: the offset lies in the square around the group, not always the disc.
    engine::Vec2 a = engine::Random::insideUnitCircle();
    engine::Vec2 b = engine::Random::insideUnitCircle();
    engine::Vec3 candidate = here + engine::Vec3(a.x, 0, b.y) * m_GroupRadius;
    auto walkable = engine::NavMesh::SamplePosition(candidate, kNavSearchDistance);
    m_SpawnPoints.push_back(walkable ? *walkable : candidate);
  }
  // Looked up once; if no marker is enabled yet, the handle stays empty and the view test lets
  // spawns through.
  if (auto* marker = PlayerDead::Instance()) m_Player = &marker->gameObject();
}

bool AIGroup::OutsidePlayerView() const {
  auto* player = m_Player.get();
  if (!player) return true;  // no player to hide from
  engine::Vec3 p = player->transform().position();
  engine::Vec3 f = player->transform().forward();
  engine::Vec3 g = transform().position();
  // Scaling the cosine by the distance avoids a division: a group 10 units straight ahead gives 10
  // < 6, so it is in view, while one 10 units to the side gives 0 < 6 and is outside. At zero
  // distance 0 < 0 is false, which counts as in view.
  return glm::dot(f, g - p) < kFacingCosine * glm::length(g - p);
}

void AIGroup::OnUpdate() {
  timeToStart += engine::Time::deltaTime();
  if (timeToStart < kWarmUpSeconds) return;
  if (!m_EnableSpawning) return;
  if (!(engine::Time::timeAsDouble() > m_LastUpdateTime)) return;
  // Cars destroyed without dying (outside the rules) no longer hold a place.
  std::erase_if(m_AliveAgents, [](const engine::Ref<EnemyDeadAI>& a) { return !a; });
  if (static_cast<int>(m_AliveAgents.size()) >= m_MaxCountAtATime) return;
  if (!instantiateOnFacingPlayerFlag && !OutsidePlayerView()) return;
  if (maxObjectsToInstantiate >= 1) TrySpawn();
}

void AIGroup::TrySpawn() {
  // Charged before anything can fail, so a failed attempt also waits out the interval instead of
  // retrying every frame.
  m_LastUpdateTime = engine::Time::timeAsDouble() + m_SpawnInterval;
  if (m_Prefabs.empty() || m_SpawnPoints.empty()) return;  // content error: nothing to release
  engine::Vec3 point =
      m_SpawnPoints[engine::Random::Range(0, static_cast<int>(m_SpawnPoints.size()))];
  const engine::Template& prefab =
      m_Prefabs[engine::Random::Range(0, static_cast<int>(m_Prefabs.size()))];
  float yaw = engine::Random::Range(-360.0f, 360.0f);
  engine::GameObject* copy = engine::Instantiate(prefab, point, engine::QuatFromEuler({0, yaw, 0}));
  if (!copy) return;
  if (auto* registry = GameObjectsContainer::Instance())
    registry->enemiesCarContainer.push_back(copy);
  // Reached only with a real copy, so a failed instantiation does not use up the total.
  maxObjectsToInstantiate -= 1;
  auto* notifier = copy->GetComponent<EnemyDeadAI>();
  if (m_MakeAgentsChildren) copy->transform().SetParent(&transform(), true);
  if (notifier) {
    m_AliveAgents.push_back(notifier);
    // The handler holds handles, not raw pointers, because the group may be gone by the time the
    // car dies.
    engine::Ref<AIGroup> self(this);
    engine::Ref<EnemyDeadAI> agent(notifier);
    notifier->OnDead.Subscribe([self, agent] {
      if (auto* g = self.get()) g->On_AgentDeath(agent.get());
    });
  }
}

void AIGroup::On_AgentDeath(EnemyDeadAI* agent) {
  for (auto it = m_AliveAgents.begin(); it != m_AliveAgents.end(); ++it)
    if (it->get() == agent) {
      m_AliveAgents.erase(it);
      return;
    }
}

}  // namespace game
