// The main of every benchmark: runs the registered benchmarks with the usual
// console output, then prints a summary of ratios against their floors.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "floor_ratio.hpp"

namespace morvel::bench {
namespace {

struct Comparison {
  std::string measured;
  std::string floor;
  double target;
};

std::vector<Comparison>& comparisons() {
  static std::vector<Comparison> list;
  return list;
}

// Console output as usual, and every iteration run's CPU time per iteration
// (in ns) kept by benchmark name.
class CapturingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const double ns = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      times_[run.benchmark_name()].push_back(ns);
    }
  }

  // The median and the minimum over repetitions; nothing when the benchmark
  // did not run.
  struct Summary {
    double median;
    double min;
  };
  [[nodiscard]] std::optional<Summary> summary(const std::string& name) const {
    auto it = times_.find(name);
    if (it == times_.end() || it->second.empty()) return std::nullopt;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    return Summary{v[v.size() / 2], v.front()};
  }

 private:
  std::map<std::string, std::vector<double>> times_;
};

}  // namespace

bool compare_with_floor(std::string measured, std::string floor, double target_ratio) {
  comparisons().push_back({std::move(measured), std::move(floor), target_ratio});
  return true;
}

}  // namespace morvel::bench

int main(int argc, char** argv) {
  using namespace morvel::bench;
  // Unless the command line says otherwise: several repetitions, interleaved
  // in random order, so that a subject and its floor see the same machine
  // (a busy build machine slows whatever runs during a burst).
  std::vector<char*> args(argv, argv + argc);
  auto given = [&](std::string_view flag) {
    return std::any_of(args.begin() + 1, args.end(),
                       [&](const char* a) { return std::string_view(a).starts_with(flag); });
  };
  std::string repetitions = "--benchmark_repetitions=9";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string min_time = "--benchmark_min_time=0.2";
  if (!given("--benchmark_repetitions")) args.push_back(repetitions.data());
  if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave.data());
  if (!given("--benchmark_min_time")) args.push_back(min_time.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  argc = count;
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CapturingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  if (comparisons().empty()) return 0;
  // CPU time per iteration, median over repetitions (minimum in brackets).
  std::printf("\n%-32s %16s %16s %14s %7s\n", "benchmark", "ns (min)", "floor ns (min)", "ratio (min)",
              "target");
  for (const auto& c : comparisons()) {
    const auto m = reporter.summary(c.measured);
    const auto f = reporter.summary(c.floor);
    if (!m || !f || f->median <= 0 || f->min <= 0) {
      std::printf("%-32s not run, or its floor %s was not\n", c.measured.c_str(), c.floor.c_str());
      continue;
    }
    const double ratio = m->median / f->median;
    std::printf("%-32s %7.2f (%6.2f) %7.2f (%6.2f) %5.2f (%5.2f) %6.1fx %s\n", c.measured.c_str(), m->median,
                m->min, f->median, f->min, ratio, m->min / f->min, c.target,
                ratio <= c.target ? "within" : "OVER");
  }
  return 0;
}
