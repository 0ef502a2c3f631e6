// Load cost per instance per Newton iteration of every built device kind that sits between
// two nodes or on a MOSFET's four terminals (10^4 instances of one kind, its load alone), and
// the thread scaling of the shared parallel load frame over 10^5 instances.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "devkit.h"
#include "devpar.h"

namespace {

struct KindCase {
  const char* kind;
  int terminals;  // 2 or 4
  std::vector<std::pair<const char*, double>> model;
  const char* value;  // instance value keyword, or null
  double amount;
};

const KindCase kinds[] = {
    {"Resistor", 2, {}, "r", 1e3},
    {"Capacitor", 2, {}, "c", 1e-12},
    {"Inductor", 2, {}, "l", 1e-9},
    {"Diode", 2, {{"rs", 1.0}, {"cjo", 1e-12}}, nullptr, 0},
    {"Mos1", 4, {{"vto", 0.7}, {"kp", 5e-5}, {"rd", 10}, {"rs", 10}, {"cj", 2e-4}}, nullptr, 0},
    {"Mos2", 4, {{"vto", 0.7}, {"kp", 5e-5}, {"tox", 2e-8}, {"rd", 10}, {"rs", 10}}, nullptr, 0},
    {"Mos3", 4, {{"vto", 0.7}, {"kp", 5e-5}, {"tox", 2e-8}, {"rd", 10}, {"rs", 10}}, nullptr, 0},
    {"Mos6", 4, {{"vto", 0.7}, {"rd", 10}, {"rs", 10}}, nullptr, 0},
    {"Mos9", 4, {{"vto", 0.7}, {"kp", 5e-5}, {"tox", 2e-8}, {"rd", 10}, {"rs", 10}}, nullptr, 0},
    {"BJT", 4, {{"is", 1e-16}, {"vaf", 50}, {"rb", 50}, {"cje", 1e-12}, {"cjc", 5e-13}}, nullptr, 0},
};

void BM_LoadPerInstance(benchmark::State& state) {
  const KindCase& k = kinds[state.range(0)];
  const int n = static_cast<int>(state.range(1));
  state.SetLabel(k.kind);
  devkit::Circuit c;
  c.set(c.add("Vsource", "vd", {"d", "0"}), "dc", 2.0);
  c.set(c.add("Vsource", "vg", {"g", "0"}), "dc", std::string(k.kind) == "BJT" ? 0.7 : 1.5);
  GENmodel* m = c.model(k.kind, "mod");
  for (const auto& [kw, v] : k.model) c.setModel(m, kw, v);
  for (int i = 0; i < n; i++) {
    // Each instance has a node of its own behind a resistor, so the solve stays regular.
    const std::string node = "n" + std::to_string(i);
    c.set(c.add("Resistor", "rr" + std::to_string(i), {"d", node}), "r", 1e4);
    GENinstance* inst = k.terminals == 2 ? c.add(k.kind, "x" + std::to_string(i), {node, "0"}, m)
                                         : c.add(k.kind, "x" + std::to_string(i), {node, "g", "0", "0"}, m);
    const bool mos = std::string(k.kind).rfind("Mos", 0) == 0;
    if (k.value) c.set(inst, k.value, k.amount);
    if (mos) {
      c.set(inst, "w", 10e-6);
      c.set(inst, "l", 2e-6);
    }
  }
  if (c.setup() != 0 || c.op() != 0) {
    state.SkipWithError("operating point failed");
    return;
  }
  CKTcircuit* ckt = c.ckt();
  ckt->CKTmodeWord = MODEDCOP | MODEINITFLOAT;
  SPICEdev* dev = DEVices[c.kindOf(k.kind)];
  GENmodel* head = ckt->CKTmodelHeads[c.kindOf(k.kind)];
  for (auto _ : state) {
    dev->DEVload(head, ckt);
    benchmark::ClobberMemory();
  }
  // Seconds per instance per iteration (printed with an SI prefix, n for nanoseconds).
  state.counters["s/instance"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadPerInstance)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {10000}})
    ->Unit(benchmark::kMicrosecond);

// A stand-in of a large family's evaluation: a square-law channel with two junctions and
// their charges, about the arithmetic of a simple MOSFET instance.
struct ParInstance {
  GENinstance gen;
  double vgs, vds, vbs;
  double rec[8];  // stamp record
};

double parMatrix[8];

int parEval(CKTcircuit*, ParInstance* h) {
  const double vt = 0.025852, is = 1e-14;
  double sarg = std::sqrt(0.65 - std::min(h->vbs, 0.0));
  double von = 0.7 + 0.45 * (sarg - std::sqrt(0.65));
  double vgst = h->vgs - von, beta = 2.5e-4 * (1 + 0.03 * h->vds);
  double id = vgst <= 0 ? 0 : vgst <= h->vds ? 0.5 * beta * vgst * vgst : beta * h->vds * (vgst - 0.5 * h->vds);
  double ebs = std::exp(std::min(h->vbs / vt, 40.0)), ebd = std::exp(std::min((h->vbs - h->vds) / vt, 40.0));
  h->rec[0] = id;
  h->rec[1] = beta * std::max(vgst, 0.0);
  h->rec[2] = is * ebs / vt;
  h->rec[3] = is * ebd / vt;
  h->rec[4] = is * (ebs - 1);
  h->rec[5] = is * (ebd - 1);
  h->rec[6] = 1e-15 / std::pow(1 - std::min(h->vbs, 0.4) / 0.8, 0.5);
  h->rec[7] = 1e-15 / std::pow(1 - std::min(h->vbs - h->vds, 0.4) / 0.8, 0.5);
  return OK;
}
void parStamp(CKTcircuit*, ParInstance* h) {
  for (int k = 0; k < 8; k++) parMatrix[k] += h->rec[k];
}

void BM_ParallelLoadScaling(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const int n = 100000;
  std::vector<ParInstance> insts(n);
  GENmodel model{};
  for (int i = n; i-- > 0;) {
    insts[i] = {};
    insts[i].vgs = 0.5 + 2.5 * (i % 97) / 97.0;
    insts[i].vds = 0.1 + 3.0 * (i % 89) / 89.0;
    insts[i].vbs = -1.0 * (i % 7) / 7.0;
    insts[i].gen.GENnextInstance = model.GENinstances;
    model.GENinstances = &insts[i].gen;
  }
  DEVinstanceArray array{};
  DEVinstanceArrayBuild(&array, &model);
#ifdef _OPENMP
  omp_set_num_threads(threads);
#endif
  for (auto _ : state) {
    int err = DEVparallelLoad<ParInstance, parEval, parStamp>(nullptr, array);
    benchmark::DoNotOptimize(err);
    benchmark::ClobberMemory();
  }
#ifdef _OPENMP
  omp_set_num_threads(1);
#endif
  DEVinstanceArrayFree(&array);
  state.counters["instances/s"] =
      benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParallelLoadScaling)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
