// Reading a deck that includes a 50k-line model library (5k .param cards, subcircuits and
// models) through the whole deck reader. Prints time per read and lines per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "deck_reader.h"
#include "frontend_services.h"
#include "platform.h"

namespace {

struct bench_files {
  std::string dir, top;
  size_t lines = 0;
};

const bench_files& files() {
  // Built once per process by the static initialiser and shared by every run of the benchmark; the
  // directory name includes the process id.
  static bench_files f = [] {
    bench_files b;
    b.dir = plat_temp_dir() + "/korvex_inp_bench_" + std::to_string(plat_getpid());
    plat_mkdirs(b.dir.c_str());
    std::string lib;
    lib.reserve(3 << 20);
    size_t n = 0;
    lib += "* generated model library\n.lib typ\n";
    for (int i = 0; i < 5000; ++i) {
      // Each .param refers to the previous one, so p4999 depends on a chain of 5,000 parameters.
      lib += ".param p" + std::to_string(i) + "={" + (i ? "p" + std::to_string(i - 1) + "*1.0001" : std::string("1")) + "}\n";
      ++n;
    }
    // N counts library lines, and each cell adds 7 because the c1 card has a continuation line.
    // Cells are added until N reaches 49,000: 6,286 cells give N = 49,002. The 50 models and 3
    // lines for the header and .endl then bring N to 49,055.
    for (int s = 0; n < 49000; ++s) {
      std::string name = "cell" + std::to_string(s);
      // a realistic mix: most cells with parameters, the rest plain
      if (s < 3000) lib += ".subckt " + name + " a b c params: w=1u l={w*2}\n";
      else lib += ".subckt " + name + " a b c\n";
      lib += "r1 a b {p" + std::to_string(s % 5000) + "*1k}\n";
      lib += "c1 b c 1p\n+ m=1\n";
      lib += "m1 a b c c nch" + std::to_string(s % 50) + (s < 3000 ? " w={w} l={l}\n" : " w=1u l=2u\n");
      lib += "* comment line\n";
      lib += ".ends " + name + "\n";
      n += 7;
    }
    for (int m = 0; m < 50; ++m) {
      lib += ".model nch" + std::to_string(m) + " nmos level=1 vto=0.5 kp=1e-4\n";
      ++n;
    }
    lib += ".endl typ\n";
    n += 3;
    plat_write_file((b.dir + "/models.lib").c_str(), lib);
    std::string top = "benchmark deck\n.lib models.lib typ\nv1 in 0 dc 1\n";
    for (int i = 0; i < 200; ++i) top += "x" + std::to_string(i) + " in out" + std::to_string(i) + " 0 cell" + std::to_string(i) + " w=2u\n";
    top += ".tran 1n 10n\n.end\n";
    b.top = b.dir + "/top.cir";
    plat_write_file(b.top.c_str(), top);
    // The top deck has 205 lines (200 instances plus title, .lib, v1, .tran and .end), so each
    // read covers 49,260 lines.
    b.lines = n + 205;
    return b;
  }();
  return f;
}

void null_out(const char*) {}

void BM_ReadDeckWithLibrary(benchmark::State& state) {
  const bench_files& f = files();
  // Output and error writes are discarded during the runs; fe_reset_defaults() restores the hooks
  // afterwards.
  fe_hooks h{};
  h.write_out = null_out;
  h.write_err = null_out;
  fe_install(h);
  for (auto _ : state) {
    FILE* fp = std::fopen(f.top.c_str(), "rb");
    card* deck = inp_read_deck(fp, f.dir.c_str(), f.top.c_str(), false, false, nullptr);
    std::fclose(fp);
    benchmark::DoNotOptimize(deck);
    card_free_list(deck);
  }
  // Lines per read times iterations, which kIsRate divides by the elapsed time.
  state.counters["lines/s"] = benchmark::Counter((double)f.lines * (double)state.iterations(), benchmark::Counter::kIsRate);
  fe_reset_defaults();
}
BENCHMARK(BM_ReadDeckWithLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
