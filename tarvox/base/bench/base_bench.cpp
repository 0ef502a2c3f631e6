// Throughput of the base layer's hot paths: hashing, formatted output, position enables
// and the text helpers. Each benchmark reports bytes or items per second; the SHA-256 run
// also times the system's sha256sum on the same data when it is installed.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

#include "TqFile.h"
#include "TqFileLine.h"
#include "TqHash.h"
#include "TqOs.h"
#include "TqString.h"
#include "platform.h"

namespace {

// Repeats one fixed line until at least bytes characters exist, then truncates, so the size is
// exact and may end mid-line.
std::string sampleText(size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += "always_ff @(posedge clk) begin q <= d + 8'h3f; end // comment {}\n";
    text.resize(bytes);
    return text;
}

void BM_Sha256(benchmark::State& state) {
    // range(0) is the registered Arg: 64 bytes or 1 << 20 = 1,048,576 bytes.
    const std::string data = sampleText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // Construction and digesting happen each iteration, so setup and final padding are timed
        // too; at 64 bytes they dominate.
        THashSha256 hash{data};
        benchmark::DoNotOptimize(hash.digestBinary());
    }
    // Bytes per second is reported as iterations times the input size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256)->Arg(64)->Arg(1 << 20);

// The peer: the system's sha256sum over the same 64 MiB, run once.
void BM_Sha256PeerRatio(benchmark::State& state) {
    // 64 << 20 = 67,108,864 bytes.
    const size_t size = 64u << 20;
    const std::string data = sampleText(size);
    std::string tmpName;
    FILE* fp = plat_temp_file(nullptr, "tqbench", ".bin", &tmpName);
    if (!fp) {
        state.SkipWithError("no temporary file");
        return;
    }
    std::fwrite(data.data(), 1, data.size(), fp);
    std::fclose(fp);
    for (auto _ : state) {
        const double t0 = TqOs::wallTime();
        THashSha256 ours;
        // Our hash also reads the file, so both sides pay the cost of reading the data.
        ours.insertFile(tmpName);
        benchmark::DoNotOptimize(ours.digestHex());
        const double t1 = TqOs::wallTime();
        // The peer time includes starting the sha256sum process.
        const plat_run_result peer = plat_run({"sha256sum", tmpName});
        const double t2 = TqOs::wallTime();
        // Megabytes per second is size / 2^20 / seconds; for example, 64 MiB in 0.5 s gives 128.
        state.counters["ours_MBps"] = static_cast<double>(size) / (1 << 20) / (t1 - t0);
        // Peer counters are set only when sha256sum exits with status 0, so a missing tool leaves
        // just ours_MBps.
        if (peer.status == 0) {
            state.counters["peer_MBps"] = static_cast<double>(size) / (1 << 20) / (t2 - t1);
            // Above 1 means our hash took longer than sha256sum.
            state.counters["time_ratio_ours_to_peer"] = (t1 - t0) / (t2 - t1);
        }
    }
    std::remove(tmpName.c_str());
}
// Iterations(1) runs the 64 MiB comparison only once.
BENCHMARK(BM_Sha256PeerRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_FormatterCpp(benchmark::State& state) {
    std::string chunk;
    for (int i = 0; i < 200; ++i) {
        chunk += "void f" + std::to_string(i) + "(int a, int b) {\nif (a) {\nx = {1, 2, 3};\n} else {\ny = a + b;\n}\n}\n";
    }
    std::string tmpName;
    FILE* fp = plat_temp_file(nullptr, "tqfmt", ".cpp", &tmpName);
    // The file is created only to reserve a name, which TqOutCFile rewrites each iteration.
    if (fp) std::fclose(fp);
    for (auto _ : state) {
        // The output file is opened and closed inside the loop, so that cost is timed along with
        // 50 copies of the 200-function chunk.
        TqOutCFile of{tmpName};
        for (int i = 0; i < 50; ++i) of.puts(chunk);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 50 * static_cast<int64_t>(chunk.size()));
    std::remove(tmpName.c_str());
}
BENCHMARK(BM_FormatterCpp);

void BM_WarnIsOff(benchmark::State& state) {
    FileLine fl{"bench.v"};
    fl.setCodeEnabled(TqErrorCode::WIDTH, false);
    // Starts one past EC_FIRST_WARN and wraps before MAX, cycling through the warning codes. WIDTH
    // is disabled, so lookups see both a disabled and enabled codes.
    int code = TqErrorCode::EC_FIRST_WARN + 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fl.warnIsOff(static_cast<TqErrorCode::en>(code)));
        if (++code == TqErrorCode::MAX) code = TqErrorCode::EC_FIRST_WARN + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WarnIsOff);

void BM_WildcardAndSpelling(benchmark::State& state) {
    SpellCheck speller;
    // Candidates are signal_name_0, signal_name_7, up to signal_name_693. Since 35 = 5 × 7,
    // signal_name_35 exists, and the goal below is one insertion away from it.
    for (int i = 0; i < 100; ++i) speller.pushCandidate("signal_name_" + std::to_string(i * 7));
    for (auto _ : state) {
        benchmark::DoNotOptimize(VString::matchWildcard("rtl/core/alu/adder_carry_lookahead.sv", "*core*/*add*.sv"));
        benchmark::DoNotOptimize(speller.bestCandidate("signal_nam_35"));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WildcardAndSpelling);

void BM_TqHashString(benchmark::State& state) {
    const std::string text = sampleText(256);
    // Hashes 256 bytes of sample text per iteration.
    for (auto _ : state) benchmark::DoNotOptimize(TqHash{std::string_view{text}}.value());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 256);
}
BENCHMARK(BM_TqHashString);

}  // namespace

BENCHMARK_MAIN();
