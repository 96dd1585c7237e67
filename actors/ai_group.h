#pragma once
// An enemy group: lays out spawn points around itself once, then releases enemy cars one at a
// time - never more than m_MaxCountAtATime alive, never more than maxObjectsToInstantiate in
// all, never sooner than m_SpawnInterval after the last, and (unless told otherwise) only while
// the group lies outside the player's forward view.
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"

namespace game {

class EnemyDeadAI;

class AIGroup : public engine::Component {
 public:
  static constexpr float kWarmUpSeconds = 3;
  static constexpr float kNavSearchDistance = 10;
  // cos of the half-angle of the player's forward view that hides a group (about 53.13 deg).
  static constexpr float kFacingCosine = 0.6f;

  engine::Color m_GroupColor{0.2f, 0.2f, 0.2f, 0.5f};
  bool m_EnableSpawning = true;
  bool m_MakeAgentsChildren = true;
  std::vector<engine::Template> m_Prefabs;
  int maxObjectsToInstantiate = 20;
  float m_GroupRadius = 10;
  int m_MaxCountAtATime = 3;
  float m_SpawnInterval = 30;
  bool instantiateOnFacingPlayerFlag = false;

  void OnStart() override;   // spawn points and the player, once
  void OnUpdate() override;  // the spawn decision

  const std::vector<engine::Vec3>& spawnPoints() const { return m_SpawnPoints; }
  size_t aliveCount() const { return m_AliveAgents.size(); }
  double lastUpdateTime() const { return m_LastUpdateTime; }

 private:
  bool OutsidePlayerView() const;
  void TrySpawn();
  void On_AgentDeath(EnemyDeadAI* agent);

  double m_LastUpdateTime = 0;
  std::vector<engine::Vec3> m_SpawnPoints;
  std::vector<engine::Ref<EnemyDeadAI>> m_AliveAgents;
  engine::Ref<engine::GameObject> m_Player;
  float timeToStart = 0;
};

}  // namespace game
