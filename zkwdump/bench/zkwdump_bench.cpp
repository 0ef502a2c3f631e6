// Throughput of zkwdump on a generated file of 10^5 signals and 10^6 cycles, in MB/s of
// waveform input: stepping only (-T), printing the values of a signal selection at every
// cycle (-s -f), and printing every signal of the first cycles (-s on a short file).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform.h"
#include "zkw_writer.h"

namespace {

struct bench_file {
  std::string path;
  size_t size = 0;
};

const bench_file& big_file() {
  static bench_file f = [] {
    bench_file b;
    const std::string bytes = zw_big_file(100000, 1000000, 4);
    b.path = plat_temp_dir() + "/zkwdump_bench_" + std::to_string(plat_getpid()) + ".zkw";
    plat_write_file(b.path.c_str(), bytes);
    b.size = bytes.size();
    return b;
  }();
  return f;
}

const bench_file& wide_file() {
  static bench_file f = [] {
    bench_file b;
    const std::string bytes = zw_big_file(100000, 100, 1000);
    b.path = plat_temp_dir() + "/zkwdump_bench_wide_" + std::to_string(plat_getpid()) + ".zkw";
    plat_write_file(b.path.c_str(), bytes);
    b.size = bytes.size();
    return b;
  }();
  return f;
}

void run_dump(benchmark::State& state, const bench_file& f, std::vector<std::string> args) {
  const std::string bin = std::string(KORVEX_BIN_DIR) + "/zkwdump";
  args.insert(args.begin(), bin);
  args.push_back(f.path);
  const int null_fd = open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    plat_spawn_opts o;
    o.argv = args;
    o.stdout_fd = null_fd;
    const long pid = plat_spawn(o, nullptr);
    if (pid < 0 || plat_wait(pid) != 0) state.SkipWithError("zkwdump failed");
  }
  close(null_fd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.size));
  state.counters["file_MB"] = static_cast<double>(f.size) / 1e6;
}

void BM_StepOnly(benchmark::State& state) { run_dump(state, big_file(), {"-T"}); }
void BM_ValuesSelected(benchmark::State& state) { run_dump(state, big_file(), {"-s", "-f", "1-16"}); }
void BM_ValuesAll(benchmark::State& state) { run_dump(state, wide_file(), {"-s"}); }

BENCHMARK(BM_StepOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ValuesSelected)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ValuesAll)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(big_file().path.c_str());
  std::remove(wide_file().path.c_str());
  return 0;
}
