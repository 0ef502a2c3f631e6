// Simulation control and time: $finish and $stop with their diagnostic levels, $timeformat
// and $printtimescale.

#include <cstring>
#include <string>

#include "platform.h"
#include "sys_format.h"
#include "sys_tasks.h"

namespace qvxsys {

namespace {

// The level argument of $finish and $stop: 1 when absent.
int level_arg(const std::vector<vpiHandle>& args) {
  if (args.empty()) return 1;
  sys_value v;
  read_value(args[0], v);
  if (v.kind == sys_value::VEC && v.has_xz()) return 1;
  return int(v.to_int64());
}

// The line a level of 1 or more prints: where and when the run was ended or stopped; a level
// of 2 adds the processor time and memory used.
void report(vpiHandle call, const char* what, int level) {
  if (level < 1) return;
  vpiHandle scope = vpi_handle(vpiScope, call);
  s_vpi_time t;
  t.type = vpiScaledRealTime;
  vpi_get_time(scope, &t);
  int units = vpi_get(vpiTimeUnit, call);
  const char* full = scope ? vpi_get_str(vpiFullName, scope) : nullptr;
  const std::string name = full ? full : "?";
  std::string where = call_location(call);
  if (!where.empty()) where.resize(where.size() - 2);
  char line[512];
  snprintf(line, sizeof line, "%s at time %.0f (units %s) in %s, %s\n", what, t.real, unit_name(units).c_str(),
           name.c_str(), where.c_str());
  vpi_printf("%s", line);
  if (level >= 2) {
    snprintf(line, sizeof line, "Statistics: CPU time %.2f s, peak memory %llu kB\n", plat_clock_cpu(),
             (unsigned long long)(plat_mem_peak() / 1024));
    vpi_printf("%s", line);
  }
}

PLI_INT32 finish_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  int level = level_arg(call_args(call));
  report(call, "$finish", level);
  vpi_control(vpiFinish, level);
  return 0;
}

PLI_INT32 stop_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  int level = level_arg(call_args(call));
  report(call, "$stop", level);
  vpi_control(vpiStop, level);
  return 0;
}

// $timeformat(units, precision, suffix, minimum width); without arguments the settings
// return to their start: the simulation precision, no digits, no suffix, 20 columns.
PLI_INT32 timeformat_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args = call_args(call);
  time_format& tf = current_time_format();
  if (args.empty()) {
    tf = time_format();
    current_time_format();
    return 0;
  }
  if (args.size() != 4) {
    vpi_printf("%sERROR: $timeformat takes four arguments or none.\n", call_location(call).c_str());
    return 0;
  }
  sys_value v;
  read_value(args[0], v);
  int units = int(int32_t(v.to_int64()));
  if (units > 2 || units < -15) {
    vpi_printf("%sERROR: $timeformat units %d are outside 2 .. -15.\n", call_location(call).c_str(), units);
    return 0;
  }
  tf.units = units;
  read_value(args[1], v);
  tf.precision = int(int32_t(v.to_int64()));
  if (tf.precision < 0) tf.precision = 0;
  read_value(args[2], v);
  tf.suffix = v.kind == sys_value::STR ? v.str : format_args(call, {args[2]}, 0, 's');
  if (v.kind != sys_value::STR) {
    sys_value sv = v;
    tf.suffix.clear();
    for (unsigned k = (sv.width + 7) / 8; k-- > 0;) {
      unsigned c = 0;
      for (unsigned j = 0; j < 8; j++)
        if (sv.bit_a(8 * k + j)) c |= 1u << j;
      if (c) tf.suffix += char(c);
    }
  }
  read_value(args[3], v);
  tf.min_width = int(int32_t(v.to_int64()));
  if (tf.min_width < 0) tf.min_width = 0;
  return 0;
}

// $printtimescale(scope): the unit and precision of a module, of the caller's when no scope
// is given.
PLI_INT32 printtimescale_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args = call_args(call);
  vpiHandle scope = args.empty() ? vpi_handle(vpiScope, call) : args[0];
  if (!scope) return 0;
  vpiHandle mod = vpi_get(vpiType, scope) == vpiModule ? scope : vpi_handle(vpiModule, scope);
  if (!mod) mod = scope;
  const char* name = vpi_get_str(vpiFullName, mod);
  std::string text = std::string("Time scale of (") + (name ? name : "?") + ") is " + unit_name(vpi_get(vpiTimeUnit, mod)) +
                     " / " + unit_name(vpi_get(vpiTimePrecision, mod)) + "\n";
  vpi_printf("%s", text.c_str());
  return 0;
}

PLI_INT32 end_of_sim_cb(p_cb_data) {
  current_time_format() = time_format();
  return 0;
}

}  // namespace

void register_control_tasks() {
  struct entry {
    const char* name;
    PLI_INT32 (*calltf)(PLI_BYTE8*);
  };
  static const entry tasks[] = {
      {"$finish", finish_calltf},
      {"$stop", stop_calltf},
      {"$timeformat", timeformat_calltf},
      {"$printtimescale", printtimescale_calltf},
  };
  for (const entry& e : tasks) {
    s_vpi_systf_data tf;
    memset(&tf, 0, sizeof tf);
    tf.type = vpiSysTask;
    tf.tfname = e.name;
    tf.calltf = e.calltf;
    vpi_register_systf(&tf);
  }
  s_cb_data cb;
  memset(&cb, 0, sizeof cb);
  cb.reason = cbEndOfSimulation;
  cb.cb_rtn = end_of_sim_cb;
  vpi_register_cb(&cb);
}

}  // namespace qvxsys
