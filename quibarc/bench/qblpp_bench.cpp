// Preprocessor throughput on a generated 50 MB source full of macro uses, in MB/s.

#include <benchmark/benchmark.h>

#include <string>

#include "qpp.h"

namespace {

// The header defines WIDTH, ADD with a default argument and REG, and then whole blocks are
// appended until the size reaches BYTES, so the result is slightly larger than asked.
std::string make_source(size_t bytes) {
  std::string s =
      "`define WIDTH 32\n`define ADD(a, b=1) ((a) + (b))\n`define REG(n) reg [`WIDTH-1:0] n;\n"
      "`timescale 1ns/1ps\n";
  unsigned i = 0;
  while (s.size() < bytes) {
    std::string n = std::to_string(i++);
    s += "`REG(r" + n + ") // register " + n + "\n";
    s += "`ifdef WIDTH\nassign w" + n + " = `ADD(r" + n + ", `WIDTH) + `ADD(x" + n + ");\n`else\nskipped\n`endif\n";
    s += "/* a block comment */ always @(posedge clk) r" + n + " <= \"text\";\n";
  }
  return s;
}

void BM_QblppThroughput(benchmark::State& state) {
  // Static, so the 50 MiB (52428800 byte) source is built once and not counted in the timed loop.
  static const std::string src = make_source(50u << 20);
  std::string out;
  // Reserving twice the input up front keeps buffer growth out of the measured time.
  out.reserve(src.size() * 2);
  for (auto _ : state) {
    // Each run starts from reset preprocessor state, so macros defined in one run are not already
    // present in the next.
    qpp_reset();
    out.clear();
    qpp_set_output(out, nullptr);
    qpp_push_text("bench.v", src);
    qpp_scan();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)src.size());
  // Dividing by 1e6 gives decimal megabytes, and the iteration-invariant rate divides by time per
  // run.
  state.counters["MB/s"] = benchmark::Counter((double)src.size() / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  // A final reset releases the state left by the last run.
  qpp_reset();
}
BENCHMARK(BM_QblppThroughput)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
