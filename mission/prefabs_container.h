/*
 * Holds the templates and sounds that a gameplay scene draws on, as plain data without behaviour
 * of its own.
 */
#pragma once
// Templates and clips the gameplay scene creates or plays; shared by every load.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace engine {
// A declaration is enough here, since a shared_ptr may name an incomplete type.
struct AudioClip;
}  // namespace engine

namespace game {

using Clip = std::shared_ptr<engine::AudioClip>;

struct PrefabsContainer : engine::Asset {
  std::string prefabName;
  engine::Template Environment;
  // Indexed by the profile's selected player; LevelController checks the range and the entry
  // before creating a copy.
  std::vector<engine::Template> playerPrefabs;
  std::vector<engine::Template> companionPrefabs;
  std::vector<engine::Template> enemiesPrefabs;
  std::vector<engine::Template> levels;
  engine::Template survivalMode;
  engine::Template freeMode;
  engine::Template coinsMode;
  std::vector<engine::Template> pickUps;
  engine::Template healthPickUpEffect;
  Clip healthPickupAudioClip;
  std::vector<engine::Template> rewardsOnKill;
  std::vector<engine::Template> deathEffectsParticles;
  Clip bgSound;
  Clip bgSoundPanels;
  std::vector<Clip> levelWinSounds;
  std::vector<Clip> levelFailSounds;
  std::vector<Clip> inGamePlaySounds;
};

}  // namespace game
