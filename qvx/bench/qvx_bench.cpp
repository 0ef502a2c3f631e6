// Times the run time on generated designs: an interpreter loop of about 10^8 instructions
// (instructions per second), 10^6 value changes of a variable that carries one value-change
// callback (changes per second), and a chain of 10^5 inverter gates whose input toggles 100
// times, every toggle rippling through every gate (gate evaluations per second). Each design
// runs in its own qvxhost process.

#include <cstdio>
#include <string>

#include "platform.h"

namespace {

const char* header =
    ":qbl_version \"14.0 (devel)\";\n"
    ":vpi_time_precision + 0;\n"
    ":vpi_module \"qvxtest\";\n"
    "S_top .scope module, \"top\" \"top\" 0 1;\n"
    " .timescale 0 0;\n";
const char* footer = ":file_names 1;\n    \"bench.v\";\n";

// Six instructions per iteration.
std::string loop_design(unsigned long iterations) {
  std::string s = header;
  s += "v_i .var \"i\", 31 0;\n";
  s += "T_0 ;\n    %pushi/vec4 0, 0, 32;\n    %store/vec4 v_i, 0, 32;\nT_loop ;\n";
  s += "    %load/vec4 v_i;\n    %addi 1, 0, 32;\n    %dup/vec4;\n    %store/vec4 v_i, 0, 32;\n";
  s += "    %cmpi/u " + std::to_string(iterations) + ", 0, 32;\n    %jmp/1 T_loop, 5;\n";
  s += "    %vpi_call 0 1 \"$qt_print\", \"i=%0d\", v_i {0 0 0};\n    %end;\n    .thread T_0;\n";
  return s + footer;
}

// One non-blocking change per time step, watched by one callback.
std::string change_design(unsigned long changes) {
  std::string s = header;
  s += "v_x .var \"x\", 31 0;\nv_n .var \"n\", 31 0;\n";
  s += "T_0 ;\n    %vpi_call 0 1 \"$qt_count\", v_x {0 0 0};\n";
  s += "    %pushi/vec4 0, 0, 32;\n    %store/vec4 v_n, 0, 32;\nT_loop ;\n";
  s += "    %load/vec4 v_n;\n    %addi 1, 0, 32;\n    %dup/vec4;\n    %store/vec4 v_n, 0, 32;\n";
  s += "    %assign/vec4 v_x, 1;\n    %delay 1, 0;\n";
  s += "    %load/vec4 v_n;\n    %cmpi/u " + std::to_string(changes) + ", 0, 32;\n    %jmp/1 T_loop, 5;\n";
  s += "    %end;\n    .thread T_0;\n";
  return s + footer;
}

// A chain of inverters from a toggled variable; one time step per toggle.
std::string gate_design(unsigned long gates, unsigned long toggles) {
  std::string s = header;
  s += "v_in .var \"in\", 0 0;\nv_n .var \"n\", 31 0;\n";
  s += "L_0 .functor NOT 1, v_in;\n";
  for (unsigned long i = 1; i < gates; i++) s += "L_" + std::to_string(i) + " .functor NOT 1, L_" + std::to_string(i - 1) + ";\n";
  s += "n_out .net \"out\", 0 0, L_" + std::to_string(gates - 1) + ";\n";
  s += "T_0 ;\n    %vpi_call 0 1 \"$qt_count\", n_out {0 0 0};\n";
  s += "    %pushi/vec4 0, 0, 1;\n    %store/vec4 v_in, 0, 1;\n    %pushi/vec4 0, 0, 32;\n    %store/vec4 v_n, 0, 32;\n";
  s += "T_loop ;\n    %delay 1, 0;\n    %load/vec4 v_in;\n    %inv;\n    %store/vec4 v_in, 0, 1;\n";
  s += "    %load/vec4 v_n;\n    %addi 1, 0, 32;\n    %dup/vec4;\n    %store/vec4 v_n, 0, 32;\n";
  s += "    %cmpi/u " + std::to_string(toggles) + ", 0, 32;\n    %jmp/1 T_loop, 5;\n    %end;\n    .thread T_0;\n";
  return s + footer;
}

double run_design(const std::string& dir, const char* name, const std::string& text, std::string& out) {
  std::string path = dir + "/" + name;
  plat_write_file(path.c_str(), text);
  double t0 = plat_clock_monotonic();
  plat_run_result r = plat_run({std::string(KORVEX_BIN_DIR) + "/qvxhost", path});
  double t1 = plat_clock_monotonic();
  out = r.out + r.err;
  return t1 - t0;
}

}  // namespace

int main() {
  std::string dir = plat_temp_dir();
  std::string out;
  const unsigned long iterations = 100000000ul / 6;
  double t = run_design(dir, "qvx_bench_loop.qvx", loop_design(iterations), out);
  printf("interpreter loop: %lu instructions in %.3f s = %.1f M instructions/s\n", iterations * 6, t, iterations * 6 / t / 1e6);
  printf("  %s", out.c_str());
  const unsigned long changes = 1000000ul;
  t = run_design(dir, "qvx_bench_changes.qvx", change_design(changes), out);
  printf("value changes with a callback: %lu in %.3f s = %.2f M changes/s\n", changes, t, changes / t / 1e6);
  printf("  %s", out.c_str());
  const unsigned long gates = 100000ul, toggles = 100ul;
  t = run_design(dir, "qvx_bench_gates.qvx", gate_design(gates, toggles), out);
  printf("gate chain: %lu gates x %lu toggles in %.3f s (loading included) = %.2f M gate evaluations/s\n", gates, toggles, t,
         double(gates) * toggles / t / 1e6);
  printf("  %s", out.c_str());
  return 0;
}
