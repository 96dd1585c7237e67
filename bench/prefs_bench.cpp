// Cost of the profile's reads and writes through PlayerPrefs against the real SQLite store,
// each next to a plain std::unordered_map doing the same job in this process. After the runs the
// ratios store/map are printed, and the write's latency spread (p50, p99 per write).
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include "bench/ratio_reporter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/prefs.h"
#include "platform/world.h"

namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;

// A profile about the size the game keeps: the five facade keys plus ownership and
// achievement keys.
std::vector<std::string> ProfileKeys() {
  std::vector<std::string> keys = {"Coins",         "playerSelected", "UnlockedLevel",
                                   "SelectedLevel", "SelectedMode",   "Sound",
                                   "Controls",      "QualityLevel"};
  for (int n = 0; n < 10; ++n) keys.push_back("Vehicle" + std::to_string(n));
  for (int n = 1; n <= 6; ++n) {
    keys.push_back("Achievement" + std::to_string(n) + "Available");
    keys.push_back("Achievement" + std::to_string(n) + "Claimed");
  }
  return keys;
}

fs::path g_dir;

void InstallStore() {
  std::string tmpl = (fs::temp_directory_path() / "prefs_bench_XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  g_dir = tmpl;
  auto store = engine::SqlitePrefsStore::Open(g_dir / "prefs.db");
  int i = 0;
  for (auto& k : ProfileKeys()) store->Write(k, int32_t{i++});
  engine::World::Get().SetPrefs(std::shared_ptr<engine::PrefsStore>(std::move(store)));
}

std::unordered_map<std::string, int> BaselineMap() {
  std::unordered_map<std::string, int> m;
  int i = 0;
  for (auto& k : ProfileKeys()) m[k] = i++;
  return m;
}

void BM_GetInt_Store(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PlayerPrefs::GetInt("Coins", 0));
}
BENCHMARK(BM_GetInt_Store);

void BM_GetInt_Map(benchmark::State& state) {
  auto m = BaselineMap();
  const std::string key = "Coins";
  for (auto _ : state) {
    auto it = m.find(key);
    benchmark::DoNotOptimize(it == m.end() ? 0 : it->second);
  }
}
BENCHMARK(BM_GetInt_Map);

void BM_SetInt_Store(benchmark::State& state) {
  int32_t value = 0;
  for (auto _ : state) PlayerPrefs::SetInt("Coins", ++value);
}
BENCHMARK(BM_SetInt_Store);

void BM_SetInt_Map(benchmark::State& state) {
  auto m = BaselineMap();
  const std::string key = "Coins";
  int32_t value = 0;
  for (auto _ : state) {
    m[key] = ++value;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SetInt_Map);

// Each write timed alone, so the spread shows: checkpoints of the WAL land in the tail. The
// clock itself costs some tens of ns per write, which is why the ratios come from the runs above.
void BM_SetInt_Store_Latency(benchmark::State& state) {
  std::vector<double> ns;
  ns.reserve(static_cast<size_t>(state.max_iterations));
  int32_t value = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    PlayerPrefs::SetInt("Coins", ++value);
    auto t1 = std::chrono::steady_clock::now();
    double d = std::chrono::duration<double, std::nano>(t1 - t0).count();
    state.SetIterationTime(d * 1e-9);
    ns.push_back(d);
  }
  std::sort(ns.begin(), ns.end());
  auto at = [&](double q) {
    return ns[static_cast<size_t>(q * static_cast<double>(ns.size() - 1))];
  };
  state.counters["p50_ns"] = at(0.50);
  state.counters["p99_ns"] = at(0.99);
  state.counters["max_ns"] = ns.back();
}
BENCHMARK(BM_SetInt_Store_Latency)->UseManualTime()->Iterations(50000);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  InstallStore();

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  auto ratio = [&](const char* store, const char* map) {
    auto s = reporter.perIteration.find(store);
    auto m = reporter.perIteration.find(map);
    if (s == reporter.perIteration.end() || m == reporter.perIteration.end() || m->second <= 0)
      return;
    std::printf("%-16s / %-14s = %8.1fx\n", store, map, s->second / m->second);
  };
  std::printf("\nstore / baseline map, time per operation:\n");
  ratio("BM_GetInt_Store", "BM_GetInt_Map");
  ratio("BM_SetInt_Store", "BM_SetInt_Map");
  auto c = [&](const std::string& k) {
    auto it = reporter.counters.find(k);
    return it == reporter.counters.end() ? 0.0 : it->second;
  };
  const std::string lat = "BM_SetInt_Store_Latency";
  if (c(lat + ".p50_ns") > 0) {
    std::printf("SetInt store write latency: p50 %.0f ns, p99 %.0f ns, max %.0f ns\n",
                c(lat + ".p50_ns"), c(lat + ".p99_ns"), c(lat + ".max_ns"));
  }

  engine::World::Get().SetPrefs(nullptr);
  std::error_code ec;
  fs::remove_all(g_dir, ec);
  benchmark::Shutdown();
  return 0;
}
