// Transient of an RC ladder and an AC sweep of the same ladder, built from the engine's test
// kit: time points per second, frequencies per second, and the engine's own load, factor
// and solve times per run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "analysis.h"
#include "enghooks.h"
#include "frontend_services.h"
#include "kit.h"

namespace {

// Source v1 at n0 feeds a chain of stages, each a 100 Ω series resistor into node n(i+1) with 1 nF
// to ground. For example, 1000 stages gives nodes n0..n1000, 2000 passive elements, and a 100 ns
// time constant per stage.
void ladder(kit::Circuit& c, int stages) {
  c.vsource("v1", "n0", "0", 1.0, 1.0);
  for (int i = 0; i < stages; i++) {
    std::string a = "n" + std::to_string(i), b = "n" + std::to_string(i + 1);
    c.resistor("r" + std::to_string(i), a, b, 100.0);
    c.capacitor("c" + std::to_string(i), b, "0", 1e-9);
  }
}

// Analysis parameters are set by numeric id; the returned status is ignored.
void setReal(kit::Circuit& c, JOB* j, int id, double v) {
  IFvalue val;
  val.rValue = v;
  CKTsetAnalPm(c.ckt(), j, id, &val, nullptr);
}
void setInt(kit::Circuit& c, JOB* j, int id, int v) {
  IFvalue val;
  val.iValue = v;
  CKTsetAnalPm(c.ckt(), j, id, &val, nullptr);
}

// The engine's messages (set-up, initial solution) stay out of the benchmark's report.
void discard(const char*) {}
// Output and error text both go to discard, so set-up messages do not mix into the benchmark
// report.
void quiet() {
  fe_hooks h{};
  h.write_out = discard;
  h.write_err = discard;
  fe_install(h);
}

// The per-run timings divide the circuit's cumulative statistics by the iteration count. Factor
// time includes reordering as well as decomposition.
void report(benchmark::State& state, CKTcircuit* ckt, double points) {
  CKTstatistics* st = ckt->CKTstat;
  double runs = static_cast<double>(state.iterations());
  state.counters["points/s"] = benchmark::Counter(points, benchmark::Counter::kIsRate);
  state.counters["load_s/run"] = st->STATloadTime / runs;
  state.counters["factor_s/run"] = (st->STATdecompTime + st->STATreorderTime) / runs;
  state.counters["solve_s/run"] = st->STATsolveTime / runs;
}

void Transient(benchmark::State& state) {
  kit::install();
  ANALregisterAll();
  int stages = static_cast<int>(state.range(0));
  kit::Circuit c;
  ladder(c, stages);
  JOB* j = nullptr;
  CKTnewAnal(c.ckt(), ANAL_TRAN, const_cast<char*>("tran"), &j, c.task());
  setReal(c, j, 2, 20e-6);
  setReal(c, j, 3, 20e-9);
  setInt(c, j, 5, 1);
  double points = 0;
  quiet();
  for (auto _ : state) {
    // Each run counts only the time points it accepted itself: the difference of the cumulative
    // accepted-step counter.
    int before = c.ckt()->CKTstat->STATaccepted;
    if (CKTrunTask(c.ckt(), 1, c.task()) != 0) state.SkipWithError("transient failed");
    points += c.ckt()->CKTstat->STATaccepted - before;
  }
  report(state, c.ckt(), points);
}
BENCHMARK(Transient)->Arg(1000)->Unit(benchmark::kMillisecond);

void AcSweep(benchmark::State& state) {
  kit::install();
  ANALregisterAll();
  kit::Circuit c;
  ladder(c, 1000);
  JOB* j = nullptr;
  CKTnewAnal(c.ckt(), ANAL_AC, const_cast<char*>("ac"), &j, c.task());
  setInt(c, j, SWEEP_LIN, 1);
  setReal(c, j, 4, 1e3);
  setReal(c, j, 5, 1e6);
  setInt(c, j, 6, static_cast<int>(state.range(0)));
  double points = 0;
  quiet();
  for (auto _ : state) {
    if (CKTrunTask(c.ckt(), 1, c.task()) != 0) state.SkipWithError("ac failed");
    // Points are counted from the requested sweep length, not from what the run produced.
    points += static_cast<double>(state.range(0));
  }
  report(state, c.ckt(), points);
}
BENCHMARK(AcSweep)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
