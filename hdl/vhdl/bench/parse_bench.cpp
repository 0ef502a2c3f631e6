// Scanning, parsing and reprinting a generated VHDL file of about 10 MB. Prints lines per
// second for the scan and for the scan with parse, and MB/s for the reprint.

#include <benchmark/benchmark.h>

#include <string>

#include "common/errorout.h"
#include "common/files_map.h"
#include "common/flags.h"
#include "common/name_table.h"
#include "common/options.h"
#include "vhdl/vhdl_parse.h"
#include "vhdl/vhdl_prints.h"
#include "vhdl/vhdl_scanner.h"

namespace {

// One entity and architecture per block, with processes, expressions and declarations.
std::string Generate(std::size_t target_bytes, std::int64_t& lines) {
  // Blocks are appended whole until the text reaches target_bytes, so the result can run past the
  // target by up to one block; lines is reset so it counts only this text.
  std::string s;
  lines = 0;
  for (int i = 0; s.size() < target_bytes; i++) {
    const std::string n = std::to_string(i);
    // Each block takes its entity name from its index, so the file holds e0, e1, e2 and so on
    // rather than one entity repeated.
    const std::string block =
        "library ieee;\n"
        "use ieee.std_logic_1164.all;\n"
        "entity e" + n + " is\n"
        "  generic (width : natural := 8);\n"
        "  port (clk, rst : in std_logic; d : in std_logic_vector(width - 1 downto 0);\n"
        "        q : out std_logic_vector(width - 1 downto 0));\n"
        "end entity e" + n + ";\n"
        "architecture rtl of e" + n + " is\n"
        "  signal r : std_logic_vector(width - 1 downto 0) := (others => '0');\n"
        "  constant k : integer := 16#FF# * 3 + 2 ** 4; -- a comment\n"
        "begin\n"
        "  p : process (clk, rst) is\n"
        "    variable v : integer range 0 to 255;\n"
        "  begin\n"
        "    if rst = '1' then\n"
        "      r <= (others => '0');\n"
        "    elsif rising_edge(clk) then\n"
        "      case d(1 downto 0) is\n"
        "        when \"00\" => r <= d;\n"
        "        when \"01\" | \"10\" => r <= not d;\n"
        "        when others => r <= d xor r;\n"
        "      end case;\n"
        "      v := (v + k) mod 256;\n"
        "    end if;\n"
        "  end process p;\n"
        "  q <= r when rst = '0' else (others => 'Z');\n"
        "end architecture rtl;\n";
    s += block;
    // 27 is the number of newline-terminated lines in the block above and must be kept in step
    // with the template, since lines/s is derived from it.
    lines += 27;
  }
  return s;
}

struct Bench_File {
  std::string text;
  std::int64_t lines = 0;
  // 10u << 20 is 10,485,760 bytes, the size target passed to Generate.
  Bench_File() { text = Generate(10u << 20, lines); }
};
const Bench_File& File() {
  // The function-local static builds the text once, on the first call from whichever benchmark
  // runs first, and that call comes before any timed loop.
  static const Bench_File f;
  return f;
}

Types::Source_File_Entry Load(const std::string& text) {
  // The global state the scanner and parser use is reset first so every iteration starts alike;
  // the standard is fixed to VHDL-2008 before options are initialized.
  Errorout::Reset();
  Flags::Reset();
  Flags::Vhdl_Std = Flags::Vhdl_08;
  Options::Initialize();
  Vhdl::Scanner::Reset();
  // The buffer is allocated two bytes longer than the text, but the file length set below excludes
  // them, so the scanner sees exactly the generated text.
  auto f = Files_Map::Create_Source_File_Entry(Types::Null_Identifier, Name_Table::Get_Identifier("bench.vhd"),
                                               static_cast<Types::Source_Ptr>(text.size() + 2));
  std::copy(text.begin(), text.end(), Files_Map::Get_File_Buffer(f));
  Files_Map::Set_File_Length(f, static_cast<Types::Source_Ptr>(text.size()));
  return f;
}

void BM_Scan(benchmark::State& state) {
  const Bench_File& bf = File();
  for (auto _ : state) {
    // Loading and copying the buffer is paused, so only the scan is timed.
    state.PauseTiming();
    auto f = Load(bf.text);
    state.ResumeTiming();
    Vhdl::Scanner::Set_File(f);
    // The do-while scans at least one token and stops at the first Tok_Eof.
    do {
      Vhdl::Scanner::Scan();
    } while (Vhdl::Scanner::Current_Token != Vhdl::Tokens::Tok_Eof);
    Vhdl::Scanner::Close_File();
  }
  // kIsRate divides the count by elapsed time: for a file of L lines, 20 iterations in 2 s report
  // L * 20 / 2 = 10L lines per second.
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(bf.lines) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bf.text.size()));
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);

void BM_Parse(benchmark::State& state) {
  const Bench_File& bf = File();
  for (auto _ : state) {
    state.PauseTiming();
    auto f = Load(bf.text);
    state.ResumeTiming();
    Vhdl::Scanner::Set_File(f);
    // DoNotOptimize keeps the returned tree from being dropped as unused.
    benchmark::DoNotOptimize(Vhdl::Parse::Parse_Design_File());
    Vhdl::Scanner::Close_File();
    // The error check runs after the timed work and stops the benchmark instead of reporting a
    // rate for a file that did not parse.
    if (Errorout::Nbr_Errors != 0) state.SkipWithError("the generated file has errors");
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(bf.lines) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bf.text.size()));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_Reprint(benchmark::State& state) {
  const Bench_File& bf = File();
  auto f = Load(bf.text);
  // Set before the single parse, so the tree printed in every iteration is built with it.
  Vhdl::Parse::Keep_Parentheses = true;
  Vhdl::Scanner::Set_File(f);
  Vhdl::Nodes::Iir file = Vhdl::Parse::Parse_Design_File();
  Vhdl::Scanner::Close_File();
  // Bytes are summed from the printed output, not the input, so MB/s is measured on the text
  // produced.
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Only printing is timed; the parse above runs once, before the loop.
    const std::string out = Vhdl::Prints::Disp_Vhdl_String(file);
    bytes += out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_Reprint)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
