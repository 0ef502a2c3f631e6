// How fast kwhash turns keyword lists of growing size into a lookup function, and how fast
// the generated lookup answers (it should not grow with the number of keywords).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "generated_words.h"
#include "platform.h"

namespace {

using kwtest::generated_words;

std::string join_lines(const std::vector<std::string>& words) {
  std::string s;
  for (const auto& w : words) s += w + "\n";
  return s;
}

const std::string kwhash_path = std::string(KORVEX_BIN_DIR) + "/kwhash";

void BM_Generate(benchmark::State& state) {
  const std::string input = join_lines(generated_words(static_cast<int>(state.range(0)), 12345));
  for (auto _ : state) {
    plat_run_result r = plat_run({kwhash_path}, {}, input);
    if (r.status != 0) {
      state.SkipWithError(("kwhash failed: " + r.err).c_str());
      break;
    }
    benchmark::DoNotOptimize(r.out.size());
  }
  state.counters["keywords"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_Generate)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
// Large keyword sets take seconds each: one run apiece.
BENCHMARK(BM_Generate)->Arg(10000)->Arg(50000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Compiles the lookup for N keywords once, then times lookups of the keywords and of as many
// other words; the iteration time is the timer program's own measurement.
void BM_Lookup(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string dir = plat_temp_dir() + "/kwhash-bench-" + std::to_string(plat_getpid()) + "-" + std::to_string(n);
  plat_mkdirs(dir.c_str());
  std::vector<std::string> keywords = generated_words(n, 777);
  std::vector<std::string> others = generated_words(2 * n, 999);
  plat_write_file((dir + "/keywords.txt").c_str(), join_lines(keywords));
  std::vector<std::string> probe = keywords;
  probe.insert(probe.end(), others.begin(), others.begin() + n);
  plat_write_file((dir + "/probe.txt").c_str(), join_lines(probe));

  plat_run_result gen = plat_run({kwhash_path, "--output-file=" + dir + "/gen.c", dir + "/keywords.txt"});
  plat_run_result cc = gen.status == 0 ? plat_run({"cc", "-O2", "-w", "-DKW_GENERATED=\"" + dir + "/gen.c\"", "-o",
                                                    dir + "/timer", std::string(BENCH_DATA_DIR) + "/lookup_timer.c"})
                                       : gen;
  if (cc.status != 0) {
    state.SkipWithError(("cannot build the lookup: " + cc.err).c_str());
    std::filesystem::remove_all(dir);
    return;
  }
  double ns = 0;
  for (auto _ : state) {
    plat_run_result r = plat_run({dir + "/timer", dir + "/probe.txt", "200"});
    ns = std::atof(r.out.c_str());
    state.SetIterationTime(ns * 1e-9 * static_cast<double>(probe.size()));
  }
  state.counters["ns_per_lookup"] = ns;
  state.counters["keywords"] = n;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Lookup)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
