// The output tasks: $display and $write, their file forms $fdisplay and $fwrite, $strobe
// (printed at the end of the time step) and $monitor (printed at the end of every step in
// which an argument changed), each with its b, o and h forms.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sys_format.h"
#include "sys_tasks.h"

namespace qvxsys {

namespace {

// What the name of a task says: the default radix, a descriptor argument first, a newline.
struct output_kind {
  char radix;
  bool to_file;
  bool newline;
};

// The user data of a registered task: its output kind, packed into the pointer-sized word.
PLI_BYTE8* pack(output_kind k) {
  uintptr_t u = uintptr_t((unsigned char)k.radix) | (k.to_file ? 0x100 : 0) | (k.newline ? 0x200 : 0);
  return reinterpret_cast<PLI_BYTE8*>(u);
}
output_kind unpack(PLI_BYTE8* p) {
  uintptr_t u = reinterpret_cast<uintptr_t>(p);
  return {char(u & 0xff), (u & 0x100) != 0, (u & 0x200) != 0};
}

// The descriptor of a file form, or 0 with a message when it is not one.
bool read_descriptor(vpiHandle call, const std::vector<vpiHandle>& args, PLI_UINT32& fd) {
  if (args.empty()) {
    vpi_printf("%sERROR: %s needs a file descriptor argument.\n", call_location(call).c_str(), call_name(call).c_str());
    return false;
  }
  sys_value v;
  read_value(args[0], v);
  if (v.kind != sys_value::VEC || v.has_xz()) {
    vpi_printf("%sERROR: the file descriptor of %s is not a number.\n", call_location(call).c_str(), call_name(call).c_str());
    return false;
  }
  fd = PLI_UINT32(v.to_int64());
  return true;
}

// Formats and writes one output, to standard output and the log or to a descriptor.
void emit(vpiHandle call, const std::vector<vpiHandle>& args, output_kind k) {
  size_t first = 0;
  PLI_UINT32 fd = 1;
  if (k.to_file) {
    if (!read_descriptor(call, args, fd)) return;
    first = 1;
  }
  std::string text = format_args(call, args, first, k.radix);
  if (k.newline) text += '\n';
  if (!write_to_descriptor(fd, text))
    vpi_printf("%sWARNING: %s: descriptor 0x%x is not open.\n", call_location(call).c_str(), call_name(call).c_str(), unsigned(fd));
}

PLI_INT32 display_calltf(PLI_BYTE8* data) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  emit(call, call_args(call), unpack(data));
  return 0;
}

// ---- $strobe: the arguments are read at the end of the time step ----

struct strobe_rec {
  vpiHandle call;
  std::vector<vpiHandle> args;
  output_kind kind;
};

PLI_INT32 strobe_cb(p_cb_data data) {
  std::unique_ptr<strobe_rec> rec(reinterpret_cast<strobe_rec*>(data->user_data));
  emit(rec->call, rec->args, rec->kind);
  return 0;
}

void at_end_of_step(PLI_INT32 (*rtn)(p_cb_data), void* user) {
  static s_vpi_time now = {vpiSimTime, 0, 0, 0.0};
  s_cb_data cb;
  memset(&cb, 0, sizeof cb);
  cb.reason = cbReadOnlySynch;
  cb.cb_rtn = rtn;
  cb.time = &now;
  cb.user_data = reinterpret_cast<PLI_BYTE8*>(user);
  vpiHandle h = vpi_register_cb(&cb);
  if (h) vpi_free_object(h);
}

PLI_INT32 strobe_calltf(PLI_BYTE8* data) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  auto* rec = new strobe_rec{call, call_args(call), unpack(data)};
  at_end_of_step(strobe_cb, rec);
  return 0;
}

// ---- $monitor: one monitor at a time ----

struct monitor_state {
  vpiHandle call = nullptr;
  std::vector<vpiHandle> args;
  std::vector<vpiHandle> callbacks;
  output_kind kind{'d', false, true};
  bool enabled = true;
  bool pending = false;
};
monitor_state g_monitor;

PLI_INT32 monitor_print_cb(p_cb_data) {
  g_monitor.pending = false;
  if (g_monitor.enabled && g_monitor.call) emit(g_monitor.call, g_monitor.args, g_monitor.kind);
  return 0;
}

