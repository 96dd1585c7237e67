/*
 * Fills in the numbers that describe each level: how many kills it asks for, which enemy groups it
 * has and where they sit, and how many pickups, offers and windows it holds. The arcade levels
 * come from formulas over the level index, while the survival, free and cash levels are set by
 * hand. All of them place their groups through RingPoint.
 */
#include "scenes/content.h"

#include <algorithm>
#include <cmath>

namespace game::content {

namespace {

// Spawn groups sit on a ring around the start, first behind and to the sides of the player so
// the first cars come in from outside the view.
engine::Vec3 RingPoint(int index, float radius) {
  // Angle 0 is +z, so index 0 at radius 45 gives (0, 0, -45). From index 6 on the angles repeat.
  constexpr float kAngles[] = {180, 120, 240, 60, 300, 0};
  float a = glm::radians(kAngles[index % 6]);
  return {radius * std::sin(a), 0, radius * std::cos(a)};
}

}  // namespace

std::vector<Level> ArcadeLevels() {
  std::vector<Level> levels;
  for (int i = 0; i < kLevelCount; ++i) {
    Level l;
    l.killTarget = 3 + i / 2;
    int groups = 1 + i / 6;
    // The kill target shared out over the groups, rounded up, plus 2 spare each. For i = 7 that is
    // 6 kills over 2 groups: 3 + 2 = 5 each, 10 in all, so the target can be reached.
    int perGroup = (l.killTarget + groups - 1) / groups + 2;
    for (int g = 0; g < groups; ++g) {
      Group gr;
      gr.position = RingPoint(g, 45.0f + 2.0f * i);
      gr.interval = std::max(3.0f, 8.0f - 0.25f * i);
      gr.maxAtATime = 1 + i / 8;
      gr.budget = perGroup;
      gr.evenInView = i >= 12;
      gr.enemyTier = std::min(3, i / 6);
      l.groups.push_back(gr);
    }
    l.healthPickups = 1 + i / 8;
    l.oilPickups = i >= 2 ? 1 : 0;
    l.companionPickups = i >= 4 ? 1 : 0;
    l.moneyPacks = 1 + i / 6;
    l.briefcases = i % 3 == 2 ? 1 : 0;
    l.videoOffers = i % 5 == 4 ? 1 : 0;
    l.windows = i % 4 == 3 ? 2 : 1;
    l.sceneryEffects = 2;
    levels.push_back(l);
  }
  return levels;
}

Level SurvivalLevel() {
  Level l;
  l.killTarget = 30;
  for (int g = 0; g < 3; ++g) l.groups.push_back({RingPoint(g, 60.0f), 8.0f, 1, 1000, true, g});
  l.healthPickups = 3;
  l.oilPickups = 2;
  l.companionPickups = 1;
  l.moneyPacks = 2;
  l.briefcases = 1;
  l.videoOffers = 1;
  l.windows = 2;
  l.sceneryEffects = 3;
  return l;
}

Level FreeLevel() {
  Level l;
  l.killTarget = 1000;
  for (int g = 0; g < 2; ++g) l.groups.push_back({RingPoint(g, 70.0f), 10.0f, 2, 1000, false, g});
  l.healthPickups = 2;
  l.oilPickups = 2;
  l.companionPickups = 1;
  l.moneyPacks = 3;
  l.briefcases = 1;
  l.videoOffers = 1;
  l.windows = 4;
  l.sceneryEffects = 4;
  return l;
}

Level CashLevel() {
  Level l;
  l.killTarget = 15;
  for (int g = 0; g < 3; ++g) l.groups.push_back({RingPoint(g, 55.0f), 6.0f, 2, 10, false, 1});
  l.healthPickups = 2;
  l.oilPickups = 1;
  l.companionPickups = 0;
  l.moneyPacks = 6;
  l.briefcases = 3;
  l.videoOffers = 2;
  l.windows = 0;
  l.sceneryEffects = 2;
  return l;
}

}  // namespace game::content
