// Device-load throughput: the load of 10^5 resistor and 10^5 diode instances per Newton
// iteration (time per iteration, instances per second), and a single lossy line over
// 10^5 transient steps (time per step).

#include <benchmark/benchmark.h>

#include <string>

#include "devkit.h"
#include "niter.h"

namespace {

// Builds n resistor-diode branches fed from one 5 V source, solves the operating point once, and
// then times only repeated full loads at that solution. Resistor k has 1000 + k ohms, so each
// branch has its own value.
void BM_LoadResistorsAndDiodes(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  devkit::Circuit c;
  GENinstance* v = c.add("Vsource", "v1", {"in", "0"});
  c.set(v, "dc", 5.0);
  GENmodel* dm = c.model("Diode", "dmod");
  c.setModel(dm, "rs", 1.0);
  c.setModel(dm, "cjo", 1e-12);
  for (int k = 0; k < n; k++) {
    std::string node = "n" + std::to_string(k);
    c.set(c.add("Resistor", "r" + std::to_string(k), {"in", node}), "r", 1000.0 + k);
    c.add("Diode", "d" + std::to_string(k), {node, "0"}, dm);
  }
  if (c.setup() != 0 || c.op() != 0) {
    state.SkipWithError("operating point failed");
    return;
  }
  CKTcircuit* ckt = c.ckt();
  // The mode word is set once and never changed inside the timed loop, so every load runs under
  // the same mode.
  ckt->CKTmodeWord = MODEDCOP | MODEINITFLOAT;
  for (auto _ : state) {
    CKTloadReal(ckt);
    // Keeps the compiler from treating the matrix writes of one load as dead between iterations.
    benchmark::ClobberMemory();
  }
  // Each iteration loads 2n instances, one resistor and one diode per branch. The rate counter
  // turns that into instances per second.
  state.counters["instances/s"] =
      benchmark::Counter(2.0 * n * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadResistorsAndDiodes)->Arg(100000)->Unit(benchmark::kMillisecond);

// A 50-ohm source and load around one lossy line, driven by a 1 V, 50 MHz sine. Only the transient
// is timed; construction and setup are paused.
void BM_LossyLineTransient(benchmark::State& state) {
  const int steps = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    devkit::Circuit c;
    GENinstance* v = c.add("Vsource", "v1", {"s", "0"});
    c.setVec(v, "sin", {0, 1, 50e6});
    c.set(c.add("Resistor", "rs", {"s", "a"}), "r", 50.0);
    GENmodel* m = c.model("TransLine", "tmod");
    c.setModel(m, "r", 10.0);
    c.setModel(m, "l", 250e-9);
    c.setModel(m, "c", 100e-12);
    c.setModel(m, "g", 0.0);
    c.setModel(m, "length", 0.2);
    c.add("TransLine", "t1", {"a", "b"}, m);
    c.set(c.add("Resistor", "rl", {"b", "0"}), "r", 50.0);
    c.setup();
    state.ResumeTiming();
    // The fixed 0.1 ns step sets the stop time. For example, 100000 steps give 10 us, and the
    // output callback does nothing.
    if (c.tran(steps * 0.1e-9, 0.1e-9, [](double) {}) != 0) state.SkipWithError("transient failed");
  }
  // Steps per second over all runs, for example 100000 steps times the run count.
  state.counters["steps/s"] =
      benchmark::Counter(static_cast<double>(steps) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LossyLineTransient)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
