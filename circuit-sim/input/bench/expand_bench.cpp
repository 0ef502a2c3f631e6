// Subcircuit expansion of a six-level hierarchy that flattens to one million resistors (with
// a brace parameter on every one), and the evaluation of 1,000 behavioural-source trees with
// their derivatives 10,000 times each. Reports time, devices per second and peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "card.h"
#include "numparam.h"
#include "parse_tree.h"
#include "subckt_expand.h"

namespace {

// Level 0 holds 10 resistors; level k holds 10 instances of level k-1; the top holds one
// instance of level 5: 10^6 devices.
card* hierarchy_deck() {
  std::vector<std::string> lines;
  lines.push_back(".param rv=1k");
  lines.push_back(".subckt l0 a b params: f=1");
  // Each level-0 resistor has the value {rv*f}, so expansion needs the parameter dictionary for
  // every one.
  for (int i = 0; i < 10; ++i) lines.push_back("r" + std::to_string(i) + " a n" + std::to_string(i) + " {rv*f}");
  lines.push_back(".ends");
  for (int k = 1; k <= 5; ++k) {
    lines.push_back(".subckt l" + std::to_string(k) + " a b");
    for (int i = 0; i < 10; ++i)
      lines.push_back("x" + std::to_string(i) + " a m" + std::to_string(i) + " l" + std::to_string(k - 1) +
                      (k == 1 ? " 2" : ""));
    lines.push_back(".ends");
  }
  lines.push_back("xtop in 0 l5");
  lines.push_back(".end");
  card* head = nullptr;
  card* tail = nullptr;
  // Cards are numbered from 2 in both line-number fields, and nupa_line_count is then set to the
  // first unused number.
  unsigned n = 2;
  for (auto& l : lines) {
    card* c = card_new(l, n, n, nullptr);
    ++n;
    if (tail) tail->next = c;
    else head = c;
    tail = c;
  }
  nupa_line_count = (int)n;
  return head;
}

void BM_ExpandMillion(benchmark::State& state) {
  size_t devices = 0;
  for (auto _ : state) {
    card* deck = hierarchy_deck();
    card* flat = inp_expand_subckts(deck);
    devices = 0;
    // Counts only the flattened lines that start with 'r', that is, the resistors.
    for (card* c = flat; c; c = c->next)
      if (c->line[0] == 'r') ++devices;
    // Freeing the deck and dropping the parameter dictionary happen outside the timed region, and
    // each iteration starts from an empty dictionary.
    state.PauseTiming();
    card_free_list(flat);
    nupa_drop_dictionary();
    state.ResumeTiming();
  }
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["devices"] = (double)devices;
  state.counters["devices_per_s"] = benchmark::Counter((double)devices, benchmark::Counter::kIsIterationInvariantRate);
  // ru_maxrss is treated as KiB, as Linux reports it.
  state.counters["peak_rss_MiB"] = (double)ru.ru_maxrss / 1024.0;
}
BENCHMARK(BM_ExpandMillion)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BsourceEval(benchmark::State& state) {
  std::vector<PTtree*> trees;
  for (int i = 0; i < 1000; ++i) {
    std::string text = "2*v(a" + std::to_string(i) + ")+1e-3*v(b,c)*v(a" + std::to_string(i) +
                       ") + (v(b) > 0.5 ? exp(v(c)/10) : sin(v(b))) - pwl(v(c), 0,0, 1,2, 2,3)";
    const char* p = text.c_str();
    PTtree* t = nullptr;
    PTbuild(&p, &t, nullptr, nullptr);
    trees.push_back(t);
  }
  double values[4] = {0.3, 0.7, 0.2, 1.5};
  double derivs[4];
  double sum = 0;
  for (auto _ : state) {
    for (int rep = 0; rep < 10000; ++rep) {
      // values[0] changes on every repetition, so successive evaluations see different input. SUM
      // uses every result, and DoNotOptimize keeps it from being discarded.
      values[0] = 0.3 + rep * 1e-6;
      for (PTtree* t : trees) {
        double r;
        t->eval(t, 1e-12, &r, values, derivs);
        sum += r + derivs[0];
      }
    }
  }
  benchmark::DoNotOptimize(sum);
  // 1e7 is 1,000 trees times 10,000 repetitions per iteration; the iteration-invariant counter
  // turns it into a rate.
  state.counters["evals_per_s"] = benchmark::Counter(1e7, benchmark::Counter::kIsIterationInvariantRate);
  for (PTtree* t : trees) PTfree(t);
}
BENCHMARK(BM_BsourceEval)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
