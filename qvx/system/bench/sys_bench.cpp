// Times the system module on generated designs, each run in its own qvxhost process:
// 10^6 $fdisplay calls to a file (lines per second), and the wave dump of 10^3 signals (a
// chain of inverters behind a toggled input) over 10^5 time steps (MB of VCD per second).

#include <cstdio>
#include <string>

#include "platform.h"

namespace {

// Shared start of each generated design: the system module and a module scope named top.
const char* header =
    ":qbl_version \"14.0 (devel)\";\n"
    ":vpi_time_precision + 0;\n"
    ":vpi_module \"system\";\n"
    "S_top .scope module, \"top\" \"top\" 0 1;\n"
    " .timescale 0 0;\n";
const char* footer = ":file_names 1;\n    \"bench.v\";\n";

// Opens the file with $fopen, then calls $fdisplay once per pass while counting i upward; the
// counter is compared against lines to decide whether to jump back.
std::string display_design(const std::string& file, unsigned long lines) {
  std::string s = header;
  s += "v_i .var \"i\", 31 0;\nv_fd .var/i \"fd\", 31 0;\n";
  s += "T_0 ;\n    %vpi_func 0 1 \"$fopen\" 32, \"" + file + "\", \"w\" {0 0 0};\n    %store/vec4 v_fd, 0, 32;\n";
  s += "    %pushi/vec4 0, 0, 32;\n    %store/vec4 v_i, 0, 32;\nT_loop ;\n";
  s += "    %vpi_call 0 2 \"$fdisplay\", v_fd, \"line %0d: %h %b\", v_i, v_i, v_i {0 0 0};\n";
  // %dup/vec4 keeps a copy of the incremented counter on the stack, so the value can be both
  // stored and compared.
  s += "    %load/vec4 v_i;\n    %addi 1, 0, 32;\n    %dup/vec4;\n    %store/vec4 v_i, 0, 32;\n";
  s += "    %cmpi/u " + std::to_string(lines) + ", 0, 32;\n    %jmp/1 T_loop, 5;\n";
  s += "    %vpi_call 0 3 \"$fclose\", v_fd {0 0 0};\n    %end;\n    .thread T_0;\n";
  return s + footer;
}

// Builds a chain of inverters: L_0 inverts in and each L_i inverts L_(i-1); with signals = 3 there
// are L_0 to L_2 and nets s0 to s2, so each toggle of in changes every net.
std::string vcd_design(const std::string& file, unsigned long signals, unsigned long steps) {
  std::string s = header;
  s += "v_in .var \"in\", 0 0;\nv_n .var \"n\", 31 0;\n";
  s += "L_0 .functor NOT 1, v_in;\n";
  for (unsigned long i = 1; i < signals; i++) s += "L_" + std::to_string(i) + " .functor NOT 1, L_" + std::to_string(i - 1) + ";\n";
  for (unsigned long i = 0; i < signals; i++)
    s += "n_" + std::to_string(i) + " .net \"s" + std::to_string(i) + "\", 0 0, L_" + std::to_string(i) + ";\n";
  s += "T_0 ;\n    %vpi_call 0 1 \"$dumpfile\", \"" + file + "\" {0 0 0};\n";
  s += "    %vpi_call 0 2 \"$dumpvars\" {0 0 0};\n";
  s += "    %pushi/vec4 0, 0, 1;\n    %store/vec4 v_in, 0, 1;\n    %pushi/vec4 0, 0, 32;\n    %store/vec4 v_n, 0, 32;\n";
  // Each pass waits one time step and then inverts in, giving one dump step per pass until n
  // reaches steps.
  s += "T_loop ;\n    %delay 1, 0;\n    %load/vec4 v_in;\n    %inv;\n    %store/vec4 v_in, 0, 1;\n";
  s += "    %load/vec4 v_n;\n    %addi 1, 0, 32;\n    %dup/vec4;\n    %store/vec4 v_n, 0, 32;\n";
  s += "    %cmpi/u " + std::to_string(steps) + ", 0, 32;\n    %jmp/1 T_loop, 5;\n    %end;\n    .thread T_0;\n";
  return s + footer;
}

// The time measured covers the whole qvxhost process, including its start and its loading of the
// design, not only the simulation.
double run_design(const std::string& path, const std::string& text, std::string& out) {
  plat_write_file(path.c_str(), text);
  double t0 = plat_clock_monotonic();
  plat_run_result r = plat_run({std::string(KORVEX_BIN_DIR) + "/qvxhost", path});
  double t1 = plat_clock_monotonic();
  // Keeps both output streams, stdout first, so the caller can print whatever qvxhost reported.
  out = r.out + r.err;
  // A nonzero status is reported, but the time is still returned and used.
  if (r.status != 0) printf("  qvxhost ended with status %d\n", r.status);
  return t1 - t0;
}

// Gives -1 when the file cannot be opened; the figures printed from it are then negative.
long file_size(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return -1;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fclose(f);
  return n;
}

}  // namespace

int main() {
  std::string dir = plat_temp_dir();
  std::string out;
  const unsigned long lines = 1000000ul;
  std::string text_file = dir + "/sys_bench_display.txt";
  double t = run_design(dir + "/sys_bench_display.qvx", display_design(text_file, lines), out);
  // Rate in millions of lines per second: 10^6 lines in 2 s prints 0.50.
  printf("$fdisplay to a file: %lu lines (%ld bytes) in %.3f s = %.2f M lines/s\n", lines, file_size(text_file), t, lines / t / 1e6);
  if (!out.empty()) printf("  %s", out.c_str());
  remove(text_file.c_str());

  const unsigned long signals = 1000ul, steps = 100000ul;
  std::string vcd_file = dir + "/sys_bench.vcd";
  t = run_design(dir + "/sys_bench_vcd.qvx", vcd_design(vcd_file, signals, steps), out);
  long bytes = file_size(vcd_file);
  // MB here is 10^6 bytes: 50,000,000 bytes in 2 s prints 50.0 MB and 25.0 MB/s.
  printf("VCD dump: %lu signals x %lu steps, %.1f MB in %.3f s = %.1f MB/s\n", signals, steps, bytes / 1e6, t, bytes / t / 1e6);
  if (!out.empty()) printf("  %s", out.c_str());
  remove(vcd_file.c_str());
  return 0;
}
