#pragma once
// Console reporter that also keeps each benchmark's real time per iteration, so a program can
// print its ratios against a baseline measured in the same run. Runs are kept under both their
// function name ("BM_Frame") and their full name without the iteration count
// ("BM_Frame/100/300").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/log.h"

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs)
      if (r.run_type == Run::RT_Iteration) {
        std::string name = r.benchmark_name();
        name = name.substr(0, name.find("/iterations:"));
        perIteration[name] = r.GetAdjustedRealTime();
        perIteration[r.run_name.function_name] = r.GetAdjustedRealTime();
        for (auto& [counter, c] : r.counters)
          counters[r.run_name.function_name + "." + counter] = c.value;
      }
    ConsoleReporter::ReportRuns(runs);
  }
  // Real time per iteration in the benchmark's unit; 0 for a benchmark that did not run.
  double Time(const std::string& name) const {
    auto it = perIteration.find(name);
    return it == perIteration.end() ? 0.0 : it->second;
  }
  // Prints "<count><label> = <ratio>x" for each count that both "<ours><count>" and
  // "<base><count>" ran with.
  void PrintRatios(std::initializer_list<const char*> countsRun, const std::string& ours,
                   const std::string& base, const char* label) const {
    for (const char* n : countsRun) {
      double a = Time(ours + n), b = Time(base + n);
      if (a > 0 && b > 0) std::printf("%s%s = %.2fx\n", n, label, a / b);
    }
  }
  std::map<std::string, double> perIteration;
  // User counters by function name and counter: "BM_Latency.p99_ns".
  std::map<std::string, double> counters;
};

// Runs the benchmarks the command line asks for, with the game's log silenced so it does not
// mix with the report. False when the command line has an argument the library does not know.
inline bool RunBenchmarks(int argc, char** argv, RatioReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  engine::Debug::SetSink([](const engine::LogEntry&) {});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return true;
}
