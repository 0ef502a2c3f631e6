// Building, cloning and hashing a tree of about a million nodes: nodes per second, and the
// bytes each node takes.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include "AstNodes.h"
#include "TqFileLine.h"
#include "TqHasher.h"

namespace {

// One FileLine is shared by every node of every tree and is never freed.
FileLine* benchFileLine() {
    static FileLine* const s_flp = new FileLine{"bench.v"};
    return s_flp;
}

// A balanced sum over constants and variable references: 2^20 - 1 nodes.
AstNodeExpr* buildTree(int levels, uint32_t& seed) {
    // A tree of L levels has 2^L - 1 nodes, so 20 levels give 1,048,575, the value of NODES.
    if (levels == 1) {
        // This is a linear congruential step. Bit 16 picks a constant or a variable reference, and
        // the constant is seed >> 20, which lies in 0 to 4095. Starting from the same seed always
        // gives the same tree.
        seed = seed * 1103515245u + 12345u;
        if (seed & 0x10000) return new AstConst{benchFileLine(), seed >> 20};
        AstVarRef* const refp = new AstVarRef{benchFileLine()};
        refp->name("v");
        return refp;
    }
    AstAdd* const addp = new AstAdd{benchFileLine()};
    addp->lhsp(buildTree(levels - 1, seed));
    addp->rhsp(buildTree(levels - 1, seed));
    return addp;
}

constexpr int LEVELS = 20;
constexpr double NODES = (1 << LEVELS) - 1;

void BM_Build(benchmark::State& state) {
    for (auto _ : state) {
        uint32_t seed = 1;
        // uordblks is the heap bytes in use. The growth across one build, divided by NODES, gives
        // the average bytes per node.
        const size_t before = mallinfo2().uordblks;
        AstNodeExpr* const treep = buildTree(LEVELS, seed);
        state.counters["bytes_per_node"] = static_cast<double>(mallinfo2().uordblks - before) / NODES;
        // Deleting the tree is kept out of the timed part.
        state.PauseTiming();
        treep->deleteTree();
        state.ResumeTiming();
    }
    // kIsRate divides the total nodes built by the elapsed time.
    state.counters["nodes_per_s"] = benchmark::Counter(NODES * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["sizeof_AstAdd"] = sizeof(AstAdd);
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond);

void BM_Clone(benchmark::State& state) {
    uint32_t seed = 1;
    AstNodeExpr* const treep = buildTree(LEVELS, seed);
    for (auto _ : state) {
        // Only the clone is timed. Deleting the copy is paused out.
        AstNode* const copyp = treep->cloneTree(false);
        state.PauseTiming();
        copyp->deleteTree();
        state.ResumeTiming();
    }
    state.counters["nodes_per_s"] = benchmark::Counter(NODES * state.iterations(), benchmark::Counter::kIsRate);
    treep->deleteTree();
}
BENCHMARK(BM_Clone)->Unit(benchmark::kMillisecond);

void BM_Hash(benchmark::State& state) {
    uint32_t seed = 1;
    AstNodeExpr* const treep = buildTree(LEVELS, seed);
    for (auto _ : state) {
        TqHasher hasher;  // a fresh slot-4 generation: nothing cached
        // DoNotOptimize keeps the hash call from being dropped as unused.
        benchmark::DoNotOptimize(hasher(treep));
    }
    state.counters["nodes_per_s"] = benchmark::Counter(NODES * state.iterations(), benchmark::Counter::kIsRate);
    treep->deleteTree();
}
BENCHMARK(BM_Hash)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
