// The real game, headless, in a survival mission: the "GamePlay" scene with its enemy
// groups, the chosen vehicle holding "Fire1", stepped at 1/60 s as the host steps it.
//
// BM_Survival plays N game seconds of the mission; BM_SurvivalNoSpawning plays the same scene
// with the groups' spawning switched off (the same HUD, camera, sound and level, no enemies) as
// the baseline of the same run. BM_SurvivalSoak plays 30 minutes of game time once and samples
// objects, components, heap and resident memory every 5 game minutes, to show whether anything
// grows as cars, projectiles and effects come and go.
//
// The rig keeps the mission from ending so it can run that long: the kill target is raised out
// of reach and the player's hit points are refilled every game second. The player does not
// steer (the weapon aims at the nearest enemy by itself); when the enemies have pushed it away
// from its start, it is put back.
//
// The soak runs three ways (its argument):
//   0 the scene as it is built (every kill drops a reward and plays the death effects); the
//     player stands still, so rewards stay where they fall until they expire;
//   1 the rig also drops a second reward and plays the effects again on each death, a heavier
//     load than the game makes;
//   2 as 1, and the rig puts each reward it drops on the player, so they are picked up and
//     destroyed as a player driving over them would.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>
#include "bench/ratio_reporter.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "actors/ai_group.h"
#include "actors/items.h"
#include "actors/reward_on_death.h"
#include "mission/game_controller.h"
#include "mission/game_objects_container.h"
#include "mission/game_state_handler.h"
#include "mission/level_controller.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/weapon_kit.h"
#include "profile/constants.h"
#include "profile/player_prefs_handler.h"
#include "scenes/scenes.h"

namespace {

using engine::World;

constexpr float kStep = 1.0f / 60.0f;
constexpr int kFramesPerSecond = 60;
constexpr float kHomeRadius = 15.0f;

enum class Soak { AsBuilt = 0, DeathWired = 1, Collecting = 2 };

struct Mission {
  std::shared_ptr<engine::ScriptedInput> input;
  long lastRefill = -1;
  bool collect = false;
  engine::Vec3 home{0.0f};
};

// Kill reward and death effect for each enemy that dies, after the game's own reaction.
void WireDeathRewards() {
  auto& hooks = engine::DamageHooks::Current();
  hooks.onDeath = [game = hooks.onDeath](engine::Damage& dying) {
    if (game) game(dying);
    if (!dying.CompareTag(game::Constants::enemyTag)) return;
    if (auto* reward = dying.GetComponent<game::RewardOnDeath>()) reward->GiveReward();
    if (auto* gc = game::GameController::Instance())
      gc->TriggerDeathParticleEffect(dying.transform());
  };
}

// A fresh world with an in-memory profile that has survival selected, the gameplay scene loaded
// and "Fire1" held. With spawning off, every group stays quiet for the whole run.
Mission Start(bool spawning, Soak soak = Soak::AsBuilt) {
  World& w = World::Fresh();
  w.SetPrefs(std::make_shared<engine::MemoryPrefsStore>());
  engine::Random::InitState(7);
  game::scenes::RegisterAllScenes();
  game::PlayerPrefsHandler::SetSelectedMode(1);
  Mission m;
  m.input = engine::ScriptedInput::Install(w);
  m.input->PressButton("Fire1");
  w.LoadSceneNow("GamePlay");
  if (auto* registry = game::GameObjectsContainer::Instance())
    if (auto* level = registry->levelController.get()) level->tagetkill = INT_MAX;
  if (auto* state = game::GameStateHandler::Instance()) state->totalEnimiesToKill = INT_MAX;
  if (!spawning)
    for (auto* group : w.FindObjectsOfType<game::AIGroup>()) group->m_EnableSpawning = false;
  if (soak != Soak::AsBuilt) WireDeathRewards();
  m.collect = soak == Soak::Collecting;
  if (auto* registry = game::GameObjectsContainer::Instance())
    if (auto* player = registry->player.get()) m.home = player->transform().position();
  return m;
}

engine::Damage* PlayerDamage() {
  auto* registry = game::GameObjectsContainer::Instance();
  auto* player = registry ? registry->player.get() : nullptr;
  return player ? player->GetComponentInChildren<engine::Damage>(true) : nullptr;
}

// Dropped rewards are put where the player is, so the next physics step picks them up as if
// the player had driven over them. (Driving there for real also crosses the level's own
// pickups, and the rig wants to measure the mission, not end parts of it.)
void BringRewardsToPlayer() {
  auto* registry = game::GameObjectsContainer::Instance();
  auto* player = registry ? registry->player.get() : nullptr;
  if (!player) return;
  for (auto* item : World::Get().FindObjectsOfType<game::Items>()) {
    const std::string& n = item->gameObject().name;
    if (n == "Kill Money" || n == "Kill Health")
      item->transform().SetPosition(player->transform().position());
  }
}

// Enemies ram a player that stands still and can push it out of their detection range, where
// they wait at their spawn points and the groups, full, release no more. The rig puts the
// player back at its start.
void KeepPlayerHome(const engine::Vec3& home) {
  auto* registry = game::GameObjectsContainer::Instance();
  auto* player = registry ? registry->player.get() : nullptr;
  if (!player || glm::length(player->transform().position() - home) < kHomeRadius) return;
  player->transform().SetPosition(home);
  if (auto* body = player->GetComponent<engine::Rigidbody>()) body->SetVelocity(engine::Vec3{0.0f});
}

// One frame, with the player's hit points refilled at each new game second.
void Step(Mission& m) {
  World& w = World::Get();
  w.Frame(kStep);
  long second = static_cast<long>(w.time());
  if (second != m.lastRefill) {
    m.lastRefill = second;
    if (auto* d = PlayerDamage()) d->hitPoints = d->maxHitPoints;
    KeepPlayerHome(m.home);
    if (m.collect) BringRewardsToPlayer();
  }
}

void PlaySeconds(Mission& m, int seconds) {
  for (int f = 0; f < seconds * kFramesPerSecond; ++f) Step(m);
}

int Kills() {
  auto* state = game::GameStateHandler::Instance();
  return state ? state->enemiesKilled : 0;
}

bool MissionEnded() {
  auto* state = game::GameStateHandler::Instance();
  return !state || state->isLevelWinCalledFlag || state->isLevelFailedCalledFlag;
}

void PlayFor(benchmark::State& state, bool spawning) {
  const int seconds = static_cast<int>(state.range(0));
  long kills = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Mission m = Start(spawning);
    state.ResumeTiming();
    PlaySeconds(m, seconds);
    state.PauseTiming();
    kills += Kills();
    if (MissionEnded()) state.SkipWithError("the mission ended inside the run");
    World::Fresh();
    state.ResumeTiming();
  }
  state.counters["game_s_per_s"] =
      benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["kills"] = benchmark::Counter(static_cast<double>(kills) / state.iterations());
}