void monitor_schedule() {
  if (g_monitor.pending) return;
  g_monitor.pending = true;
  at_end_of_step(monitor_print_cb, nullptr);
}

PLI_INT32 monitor_change_cb(p_cb_data) {
  if (g_monitor.enabled) monitor_schedule();
  return 0;
}

// Arguments whose changes are watched: everything with a value of its own except the
// constants and the time functions.
bool watched(vpiHandle arg) {
  switch (vpi_get(vpiType, arg)) {
    case vpiConstant:
    case vpiSysFuncCall:
      return false;
    default: return true;
  }
}

PLI_INT32 monitor_calltf(PLI_BYTE8* data) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  for (vpiHandle cb : g_monitor.callbacks) vpi_remove_cb(cb);
  g_monitor.callbacks.clear();
  g_monitor.call = call;
  g_monitor.args = call_args(call);
  g_monitor.kind = unpack(data);
  static s_vpi_time no_time = {vpiSuppressTime, 0, 0, 0.0};
  static s_vpi_value no_value = {vpiSuppressVal, {nullptr}};
  size_t first = g_monitor.kind.to_file ? 1 : 0;
  for (size_t i = first; i < g_monitor.args.size(); i++) {
    vpiHandle a = g_monitor.args[i];
    if (!watched(a)) continue;
    s_cb_data cb;
    memset(&cb, 0, sizeof cb);
    cb.reason = cbValueChange;
    cb.cb_rtn = monitor_change_cb;
    cb.obj = a;
    cb.time = &no_time;
    cb.value = &no_value;
    if (vpiHandle h = vpi_register_cb(&cb)) g_monitor.callbacks.push_back(h);
  }
  if (g_monitor.enabled) monitor_schedule();
  return 0;
}

PLI_INT32 monitoron_calltf(PLI_BYTE8*) {
  // Turning the monitor on prints its line at once, changed or not.
  if (!g_monitor.enabled) {
    g_monitor.enabled = true;
    monitor_schedule();
  }
  return 0;
}

PLI_INT32 monitoroff_calltf(PLI_BYTE8*) {
  g_monitor.enabled = false;
  return 0;
}

PLI_INT32 end_of_sim_cb(p_cb_data) {
  g_monitor = monitor_state();
  return 0;
}

void register_task(const char* name, PLI_INT32 (*calltf)(PLI_BYTE8*), PLI_BYTE8* data) {
  s_vpi_systf_data tf;
  memset(&tf, 0, sizeof tf);
  tf.type = vpiSysTask;
  tf.tfname = name;
  tf.calltf = calltf;
  tf.user_data = data;
  vpi_register_systf(&tf);
}

}  // namespace

void register_display_tasks() {
  struct family {
    const char* base;
    PLI_INT32 (*calltf)(PLI_BYTE8*);
    bool to_file, newline;
  };
  static const family families[] = {
      {"$display", display_calltf, false, true},  {"$write", display_calltf, false, false},
      {"$fdisplay", display_calltf, true, true},  {"$fwrite", display_calltf, true, false},
      {"$strobe", strobe_calltf, false, true},    {"$fstrobe", strobe_calltf, true, true},
      {"$monitor", monitor_calltf, false, true},  {"$fmonitor", monitor_calltf, true, true},
  };
  // The names must outlive the registration: the run time keeps its own copies, but the
  // table is static anyway.
  static std::vector<std::string> names;
  names.reserve(64);
  for (const family& f : families)
    for (char r : {'d', 'b', 'o', 'h'}) {
      names.push_back(std::string(f.base) + (r == 'd' ? "" : std::string(1, r)));
      register_task(names.back().c_str(), f.calltf, pack({r, f.to_file, f.newline}));
    }
  register_task("$monitoron", monitoron_calltf, nullptr);
  register_task("$monitoroff", monitoroff_calltf, nullptr);

  s_cb_data cb;
  memset(&cb, 0, sizeof cb);
  cb.reason = cbEndOfSimulation;
  cb.cb_rtn = end_of_sim_cb;
  vpi_register_cb(&cb);
}

}  // namespace qvxsys
