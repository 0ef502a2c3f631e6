// A VDMOS buck converter: 12 V input, a high-side n-channel switch driven at 100 kHz with a
// 50 % duty cycle, a free-wheeling diode, a 22 uH / 47 uF filter and a 2.5 ohm load, in a
// transient of 1,000 switching cycles at 100 fixed steps per cycle. Prints the time per
// step and the Newton iterations per step.

#include <benchmark/benchmark.h>

#include <string>

#include "devkit.h"

namespace {

void BM_VdmosBuckConverter(benchmark::State& state) {
  const int cycles = static_cast<int>(state.range(0));
  const double period = 10e-6, h = period / 100;
  double iterations = 0, steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    devkit::Circuit c;
    GENmodel* sw = c.model("VDMOS", "sw");
    c.setModel(sw, "vto", 3);
    c.setModel(sw, "kp", 20);
    c.setModel(sw, "rd", 0.02);
    c.setModel(sw, "rs", 0.01);
    c.setModel(sw, "rg", 2);
    c.setModel(sw, "lambda", 0.01);
    c.setModel(sw, "cgdmin", 5e-11);
    c.setModel(sw, "cgdmax", 1e-9);
    c.setModel(sw, "cgs", 1e-9);
    c.setModel(sw, "cjo", 3e-10);
    c.setModel(sw, "tt", 2e-8);
    GENmodel* d = c.model("Diode", "dfw");
    c.setModel(d, "is", 1e-12);
    c.setModel(d, "rs", 0.01);
    c.setModel(d, "cjo", 2e-10);
    c.set(c.add("Vsource", "vin", {"in", "0"}), "dc", 12.0);
    // The gate drive floats on the switch node.
    GENinstance* vg = c.add("Vsource", "vgs", {"g", "sw"});
    c.setVec(vg, "pulse", {0, 10, 0, 50e-9, 50e-9, period / 2 - 50e-9, period});
    c.add("VDMOS", "m1", {"in", "g", "sw", "0", "0"}, sw);
    c.add("Diode", "d1", {"0", "sw"}, d);
    c.set(c.add("Inductor", "l1", {"sw", "out"}), "l", 22e-6);
    c.set(c.add("Capacitor", "c1", {"out", "0"}), "c", 47e-6);
    c.set(c.add("Resistor", "rl", {"out", "0"}), "r", 2.5);
    if (c.setup() != 0) {
      state.SkipWithError("set-up failed");
      return;
    }
    c.ckt()->CKTstat->STATnumIter = 0;
    long points = 0;
    state.ResumeTiming();
    if (int err = c.tran(cycles * period, h, [&](double) { points++; })) {
      state.SkipWithError(("transient failed with code " + std::to_string(err)).c_str());
      return;
    }
    iterations += c.ckt()->CKTstat->STATnumIter;
    steps += static_cast<double>(points);
  }
  state.counters["s/step"] = benchmark::Counter(steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["iterations/step"] = benchmark::Counter(steps > 0 ? iterations / steps : 0);
  state.counters["steps"] = benchmark::Counter(steps / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_VdmosBuckConverter)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
