// Option reading from nested option files, and control-file rule lookups.

#include <benchmark/benchmark.h>

#include <random>

#include "TqControlStore.h"
#include "TqFileLine.h"
#include "TqOptions.h"
#include "testkit.h"

namespace {

// 10^4 options spread over 100 option files, each naming the next.
void BM_NestedOptionFiles(benchmark::State& state) {
    // Writes o0.f to o99.f; each file holds 50 lines of "-trace-depth N -fno-gate", which is 100
    // options per file.
    testkit::TempDir dir;
    const int files = 100;
    const int perFile = 100;
    for (int f = 0; f < files; ++f) {
        std::string text;
        for (int i = 0; i < perFile / 2; ++i) text += "-trace-depth " + std::to_string(i) + " -fno-gate\n";
        // Every file except the last names the next one by full path, so reading o0.f alone walks
        // the whole chain of 100 nested files.
        if (f + 1 < files) text += "-f " + dir.file("o" + std::to_string(f + 1) + ".f") + "\n";
        dir.write("o" + std::to_string(f) + ".f", text);
    }
    const std::string first = dir.file("o0.f");
    FileLine fl{"<command-line>"};
    for (auto _ : state) {
        // A new option state is built on each pass so that lists and values from the previous pass
        // do not pile up.
        TqOptions opt;
        std::vector<const char*> argv{"-f", first.c_str()};
        opt.parseOptsList(&fl, ".", 2, argv.data());
        benchmark::DoNotOptimize(opt.traceDepth);
    }
    // 100 files times 100 options gives 10000 options per pass; the rate counter multiplies that
    // by the iteration count and divides by the elapsed time.
    state.counters["options"] = files * perFile;
    state.counters["options/s"] = benchmark::Counter(files * perFile, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_NestedOptionFiles)->Unit(benchmark::kMillisecond);

// 10^5 line-range rules over 100 file patterns, looked up 10^7 times at random lines.
void BM_ControlRuleLookups(benchmark::State& state) {
    // The store is global, so rules left by earlier runs are cleared before these are added and
    // again at the end.
    TqControlStore::clear();
    std::mt19937 rng{12345};
    for (int i = 0; i < 100000; ++i) {
        // lo falls in 1..100000 and len in 0..49, so every range has lo >= 1 and hi >= lo, which
        // addIgnore accepts.
        const int32_t lo = 1 + static_cast<int32_t>(rng() % 100000);
        const int32_t len = static_cast<int32_t>(rng() % 50);
        // Two rules in three switch WIDTH and one in three switch the lint group; every fifth rule
        // enables instead of disabling. Each pattern "fN*" gets 1000 rules, and a name such as
        // f12.v matches both f1* and f12*.
        TqControlStore::addIgnore(i % 3 ? TqErrorCode::WIDTH : TqErrorCode::I_LINT, (i % 5) == 0,
                                  "f" + std::to_string(i % 100) + "*", lo, lo + len);
    }
    std::vector<std::string> names;
    for (int f = 0; f < 100; ++f) names.push_back("f" + std::to_string(f) + ".v");
    const int64_t lookups = 10000000;
    for (auto _ : state) {
        int64_t enabled = 0;
        // The generator is reseeded on each pass, so every pass looks up the same 10^7 lines.
        std::mt19937 pick{7};
        for (int64_t i = 0; i < lookups; ++i) {
            // Every name fN.v matches its own pattern "fN*", so resolve finds rules for each name
            // here.
            TqControlRules* const rulesp = TqControlStore::resolve(names[i % 100]);
            enabled += rulesp->enabledAt(1 + static_cast<int32_t>(pick() % 100000)).test(TqErrorCode::WIDTH);
        }
        benchmark::DoNotOptimize(enabled);
    }
    state.counters["lookups/s"] = benchmark::Counter(static_cast<double>(lookups), benchmark::Counter::kIsIterationInvariantRate);
    TqControlStore::clear();
}
// A single pass is enough because one pass already does 10^7 lookups.
BENCHMARK(BM_ControlRuleLookups)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