void BM_Survival(benchmark::State& state) {
  PlayFor(state, true);
}
BENCHMARK(BM_Survival)->Arg(120)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SurvivalNoSpawning(benchmark::State& state) {
  PlayFor(state, false);
}
BENCHMARK(BM_SurvivalNoSpawning)->Arg(120)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The 30-minute soak

struct Sample {
  int minute;
  size_t objects, components;
  long enemies, kills, shots, rewards;
  double rssMiB, heapMiB;
  double gameSecondsPerSecond;  // over the 5 minutes before the sample
};

double RssMiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

double HeapInUseMiB() {
  struct mallinfo2 mi = mallinfo2();
  return static_cast<double>(mi.uordblks + mi.hblkhd) / (1 << 20);
}

long PlayerShots() {
  auto* registry = game::GameObjectsContainer::Instance();
  auto* player = registry ? registry->player.get() : nullptr;
  long shots = 0;
  if (player)
    for (auto* l : player->GetComponentsInChildren<engine::WeaponLauncher>(true))
      shots += l->shotsFired();
  return shots;
}

long DroppedRewards() {
  long n = 0;
  for (auto* item : World::Get().FindObjectsOfType<game::Items>())
    if (item->gameObject().name == "Kill Money" || item->gameObject().name == "Kill Health") ++n;
  return n;
}

struct SoakRun {
  std::vector<Sample> samples;
  std::map<std::string, int> namesAtStart, namesAtEnd;
};
std::map<int, SoakRun> g_soaks;

// Objects by name, over every tree that holds an active component: the world lists its objects
// only as counts, so the trees are found from their components and walked from their roots.
std::map<std::string, int> CountByName() {
  std::set<engine::GameObject*> roots, seen;
  for (auto* c : World::Get().FindObjectsOfType<engine::Component>()) {
    engine::Transform* t = &c->transform();
    while (t->parent()) t = t->parent();
    roots.insert(&t->gameObject());
  }
  std::map<std::string, int> names;
  std::vector<engine::GameObject*> open(roots.begin(), roots.end());
  while (!open.empty()) {
    auto* obj = open.back();
    open.pop_back();
    if (!seen.insert(obj).second) continue;
    names[obj->name]++;
    for (auto* child : obj->transform().children()) open.push_back(&child->gameObject());
  }
  return names;
}

