// Factor + solve of the MNA matrix of a resistor grid on our Sparse package and on KLU:
// time per refactorisation (the Newton-iteration path: load, refactor with the kept pivot
// order, solve) and per full factorisation with ordering. Also counts heap allocations
// made by the refactor + solve path, which must be zero.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "grid.h"

// Counting allocator hook: every malloc/calloc/realloc in this process is counted.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
static long allocations = 0;
extern "C" void* malloc(size_t n) {
  allocations++;
  return __libc_malloc(n);
}
extern "C" void* calloc(size_t a, size_t b) {
  allocations++;
  return __libc_calloc(a, b);
}
extern "C" void* realloc(void* p, size_t n) {
  allocations++;
  return __libc_realloc(p, n);
}

static void refactorSolve(benchmark::State& state, bool klu) {
  GridMatrix g;
  gridBuild(g, static_cast<int>(state.range(0)), klu);
  if (SMPfactorReal(&g.m, 1e-13, 1e-3, 0.0) != 0) {
    state.SkipWithError("factorisation failed");
    return;
  }
  double scale = 1.0;
  long before = allocations;
  long iterations = 0;
  for (auto _ : state) {
    scale = scale == 1.0 ? 1.01 : 1.0;
    gridLoad(g, scale);
    if (SMPrefactorReal(&g.m, 1e-13, 0.0) != 0 || SMPsolveReal(&g.m, g.rhs.data(), nullptr) != 0) {
      state.SkipWithError("refactor/solve failed");
      break;
    }
    benchmark::DoNotOptimize(g.rhs.data());
    iterations++;
  }
  state.counters["allocs_per_iter"] = iterations ? static_cast<double>(allocations - before) / iterations : 0;
  state.counters["equations"] = g.equations;
  state.counters["fillins"] = SMPfillinCount(&g.m);
  gridFree(g);
}

static void orderFactorSolve(benchmark::State& state, bool klu) {
  for (auto _ : state) {
    state.PauseTiming();
    GridMatrix g;
    gridBuild(g, static_cast<int>(state.range(0)), klu);
    state.ResumeTiming();
    if (SMPfactorReal(&g.m, 1e-13, 1e-3, 0.0) != 0 || SMPsolveReal(&g.m, g.rhs.data(), nullptr) != 0)
      state.SkipWithError("factorisation failed");
    state.PauseTiming();
    gridFree(g);
    state.ResumeTiming();
  }
}

static void SparseRefactorSolve(benchmark::State& s) { refactorSolve(s, false); }
static void KLURefactorSolve(benchmark::State& s) { refactorSolve(s, true); }
static void SparseOrderFactorSolve(benchmark::State& s) { orderFactorSolve(s, false); }
static void KLUOrderFactorSolve(benchmark::State& s) { orderFactorSolve(s, true); }

// The ordering of our Sparse package takes seconds on the 100 x 100 grid and grows fast,
// so its cases stop there; KLU also runs a 300 x 300 grid (90k equations).
BENCHMARK(SparseRefactorSolve)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(KLURefactorSolve)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(SparseOrderFactorSolve)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(KLUOrderFactorSolve)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
