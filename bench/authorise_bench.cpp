// One authorisation decision against the application's permission set, with a
// pre-parsed page address, compared with the floor: one find of the same key in
// a plain std::unordered_map<std::string, ...>.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "floor_ratio.hpp"
#include "permissions/permissions.hpp"
#include "util/names.hpp"
#include "util/url.hpp"

using namespace morvel;
using namespace morvel::permissions;

namespace {

// Times a granted and a refused permission decision, and a bare hash lookup as their floor. All
// three share one fixture, built on first use before any timed loop starts. Each decision's
// outcome is checked once beforehand, so a wrong answer skips the benchmark instead of timing the
// wrong path.
constexpr std::string_view kKey = "plugin:window|title";

struct Fixture {
  ResolvedTable table = build_resolved_table();
  FamilyRegistry families;
  util::Url local_page = *util::parse_absolute_url("morvel://localhost");
  util::Url remote_page = *util::parse_absolute_url("https://app.morvel.com");
  std::unordered_map<std::string, const ResolvedTable::Grants*> floor_map;

  Fixture() {
    for (std::string_view name : {"path", "event", "window", "webview", "app", "resources", "image", "menu"})
      families.add(std::string(name));
    families.add(std::string(names::kChannelFamily));
    // The values point at grants held by the table, so the table must stay unchanged and in place
    // while this map is used.
    for (const auto& [key, grants] : table.allowed) floor_map.emplace(key, &grants);
  }
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

void decide(benchmark::State& state, const util::Url& page, bool expect_ok) {
  const Fixture& f = fixture();
  // Converted once outside the loop; the call keeps a pointer to this view, which must outlive it.
  const util::UrlView view = page;
  Call call{kKey, "main", "main", &view};
  if (authorise(f.table, f.families, call).ok() != expect_ok) {
    state.SkipWithError("unexpected decision");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(call);  // the call is opaque to the optimiser each round
    auto result = authorise(f.table, f.families, call);
    benchmark::DoNotOptimize(result);
  }
}

void BM_GrantedLocal(benchmark::State& state) { decide(state, fixture().local_page, true); }
void BM_RefusedRemote(benchmark::State& state) { decide(state, fixture().remote_page, false); }

void BM_Floor(benchmark::State& state) {
  const Fixture& f = fixture();
  // Built before the loop so that the floor excludes string construction.
  std::string key(kKey);
  for (auto _ : state) {
    benchmark::DoNotOptimize(key);
    auto it = f.floor_map.find(key);
    benchmark::DoNotOptimize(it);
  }
}

BENCHMARK(BM_GrantedLocal)->Name("authorise/granted_local");
BENCHMARK(BM_RefusedRemote)->Name("authorise/refused_remote");
BENCHMARK(BM_Floor)->Name("floor/unordered_map_find");

// Initialising this constant registers both comparisons before main. Names must match those
// registered above; with a 20 ns floor, the target allows 80 ns.
const bool kCompared =
    bench::compare_with_floor("authorise/granted_local", "floor/unordered_map_find", 4.0) &&
    bench::compare_with_floor("authorise/refused_remote", "floor/unordered_map_find", 4.0);

}  // namespace
