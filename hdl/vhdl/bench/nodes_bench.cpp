// Field accesses on syntax-tree nodes: 10^7 reads and writes through the accessors.

#include <benchmark/benchmark.h>

#include <vector>

#include "vhdl/vhdl_nodes.h"

using namespace Vhdl::Nodes;

// Measures accessor cost on 1000 signal declarations whose identifiers are 1 to 1000. Initialize
// and node creation happen before the timed loop.
static void BM_Field_Accesses(benchmark::State& state) {
  Initialize();
  std::vector<Iir> nodes;
  for (int i = 0; i < 1000; i++) {
    Iir n = Create_Iir(Iir_Kind_Signal_Declaration);
    Set_Identifier(n, i + 1);
    nodes.push_back(n);
  }
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (int round = 0; round < 2500; round++)
      for (Iir n : nodes) {
        Set_Type(n, round);
        sum += Get_Identifier(n) + Get_Type(n);
        sum += Get_Visible_Flag(n);
        // The written value follows the parity of the round, so consecutive rounds write opposite
        // values.
        Set_Visible_Flag(n, (round & 1) != 0);
      }
    benchmark::DoNotOptimize(sum);
  }
  // Five accesses per node and round: 10^7 per iteration.
  state.SetItemsProcessed(state.iterations() * 2500 * 1000 * 5);
}
BENCHMARK(BM_Field_Accesses)->Unit(benchmark::kMillisecond);

// Initialize sits inside the timed loop, so its cost is measured together with the million
// creations.
static void BM_Create_Nodes(benchmark::State& state) {
  for (auto _ : state) {
    Initialize();
    for (int i = 0; i < 1000000; i++) benchmark::DoNotOptimize(Create_Iir(Iir_Kind_Integer_Literal));
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_Create_Nodes)->Unit(benchmark::kMillisecond);

// Supplies main, which runs every registered benchmark.
BENCHMARK_MAIN();
