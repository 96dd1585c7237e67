#pragma once
// The game's content in numbers: vehicles, enemy cars and levels. Each kind has one table here,
// so balancing the game means reading and changing these tables only.
#include <array>
#include <string>
#include <vector>

#include "platform/math.h"

namespace game::content {

struct Vehicle {
  const char* name;
  int price;  // coins; vehicle 0 is always owned
  int hitPoints;
  float maxSpeed;               // units per second
  int gunDamage;                // per projectile
  float fireRate;               // shots per second
  float race, brake, handling;  // the menu's stat bars, 0 to 1
};

// Ten vehicles, cheapest first. The first purchase is within reach after the day-1 prize and
// one won level (1000 + 3 x 1000 + 1000).
inline constexpr std::array<Vehicle, 10> kVehicles{{
    {"Interceptor", 0, 600, 26, 20, 4.0f, 0.45f, 0.40f, 0.50f},
    {"Brawler", 5000, 800, 25, 24, 4.0f, 0.50f, 0.45f, 0.45f},
    {"Wasp", 12000, 650, 31, 22, 5.0f, 0.65f, 0.50f, 0.65f},
    {"Rhino", 20000, 1100, 23, 30, 3.5f, 0.45f, 0.60f, 0.40f},
    {"Viper", 30000, 800, 34, 28, 5.0f, 0.75f, 0.55f, 0.70f},
    {"Hammer", 42000, 1300, 26, 36, 3.5f, 0.55f, 0.70f, 0.50f},
    {"Falcon", 55000, 950, 37, 32, 5.5f, 0.85f, 0.65f, 0.80f},
    {"Warlord", 70000, 1500, 29, 40, 4.0f, 0.65f, 0.75f, 0.60f},
    {"Phantom", 85000, 1100, 40, 38, 6.0f, 0.95f, 0.80f, 0.90f},
    {"Juggernaut", 100000, 1900, 30, 48, 4.5f, 0.70f, 0.90f, 0.70f},
}};

struct Enemy {
  const char* name;
  int hitPoints;
  float maxSpeed;
  int gunDamage;
  float fireRate;
};

// Enemy cars from the weakest; a level picks the kinds up to its tier.
inline constexpr std::array<Enemy, 4> kEnemies{{
    {"Raider", 60, 14, 6, 1.0f},
    {"Hunter", 100, 16, 8, 1.2f},
    {"Enforcer", 160, 18, 10, 1.4f},
    {"Destroyer", 240, 20, 12, 1.6f},
}};

struct Group {
  engine::Vec3 position;  // relative to the level, the player starts at the origin facing +z
  float interval;         // seconds between two releases
  int maxAtATime;
  int budget;       // cars released in all
  bool evenInView;  // released even while the player looks at the group
  int enemyTier;    // index into kEnemies
};

struct Level {
  int killTarget = 0;
  std::vector<Group> groups;
  int healthPickups = 0;
  int oilPickups = 0;
  int companionPickups = 0;
  int moneyPacks = 0;
  int briefcases = 0;
  int videoOffers = 0;     // items that offer a rewarded video for a prize
  int windows = 0;         // shop windows to drive through
  int sceneryEffects = 0;  // sparks that go off when the player passes
};

// The 24 arcade levels, built from a few rules so the progression is easy to read: targets grow
// by one every second level, groups get more numerous, quicker and tougher, and every level's
// budget covers its target with room to spare.
std::vector<Level> ArcadeLevels();
Level SurvivalLevel();
Level FreeLevel();
Level CashLevel();

inline constexpr int kLevelCount = 24;

// Seconds a dropped kill reward waits to be picked up before it goes.
inline constexpr float kKillRewardSeconds = 20.0f;

}  // namespace game::content
