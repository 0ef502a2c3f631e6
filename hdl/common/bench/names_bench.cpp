// Interning names: 10^6 new names, then 10^6 lookups of existing ones.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "common/name_table.h"

// Times building from scratch. Initialize runs inside each iteration, so every name is new again,
// while the texts are built once outside the timed loop.
static void BM_Intern_Million(benchmark::State& state) {
  std::vector<std::string> texts;
  texts.reserve(1000000);
  // 999999 * 7919 is about 7.9e9, beyond int, hence the long long product.
  for (int i = 0; i < 1000000; i++) texts.push_back("signal_" + std::to_string(static_cast<long long>(i) * 7919));
  for (auto _ : state) {
    Name_Table::Initialize();
    for (const std::string& t : texts) benchmark::DoNotOptimize(Name_Table::Get_Identifier(t));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_Intern_Million)->Unit(benchmark::kMillisecond);

// Interns every name once before timing, so each timed Get_Identifier finds an existing entry.
static void BM_Lookup_Million(benchmark::State& state) {
  Name_Table::Initialize();
  std::vector<std::string> texts;
  for (int i = 0; i < 1000000; i++) {
    texts.push_back("port_" + std::to_string(i));
    Name_Table::Get_Identifier(texts.back());
  }
  for (auto _ : state)
    for (const std::string& t : texts) benchmark::DoNotOptimize(Name_Table::Get_Identifier(t));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_Lookup_Million)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
