// Output and measurement costs: a 10k-node RC ladder transient streamed into a binary raw file
// by the real program, reading back a raw file of about 100 MB, and measurements over 10^6
// points.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "alloc.h"
#include "dvec.h"
#include "measure.h"
#include "platform.h"
#include "rawfile.h"

namespace {

// The process id in the name keeps the files of concurrent benchmark runs apart.
std::string temp_path(const char* name) { return plat_temp_dir() + "/corvane_bench_" + std::to_string(getpid()) + name; }

void BM_RcLadderTransientToBinaryRaw(benchmark::State& state) {
  const int nodes = 10000;
  std::string deck = temp_path("_ladder.cir"), raw = temp_path("_ladder.raw");
  FILE* fp = fopen(deck.c_str(), "w");
  fprintf(fp, "rc ladder\nV1 n0 0 PULSE(0 1 0 1n 1n 1 2)\n");
  // Each section is a 10-ohm resistor from the previous node and a 1p capacitor to ground, so node
  // n10000 is the far end of the ladder.
  for (int i = 1; i <= nodes; i++) fprintf(fp, "R%d n%d n%d 10\nC%d n%d 0 1p\n", i, i - 1, i, i, i);
  fprintf(fp, ".tran 1n 100n\n.end\n");
  fclose(fp);
  std::string corvane = std::string(KORVEX_BIN_DIR) + "/corvane";
  for (auto _ : state) {
    // Every iteration rewrites the same raw path; a nonzero exit status skips the benchmark with
    // the program's error text.
    plat_run_result r = plat_run({corvane, "-b", "-r", raw, deck});
    if (r.status != 0) state.SkipWithError(r.err.c_str());
  }
  unlink(deck.c_str());
  unlink(raw.c_str());
}
// Only one iteration runs, because each one is a full transient of the 10k-node ladder.
BENCHMARK(BM_RcLadderTransientToBinaryRaw)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReadRaw100MB(benchmark::State& state) {
  const int vars = 13, points = 1000000;  // 13 x 10^6 x 8 bytes: about 100 MB
  std::string raw = temp_path("_big.raw");
  FILE* fp = fopen(raw.c_str(), "wb");
  // The header is in text form with variable 0 as time. It is followed by the Binary: marker and
  // then by point-major rows of 8-byte doubles.
  fprintf(fp, "Title: big\nDate: now\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: %d\nNo. Points: %d\n"
              "Variables:\n\t0\ttime\ttime\n",
          vars, points);
  for (int v = 1; v < vars; v++) fprintf(fp, "\t%d\tv(n%d)\tvoltage\n", v, v);
  fprintf(fp, "Binary:\n");
  std::vector<double> row(vars);
  // Each point writes one row: the time in 1 ns steps, then 12 sines, each with its own frequency.
  for (int p = 0; p < points; p++) {
    row[0] = p * 1e-9;
    for (int v = 1; v < vars; v++) row[v] = std::sin(p * 1e-3 * v);
    fwrite(row.data(), sizeof(double), vars, fp);
  }
  fclose(fp);
  for (auto _ : state) {
    plot* pl = raw_read(raw.c_str());
    if (!pl) state.SkipWithError("raw file not read");
    // raw_read may return a chain of plots, and each one is freed before the next iteration.
    while (pl) {
      plot* n = pl->pl_next;
      plot_free_record(pl);
      pl = n;
    }
  }
  // Only the data rows are counted: 13 x 10^6 x 8 = 104,000,000 bytes per iteration.
  state.SetBytesProcessed(state.iterations() * (int64_t)vars * points * 8);
  unlink(raw.c_str());
}
BENCHMARK(BM_ReadRaw100MB)->Unit(benchmark::kMillisecond);

void BM_Measure1MPoints(benchmark::State& state) {
  const int n = 1000000;
  plot* pl = plot_create("transient");
  pl->pl_name = copy_string("Transient Analysis");
  plot_push(pl);
  plot_make_current(pl);
  // Both vectors get room for n points, and the loop below writes their data directly.
  dvec* t = dvec_create(copy_string("time"), SV_TIME, static_cast<short>(DV_REAL | DV_PERMANENT), n, nullptr);
  dvec* v = dvec_create(copy_string("out"), SV_VOLTAGE, static_cast<short>(DV_REAL | DV_PERMANENT), n, nullptr);
  for (int i = 0; i < n; i++) {
    t->v_realdata[i] = i * 1e-9;
    // The output is 1 - exp(-t / 100 us), so it crosses 0.63212 near t = 100 us, at point 100,000
    // of the million.
    v->v_realdata[i] = 1 - std::exp(-i * 1e-9 / 1e-4);
  }
  t->v_plot = v->v_plot = pl;
  vec_new(v);
  vec_new(t);
  // time becomes the plot's scale, the axis the measurements run over.
  pl->pl_scale = t;
  // The benchmark argument picks one of the three word lists: a when crossing, an rms or a max of
  // v(out).
  const std::vector<std::string> kinds[] = {{"tran", "x", "when", "v(out)=0.63212"},
                                            {"tran", "x", "rms", "v(out)"},
                                            {"tran", "x", "max", "v(out)"}};
  const auto& words = kinds[state.range(0)];
  for (auto _ : state) {
    double r = 0;
    std::string name;
    fflush(stdout);
    // A nonzero return skips the benchmark; DoNotOptimize keeps the result from being discarded.
    if (measure_words(words, &r, &name) != 0) state.SkipWithError("measurement failed");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Measure1MPoints)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
