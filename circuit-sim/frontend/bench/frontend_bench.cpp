// Timing of the command interpreter through the real program: a long control loop on a plot
// that holds many vectors, and the column listing of a long vector.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform.h"

namespace {

std::string corvane() { return std::string(KORVEX_BIN_DIR) + "/corvane"; }

std::string write_deck(const std::string& name, const std::string& control) {
  std::string path = plat_temp_dir() + "/" + name;
  std::string text = "benchmark deck\n.control\n" + control + "set sim_status = 0\n.endc\n.end\n";
  plat_write_file(path.c_str(), text);
  return path;
}

// 10,000 rounds of a while loop (condition, two assignments) in a plot with 10,000 vectors.
void BM_ControlLoop(benchmark::State& state) {
  std::string control =
      "setplot new\n"
      "compose names start=1 stop=10000 step=1\n"
      "let k = 0\n"
      "while k < 10000\n"
      "  let vv = k\n"
      "  let k = k + 1\n"
      "end\n"
      "echo done $&k\n";
  // The plot gets its 10,000 vectors from a script that a loop of its own writes first.
  std::string make =
      "let n = 0\n"
      "repeat 10000\n"
      "  let v$&n = n\n"
      "  let n = n + 1\n"
      "end\n";
  std::string deck = write_deck("corvane_bench_loop.cir", "setplot new\n" + make + control);
  for (auto _ : state) {
    plat_run_result r = plat_run({corvane(), "-b", "-n", deck});
    if (r.status != 0 || r.out.find("done 10000") == std::string::npos) state.SkipWithError("run failed");
  }
  state.counters["iterations_per_second"] = benchmark::Counter(20000.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ControlLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// print col of a vector of 10^6 points.
void BM_PrintColumn(benchmark::State& state) {
  std::string deck = write_deck("corvane_bench_print.cir",
                                "setplot new\nlet big = vector(1000000)\nset nobreak\nprint col big > big.txt\n");
  for (auto _ : state) {
    plat_run_result r = plat_run({corvane(), "-b", "-n", deck}, plat_temp_dir());
    if (r.status != 0) state.SkipWithError("run failed");
  }
  state.counters["points_per_second"] = benchmark::Counter(1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PrintColumn)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
