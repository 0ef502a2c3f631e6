// A 1,000-stage CMOS ring oscillator (2,000 transistors) of level 1 and of level 3:
// - RingTransient: 10^4 fixed time steps of the transient analysis through the engine's
//   Newton iteration; reports the time per Newton iteration (load + factor + solve).
// - LoadPass: the MOSFET load alone over the 2,000 transistors, as one Newton iteration
//   calls it; reports the time per pass and per transistor.
// Set KORVEX_MOS_BENCH_STEPS to shorten the transient (default 10000).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "devkit.h"
#include "mos.h"
#include "niter.h"

namespace {

constexpr int kStages = 1000;

void install() {
  static bool done = false;
  if (done) return;
  done = true;
  devkit::install();
  MOSregister();
}

// Builds the ring; returns the transistor kind index.
int buildRing(devkit::Circuit& c, int level) {
  const std::string kind = "Mos" + std::to_string(level);
  GENmodel* n = c.model(kind, "n");
  GENmodel* p = c.model(kind, "p");
  IFvalue flag;
  flag.iValue = 1;
  CKTsetModelParmByKeyword("pmos", &flag, c.ckt(), p->GENmodType, p);
  for (GENmodel* m : {n, p}) {
    c.setModel(m, "vto", m == n ? 0.7 : -0.7);
    c.setModel(m, "kp", m == n ? 1e-4 : 5e-5);
    c.setModel(m, "gamma", 0.4);
    c.setModel(m, "lambda", 0.02);
    c.setModel(m, "cgso", 1e-10);
    c.setModel(m, "cgdo", 1e-10);
    c.setModel(m, "cj", 1e-4);
    c.setModel(m, "cjsw", 1e-10);
  }
  GENinstance* vdd = c.add("Vsource", "vdd", {"vdd", "0"});
  c.set(vdd, "dc", 3.3);
  for (int s = 0; s < kStages; s++) {
    std::string in = "n" + std::to_string(s), out = "n" + std::to_string((s + 1) % kStages);
    GENinstance* mn = c.add(kind, "mn" + std::to_string(s), {out, in, "0", "0"}, n);
    GENinstance* mp = c.add(kind, "mp" + std::to_string(s), {out, in, "vdd", "vdd"}, p);
    c.set(mn, "w", s == 0 ? 6e-6 : 2e-6);
    c.set(mn, "l", 1e-6);
    c.set(mn, "ad", 4e-12);
    c.set(mn, "pd", 8e-6);
    c.set(mp, "w", 4e-6);
    c.set(mp, "l", 1e-6);
    c.set(mp, "ad", 8e-12);
    c.set(mp, "pd", 12e-6);
  }
  return n->GENmodType;
}

void RingTransient(benchmark::State& state) {
  install();
  const int level = static_cast<int>(state.range(0));
  const char* env = std::getenv("KORVEX_MOS_BENCH_STEPS");
  const int steps = env ? std::atoi(env) : 10000;
  for (auto _ : state) {
    devkit::Circuit c;
    buildRing(c, level);
    if (c.setup()) {
      state.SkipWithError("setup failed");
      return;
    }
    const double h = 5e-12;
    c.ckt()->CKTstat->STATnumIter = 0;
    auto t0 = std::chrono::steady_clock::now();
    int err = c.tran(steps * h, h, [](double) {}, true);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (err) {
      state.SkipWithError("transient failed");
      return;
    }
    int iters = c.ckt()->CKTstat->STATnumIter;
    state.SetIterationTime(secs);
    state.counters["newton_iterations"] = iters;
    state.counters["us_per_newton_iteration"] = iters ? secs / iters * 1e6 : 0;
    state.counters["time_steps"] = steps;
  }
}

void LoadPass(benchmark::State& state) {
  install();
  const int level = static_cast<int>(state.range(0));
  devkit::Circuit c;
  int kind = buildRing(c, level);
  if (c.setup()) {
    state.SkipWithError("setup failed");
    return;
  }
  // The load is timed at the voltages the operating-point iteration reaches; the pass does
  // the same work whether or not the iteration met its tolerances.
  int opErr = c.op(MODETRANOP);
  state.counters["op_converged"] = opErr == 0;
  CKTcircuit* ckt = c.ckt();
  SPICEdev* dev = DEVices[kind];
  ckt->CKTmodeWord = MODETRANOP | MODEINITFLOAT;
  for (auto _ : state) {
    int err = dev->DEVload(ckt->CKTmodelHeads[kind], ckt);
    benchmark::DoNotOptimize(err);
  }
  state.counters["ns_per_transistor"] =
      benchmark::Counter(2.0 * kStages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(RingTransient)->Arg(1)->Arg(3)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(LoadPass)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