Sample Take(int minute, double rate) {
  World& w = World::Get();
  auto* registry = game::GameObjectsContainer::Instance();
  return {minute,
          w.ObjectCount(),
          w.ComponentCount(),
          registry ? static_cast<long>(registry->enemiesCarContainer.size()) : 0,
          Kills(),
          PlayerShots(),
          DroppedRewards(),
          RssMiB(),
          HeapInUseMiB(),
          rate};
}

void BM_SurvivalSoak(benchmark::State& state) {
  constexpr int kMinutes = 30;
  constexpr int kEvery = 5;
  SoakRun& run = g_soaks[static_cast<int>(state.range(0))];
  auto& samples = run.samples;
  for (auto _ : state) {
    samples.clear();
    Mission m = Start(true, static_cast<Soak>(state.range(0)));
    samples.push_back(Take(0, 0));
    run.namesAtStart = CountByName();
    for (int minute = kEvery; minute <= kMinutes; minute += kEvery) {
      auto t0 = std::chrono::steady_clock::now();
      PlaySeconds(m, kEvery * 60);
      std::chrono::duration<double> real = std::chrono::steady_clock::now() - t0;
      samples.push_back(Take(minute, kEvery * 60 / real.count()));
    }
    run.namesAtEnd = CountByName();
    if (MissionEnded()) state.SkipWithError("the mission ended inside the soak");
    World::Fresh();
  }
  const Sample& first = samples[1];  // after the first 5 minutes, once the level is busy
  const Sample& last = samples.back();
  state.counters["game_s_per_s"] =
      benchmark::Counter(kMinutes * 60, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["kills"] = static_cast<double>(last.kills);
  state.counters["objects_5_to_30min"] =
      static_cast<double>(last.objects) - static_cast<double>(first.objects);
  state.counters["rss_MiB_5_to_30min"] = last.rssMiB - first.rssMiB;
}
BENCHMARK(BM_SurvivalSoak)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  RatioReporter k;
  if (!RunBenchmarks(argc, argv, k)) return 1;
  auto t = [&](const char* n) { return k.Time(n); };
  if (t("BM_Survival") > 0 && t("BM_SurvivalNoSpawning") > 0) {
    // Both in milliseconds per 120 game seconds.
    std::printf("\nsurvival / same scene without spawning = %.2fx\n",
                t("BM_Survival") / t("BM_SurvivalNoSpawning"));
    std::printf("game seconds per real second: survival %.0f, without spawning %.0f\n",
                120e3 / t("BM_Survival"), 120e3 / t("BM_SurvivalNoSpawning"));
  }
  const char* kWays[] = {"as built, standing still", "death rewards and effects wired by the rig",
                         "wired, and dropped rewards picked up"};
  for (auto& [way, run] : g_soaks) {
    std::printf("\nsoak %d (%s):\n", way, kWays[way]);
    std::printf("%6s %8s %10s %7s %6s %7s %7s %8s %9s %10s\n", "minute", "objects", "components",
                "enemies", "kills", "shots", "rewards", "rss MiB", "heap MiB", "game s/s");
    for (const auto& s : run.samples)
      std::printf("%6d %8zu %10zu %7ld %6ld %7ld %7ld %8.1f %9.2f %10.0f\n", s.minute, s.objects,
                  s.components, s.enemies, s.kills, s.shots, s.rewards, s.rssMiB, s.heapMiB,
                  s.gameSecondsPerSecond);
    std::printf("objects by name whose number changed from minute 0 to minute 30:\n");
    std::map<std::string, int> all = run.namesAtStart;
    for (auto& [name, n] : run.namesAtEnd) all.emplace(name, 0);
    for (auto& [name, n] : all) {
      int before = run.namesAtStart.count(name) ? run.namesAtStart[name] : 0;
      int after = run.namesAtEnd.count(name) ? run.namesAtEnd[name] : 0;
      if (before != after) std::printf("  %-24s %5d -> %5d\n", name.c_str(), before, after);
    }
  }
  benchmark::Shutdown();
  return 0;
}
