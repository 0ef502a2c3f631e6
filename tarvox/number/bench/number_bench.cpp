// 10^7 additions and multiplications of numbers at 32, 64 and 300 bits: operations per
// second. Each iteration computes into a destination from two operands, as constant
// folding does.

#include <benchmark/benchmark.h>

#include "TqNumber.h"

namespace {
constexpr int64_t kOperations = 10000000;

template <bool Multiply>
void numberOp(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    TqNumber a{nullptr, width, 0x9e3779b9U};
    TqNumber b{nullptr, width, 0x7f4a7c15U};
    for (int bit = 33; bit < width; bit += 7) a.setBit(bit, '1');
    for (int bit = 40; bit < width; bit += 5) b.setBit(bit, '1');
    TqNumber out{nullptr, width, 0};
    for (auto _ : state) {
        if constexpr (Multiply) {
            out.opMul(a, b);
        } else {
            out.opAdd(a, b);
        }
        benchmark::DoNotOptimize(out.word(0));
    }
    state.counters["ops/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
}  // namespace

BENCHMARK(numberOp<false>)->Name("opAdd")->Arg(32)->Arg(64)->Arg(300)->Iterations(kOperations);
BENCHMARK(numberOp<true>)->Name("opMul")->Arg(32)->Arg(64)->Arg(300)->Iterations(kOperations);

BENCHMARK_MAIN();
