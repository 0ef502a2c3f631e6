// The simulator at scale, through the real program on generated decks: the operating point
// of resistor grids with either solver, transients of RC ladders with diodes (time per node
// and output point, and bytes per device), the operating point of a batch of resistors,
// and the 101-stage CMOS ring oscillator. Each run is a child process whose peak resident
// size is read back with its exit status.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform.h"

extern char** environ;

namespace {

struct RunResult {
  int status = -1;
  double seconds = 0;
  double peakBytes = 0;
  std::string out;
};

std::string scratch(const std::string& name) {
  return plat_temp_dir() + "/corvane_scale_" + std::to_string(getpid()) + "_" + name;
}

// The number after LABEL in the program's output (0 when absent).
double figureAfter(const std::string& out, const std::string& label) {
  size_t at = out.find(label);
  if (at == std::string::npos) return 0;
  at = out.find_first_of("0123456789", at + label.size());
  return at == std::string::npos ? 0 : std::atof(out.c_str() + at);
}

// Runs corvane in batch mode on DECK with its output in a file, timing it and reading its
// peak resident size from the child's own usage record.
RunResult runCorvane(const std::string& deck) {
  RunResult r;
  const std::string corvane = std::string(KORVEX_BIN_DIR) + "/corvane";
  const std::string outFile = deck + ".out";
  std::vector<std::string> args = {corvane, "-b", deck};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  double start = plat_clock_monotonic();
  if (posix_spawn(&pid, corvane.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return r;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.seconds = plat_clock_monotonic() - start;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
  std::ifstream in(outFile);
  std::stringstream text;
  text << in.rdbuf();
  r.out = text.str();
  std::remove(outFile.c_str());
  // The program's own peak size: the child's usage record also counts the parent's pages
  // that a spawn shares until the child starts the program.
  double ownPeak = figureAfter(r.out, "Maximum corvane program size");
  if (ownPeak > 0) r.peakBytes = ownPeak * 1048576.0;
  return r;
}

std::string writeDeck(const std::string& name, const std::string& text) {
  std::string path = scratch(name);
  plat_write_file(path.c_str(), text);
  return path;
}

// An N x N grid of 1k resistors fed by a 1 V source at one corner and drawing 1 mA at the
// opposite one.
std::string gridDeck(int n, bool klu) {
  std::string s = "resistor grid\n";
  auto node = [n](int i, int j) { return "n" + std::to_string(i * n + j); };
  int count = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      if (j + 1 < n) s += "R" + std::to_string(++count) + " " + node(i, j) + " " + node(i, j + 1) + " 1k\n";
      if (i + 1 < n) s += "R" + std::to_string(++count) + " " + node(i, j) + " " + node(i + 1, j) + " 1k\n";
    }
  s += "V1 " + node(0, 0) + " 0 1\nI1 " + node(n - 1, n - 1) + " 0 1m\n";
  if (klu) s += ".options klu\n";
  s += ".op\n.end\n";
  return s;
}

// N stages of a series resistor, a capacitor and a diode to ground, driven by a pulse.
std::string ladderDeck(int n, bool transient) {
  std::string s = "rc ladder with diodes\nV1 n0 0 PULSE(0 1 0 1n 1n 10n 20n)\n.model dl d is=1e-14\n";
  for (int i = 1; i <= n; i++) {
    std::string a = "n" + std::to_string(i - 1), b = "n" + std::to_string(i), k = std::to_string(i);
    s += "R" + k + " " + a + " " + b + " 100\nC" + k + " " + b + " 0 1p\nD" + k + " " + b + " 0 dl\n";
  }
  s += transient ? ".tran 0.1n 5n\n.print tran v(n1)\n" : ".op\n";
  s += ".end\n";
  return s;
}

std::string resistorsDeck(int n) {
  std::string s = "resistors to ground\nV1 n0 0 1\n";
  for (int i = 1; i <= n; i++)
    s += "R" + std::to_string(i) + " n" + std::to_string((i + 1) / 2) + " 0 1k\n";
  s += ".op\n.end\n";
  return s;
}

// An odd ring of level-1 CMOS inverters, operating point and a short transient.
std::string ringDeck(int stages) {
  std::string s = "cmos ring oscillator\nVDD vdd 0 3.3\n"
                  ".model nm nmos level=1 vto=0.7 kp=110u gamma=0.4 lambda=0.04 phi=0.7\n"
                  ".model pm pmos level=1 vto=-0.7 kp=50u gamma=0.57 lambda=0.05 phi=0.8\n";
  for (int i = 0; i < stages; i++) {
    std::string in = "s" + std::to_string(i), out = "s" + std::to_string((i + 1) % stages);
    std::string k = std::to_string(i);
    s += "MN" + k + " " + out + " " + in + " 0 0 nm w=2u l=1u\n";
    s += "MP" + k + " " + out + " " + in + " vdd vdd pm w=4u l=1u\n";
    s += "C" + k + " " + out + " 0 10f\n";
  }
  s += ".control\nop\nprint v(s0) v(s1)\ntran 0.1n 20n\n.endc\n.end\n";
  return s;
}

void report(benchmark::State& state, const RunResult& r) {
  if (r.status != 0) state.SkipWithError(("corvane failed: " + r.out.substr(0, 400)).c_str());
  state.SetIterationTime(r.seconds);
}

// The smallest footprint of the program itself, to subtract from peak sizes.
double baseBytes() {
  static double base = -1;
  if (base < 0) base = runCorvane(writeDeck("base.cir", resistorsDeck(1))).peakBytes;
  return base;
}

void gridOp(benchmark::State& state, bool klu) {
  const int n = static_cast<int>(state.range(0));
  std::string deck = writeDeck("grid.cir", gridDeck(n, klu));
  for (auto _ : state) report(state, runCorvane(deck));
  state.counters["nodes"] = n * n;
  std::remove(deck.c_str());
}
void BM_GridOpSparse(benchmark::State& s) { gridOp(s, false); }
void BM_GridOpKLU(benchmark::State& s) { gridOp(s, true); }
BENCHMARK(BM_GridOpSparse)->Arg(50)->Arg(100)->Arg(200)->Arg(300)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridOpKLU)->Arg(50)->Arg(100)->Arg(200)->Arg(300)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LadderTran(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string deck = writeDeck("ladder.cir", ladderDeck(n, true));
  RunResult last;
  for (auto _ : state) {
    last = runCorvane(deck);
    report(state, last);
  }
  // The run's iteration count is not printed, so the cost is per node and output point.
  double points = figureAfter(last.out, "No. of Data Rows");
  state.counters["points"] = points;
  if (points > 0) state.counters["ns_per_node_point"] = last.seconds * 1e9 / (points * n);
  std::string opDeck = writeDeck("ladder_op.cir", ladderDeck(n, false));
  RunResult op = runCorvane(opDeck);
  state.counters["bytes_per_device"] = (op.peakBytes - baseBytes()) / (3.0 * n);
  std::remove(deck.c_str());
  std::remove(opDeck.c_str());
}
BENCHMARK(BM_LadderTran)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ResistorsOp(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::string deck = writeDeck("resistors.cir", resistorsDeck(n));
  RunResult last;
  for (auto _ : state) {
    last = runCorvane(deck);
    report(state, last);
  }
  state.counters["peak_MB"] = last.peakBytes / 1e6;
  state.counters["bytes_per_device"] = (last.peakBytes - baseBytes()) / n;
  std::remove(deck.c_str());
}
BENCHMARK(BM_ResistorsOp)->Arg(100000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Ring101(benchmark::State& state) {
  std::string deck = writeDeck("ring.cir", ringDeck(101));
  RunResult last;
  for (auto _ : state) {
    last = runCorvane(deck);
    report(state, last);
  }
  state.counters["points"] = figureAfter(last.out, "No. of Data Rows");
  std::remove(deck.c_str());
}
BENCHMARK(BM_Ring101)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
