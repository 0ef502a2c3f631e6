// A 500-transistor bipolar circuit: 250 resistor-loaded differential pairs in chains of eight,
// each pair driven by the previous one's outputs, in a transient of 200 fixed steps. Prints the
// time per Newton iteration of the whole circuit (the transistor loads dominate it).

#include <benchmark/benchmark.h>

#include <string>

#include "devkit.h"

namespace {

void BM_BjtDiffPairChainTransient(benchmark::State& state) {
  const int pairs = static_cast<int>(state.range(0));
  double iterations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    devkit::Circuit c;
    GENmodel* m = c.model("BJT", "qn");
    c.setModel(m, "is", 1e-16);
    c.setModel(m, "bf", 120);
    c.setModel(m, "vaf", 60);
    c.setModel(m, "cje", 0.3e-12);
    c.setModel(m, "cjc", 0.2e-12);
    c.setModel(m, "tf", 20e-12);
    c.setModel(m, "rb", 100);
    c.set(c.add("Vsource", "vcc", {"vcc", "0"}), "dc", 5.0);
    GENinstance* vin = c.add("Vsource", "vin", {"inp", "0"});
    c.setVec(vin, "sin", {2.5, 0.01, 100e6});
    c.set(c.add("Vsource", "vref", {"inn", "0"}), "dc", 2.5);
    std::string p = "inp", n = "inn";
    for (int k = 0; k < pairs; k++) {
      const std::string s = std::to_string(k), op = "op" + s, on = "on" + s, e = "e" + s;
      c.set(c.add("Resistor", "rp" + s, {"vcc", op}), "r", 2000.0);
      c.set(c.add("Resistor", "rn" + s, {"vcc", on}), "r", 2000.0);
      c.add("BJT", "qa" + s, {op, p, e, "0"}, m);
      c.add("BJT", "qb" + s, {on, n, e, "0"}, m);
      c.set(c.add("Isource", "it" + s, {e, "0"}), "dc", 1e-3);
      // Every eighth pair starts a new group from the input, so the operating point stays
      // within the plain Newton iteration's reach; inside a group each pair drives the next.
      p = (k + 1) % 8 ? on : "inp";
      n = (k + 1) % 8 ? op : "inn";
    }
    if (c.setup() != 0) {
      state.SkipWithError("set-up failed");
      return;
    }
    c.ckt()->CKTstat->STATnumIter = 0;
    state.ResumeTiming();
    if (int err = c.tran(200 * 50e-12, 50e-12, [](double) {})) {
      state.SkipWithError(("transient failed with code " + std::to_string(err)).c_str());
      return;
    }
    iterations += c.ckt()->CKTstat->STATnumIter;
  }
  state.counters["s/iteration"] = benchmark::Counter(iterations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["iterations"] = benchmark::Counter(iterations / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BjtDiffPairChainTransient)->Arg(250)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
