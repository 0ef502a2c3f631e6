// The wave dumper: $dumpfile, $dumpvars, $dumpoff, $dumpon, $dumpall, $dumpflush and
// $dumplimit writing a value change dump. The header is written at the end of the time step
// of the first $dumpvars, so that every $dumpvars of that step is in it; from then on each
// value change of a dumped variable is written as it happens.

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sys_format.h"
#include "sys_tasks.h"
#include "vcd_writer.h"

// All the dump tasks share one state record, created on first use and discarded at the end of the
// simulation. $dumpvars only gathers variables into a list and, on its first call, registers a
// read-only callback for the current step. That callback opens the file, writes the declarations
// and the first values, and registers one value-change callback per variable, identified by its
// position in the list. The control tasks other than $dumplimit act only once that header exists.
// A failed write or a passed limit stops dumping for the rest of the run, and a failed write also
// sets the run's return value to 1 through the function declared here.
extern "C" void vpip_set_return_value(int value);

namespace qvxsys {

namespace {

// One dumped variable: its handle, the short VCD identifier, the dotted full name split into
// parts, its width in bits (64 for a real) and the VCD variable type from var_kind.
struct vcd_var {
  vpiHandle h;
  std::string id;
  std::vector<std::string> path;  // the scopes from the top, then the name
  unsigned width;
  bool is_real;
  const char* kind;
};

// Everything the dump tasks share; one instance lives in g_vcd between its first use and the end
// of the simulation.
struct vcd_state {
  std::string file = "dump.vcd";
  vcd_writer out;
  std::vector<vcd_var> vars;
  std::map<std::string, const char*> scope_kinds;  // full scope name -> VCD scope type
  std::vector<vpiHandle> callbacks;
  bool requested = false;  // a $dumpvars was called
  // Set by the header callback; after it $dumpfile and $dumpvars are ignored and vars no longer
  // grows.
  bool header_done = false;
  // Cleared by $dumpoff and set by $dumpon; while false, change_cb writes nothing.
  bool on = true;
  bool stopped = false;  // the limit was reached or the file failed
  // Byte limit of the file; 0 means no limit.
  uint64_t limit = 0;
  uint64_t last_time = 0;
  // Whether any time mark has been written, so that a first mark at time 0 is not taken for a
  // repeat of last_time.
  bool time_written = false;
};
std::unique_ptr<vcd_state> g_vcd;

// Creates the state on first use, also after end_of_sim_cb has reset it.
vcd_state& vcd() {
  if (!g_vcd) g_vcd = std::make_unique<vcd_state>();
  return *g_vcd;
}

// Identifiers of 1 to n printable characters, '!' to '~'.
std::string make_id(size_t n) {
  // Digits in base 94, least significant first, so each position in vars gets a distinct
  // identifier: 0 gives !, 93 gives ~, and 94 is the first with two characters.
  std::string id;
  do {
    id += char('!' + n % 94);
    n /= 94;
  } while (n);
  return id;
}

// Splits at every dot, so "top.blk.a" gives top, blk and a; a name without dots gives one part,
// and an empty name one empty part.
std::vector<std::string> split_name(const std::string& full) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= full.size(); i++)
    if (i == full.size() || full[i] == '.') {
      parts.push_back(full.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

// The VCD type of a variable object, or null for an object that is not dumped; callers use the
// null as the test for a variable.
const char* var_kind(int type) {
  switch (type) {
    case vpiNet: return "wire";
    case vpiReg: return "reg";
    case vpiIntegerVar: return "integer";
    case vpiRealVar: return "real";
    case vpiTimeVar: return "time";
    case vpiIntVar: case vpiLongIntVar: case vpiShortIntVar: case vpiByteVar: case vpiBitVar: return "reg";
    default: return nullptr;
  }
}

// The VCD scope type of a scope object, or null when the object is not one of these scopes.
const char* scope_kind(int type) {
  switch (type) {
    case vpiModule: return "module";
    case vpiTask: return "task";
    case vpiFunction: return "function";
    case vpiNamedBegin: case vpiGenScope: return "begin";
    case vpiNamedFork: return "fork";
    default: return nullptr;
  }
}

std::string full_name(vpiHandle h) {
  const char* n = vpi_get_str(vpiFullName, h);
  return n ? n : "";
}

void add_var(vpiHandle h, int type) {
  vcd_state& st = vcd();
  // A variable named by several $dumpvars calls, or reached twice, is kept once.
  for (const vcd_var& v : st.vars)
    if (v.h == h) return;
  bool is_real = type == vpiRealVar;
  // Reals are declared 64 bits wide; a size that is not positive is taken as 1.
  int size = is_real ? 64 : vpi_get(vpiSize, h);
  // The identifier comes from the position in vars, which is also the index that change_cb
  // receives.
  st.vars.push_back({h, make_id(st.vars.size()), split_name(full_name(h)), unsigned(size > 0 ? size : 1), is_real, var_kind(type)});
}

// Adds the variables of a scope and, to the given depth (0: all), of the scopes below it.
void add_scope(vpiHandle scope, int levels) {
  vcd_state& st = vcd();
  const char* sk = scope_kind(vpi_get(vpiType, scope));
  // Recorded by full name so write_scopes can give each $scope line its type; other scope objects
  // are written as module.
  st.scope_kinds[full_name(scope)] = sk ? sk : "module";
  vpiHandle it = vpi_iterate(vpiScope, scope);
  if (!it) return;
  // The whole list is read before any child scope starts an iteration of its own.
  std::vector<vpiHandle> children;
  while (vpiHandle c = vpi_scan(it)) children.push_back(c);
  // levels counts this scope as 1: with 1 only its own variables are taken, with 2 also those of
  // the scopes directly below, with 0 the recursion has no bound.
  for (vpiHandle c : children) {
    int type = vpi_get(vpiType, c);
    if (var_kind(type))
      add_var(c, type);
    else if (scope_kind(type) && levels != 1)
      add_scope(c, levels == 0 ? 0 : levels - 1);
  }
}

void write_value(vcd_writer& out, const vcd_var& v, const s_vpi_value& val) {
  if (v.is_real) {
    char buf[40];
    // Reals are written as r, the value with 16 significant digits, and a space before the
    // identifier.
    snprintf(buf, sizeof buf, "r%.16g ", val.value.real);
    out.put(buf);
  } else {
    // A one-bit variable is written as the bare digit followed by the identifier; wider ones as b,
    // the bits and a space.
    if (v.width > 1) out.put('b');
    // From the highest bit down; a set bval bit makes the digit x when aval is also set and z when
    // it is not.
    for (unsigned i = v.width; i-- > 0;) {
      bool a = (val.value.vector[i / 32].aval >> (i % 32)) & 1;
      bool b = (val.value.vector[i / 32].bval >> (i % 32)) & 1;
      out.put(b ? (a ? 'x' : 'z') : (a ? '1' : '0'));
    }
    if (v.width > 1) out.put(' ');
  }
  out.put(v.id);
  out.put('\n');
}

void write_current(vcd_writer& out, const vcd_var& v, bool as_x) {
  if (as_x) {
    if (v.is_real) {
      // A real has no x form, so $dumpoff writes it as 0.
      out.put("r0 ");
    } else {
      if (v.width > 1) out.put('b');
      out.put(std::string(v.width, 'x'));
      if (v.width > 1) out.put(' ');
    }
    out.put(v.id);
    out.put('\n');
    return;
  }
  s_vpi_value val;
  val.format = v.is_real ? vpiRealVal : vpiVectorVal;
  // The format is set to match write_value, which reads either the real or the vector words.
  vpi_get_value(v.h, &val);
  write_value(out, v, val);
}

uint64_t now() {
  s_vpi_time t;
  t.type = vpiSimTime;
  vpi_get_time(nullptr, &t);
  return (uint64_t(t.high) << 32) | t.low;
}

// Stops dumping for good with a message when the file failed or grew past the limit.
bool check_output() {
  vcd_state& st = vcd();
  // Once stopped, the checks are not repeated and no further message is printed.
  if (st.stopped) return false;
  if (st.out.failed()) {
    vpi_printf("VCD: writing \"%s\" failed: %s; dumping stops.\n", st.out.path().c_str(), st.out.error().c_str());
    // A dump that lost data must not end the run as a success.
    vpip_set_return_value(1);
    st.stopped = true;
    return false;
  }
  // The limit counts bytes put into the writer, buffered or written; with a limit of 100, the
  // check fails first when bytes() reaches 101.
  if (st.limit && st.out.bytes() > st.limit) {
    vpi_printf("VCD: the dump limit of %llu bytes is reached; dumping stops.\n", (unsigned long long)st.limit);
    // The closing comment and the flush come after the limit is passed, so the file ends a little
    // beyond it.
    st.out.put("$comment dump limit reached $end\n");
    st.out.flush();
    st.stopped = true;
    return false;
  }
  return true;
}

void write_time(uint64_t t) {
  vcd_state& st = vcd();
  // Several changes in the same time step share one #time line.
  if (st.time_written && t == st.last_time) return;
  st.out.put('#');
  st.out.put_u64(t);
  st.out.put('\n');
  st.last_time = t;
  st.time_written = true;
}

// A section of current values ($dumpvars, $dumpall, $dumpon) or of x ($dumpoff).
void write_section(const char* keyword, bool as_x) {
  vcd_state& st = vcd();
  write_time(now());
  st.out.put(keyword);
  st.out.put('\n');
  for (const vcd_var& v : st.vars) write_current(st.out, v, as_x);
  st.out.put("$end\n");
  check_output();
}

PLI_INT32 change_cb(p_cb_data data) {
  vcd_state& st = vcd();
  // $dumpoff and a stop mute the callbacks without removing them.
  if (!st.on || st.stopped) return 0;
  // user_data holds the variable's index; it stays valid because vars no longer grows once the
  // header is written.
  const vcd_var& v = st.vars[size_t(reinterpret_cast<uintptr_t>(data->user_data))];
  write_time((uint64_t(data->time->high) << 32) | data->time->low);
  write_value(st.out, v, *data->value);
  // check_output runs only when one of its two conditions holds.
  if (st.out.failed() || (st.limit && st.out.bytes() > st.limit)) check_output();
  return 0;
}

void write_scopes(vcd_writer& out) {
  // Variables sorted by their scope path, scopes opened and closed as the path changes.
  std::vector<size_t> order(vcd().vars.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = i;
  const std::vector<vcd_var>& vars = vcd().vars;
  // Sorts by the scope part of the path only; being stable, the variables of one scope keep the
  // order they were added in.
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    return std::lexicographical_compare(vars[x].path.begin(), vars[x].path.end() - 1, vars[y].path.begin(), vars[y].path.end() - 1);
  });
  std::vector<std::string> open;
  for (size_t i : order) {
    const vcd_var& v = vars[i];
    std::vector<std::string> scope(v.path.begin(), v.path.end() - 1);
    // common is the number of leading scopes shared by the open scopes and this variable's scope;
    // the open ones past it are closed.
    size_t common = 0;
    while (common < open.size() && common < scope.size() && open[common] == scope[common]) common++;
    while (open.size() > common) {
      out.put("$upscope $end\n");
      open.pop_back();
    }
    // Each missing scope is opened in turn, its type looked up by the dotted name built from the
    // open scopes, module when it was never recorded.
    while (open.size() < scope.size()) {
      open.push_back(scope[open.size()]);
      std::string name;
      for (const std::string& p : open) name += (name.empty() ? "" : ".") + p;
      auto k = vcd().scope_kinds.find(name);
      out.put("$scope ");
      out.put(k != vcd().scope_kinds.end() ? k->second : "module");
      out.put(' ');
      out.put(open.back());
      out.put(" $end\n");
    }
    out.put("$var ");
    out.put(v.kind);
    out.put(' ');
    out.put_u64(v.width);
    out.put(' ');
    out.put(v.id);
    out.put(' ');
    out.put(v.path.back());
    // A range is written only for a multi-bit variable of type reg, and only when both bounds are
    // defined, as " [7:0]".
    if (!v.is_real && v.width > 1 && strcmp(v.kind, "reg") == 0) {
      int l = vpi_get(vpiLeftRange, v.h), r = vpi_get(vpiRightRange, v.h);
      if (l != vpiUndefined && r != vpiUndefined) {
        char buf[48];
        snprintf(buf, sizeof buf, " [%d:%d]", l, r);
        out.put(buf);
      }
    }
    out.put(" $end\n");
  }
  while (!open.empty()) {
    out.put("$upscope $end\n");
    open.pop_back();
  }
}

PLI_INT32 header_cb(p_cb_data) {
  vcd_state& st = vcd();
  // The guard keeps a second header from being written even if the callback runs again.
  if (st.header_done) return 0;
  st.header_done = true;
  if (!st.out.open(st.file)) {
    vpi_printf("VCD: unable to open \"%s\" for writing: %s; nothing is dumped.\n", st.file.c_str(), st.out.error().c_str());
    // With the file not open, stopped keeps every later task and callback from writing.
    st.stopped = true;
    return 0;
  }
  char date[64] = "";
  time_t t = time(nullptr);
  strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", localtime(&t));
  st.out.put("$date\n\t");
  st.out.put(date);
  st.out.put("\n$end\n$version\n\tKorvex qvx system module\n$end\n$timescale\n\t");
  // The timescale line is the unit name of the simulation precision.
  st.out.put(unit_name(vpi_get(vpiTimePrecision, nullptr)));
  st.out.put("\n$end\n");
  write_scopes(st.out);
  st.out.put("$enddefinitions $end\n");
  // The first values follow the definitions at the same time stamp.
  write_section("$dumpvars", false);
  // These have static storage so the pointers kept in each callback stay valid after this function
  // returns; vpiVectorVal hands change_cb the aval and bval words that write_value reads.
  static s_vpi_time sim_time = {vpiSimTime, 0, 0, 0.0};
  static s_vpi_value vec_value = {vpiVectorVal, {nullptr}};
  static s_vpi_value real_value = {vpiRealVal, {nullptr}};
  for (size_t i = 0; i < st.vars.size(); i++) {
    s_cb_data cb;
    memset(&cb, 0, sizeof cb);
    cb.reason = cbValueChange;
    cb.cb_rtn = change_cb;
    cb.obj = st.vars[i].h;
    cb.time = &sim_time;
    cb.value = st.vars[i].is_real ? &real_value : &vec_value;
    cb.user_data = reinterpret_cast<PLI_BYTE8*>(uintptr_t(i));
    // A refused registration leaves that variable without change lines.
    if (vpiHandle h = vpi_register_cb(&cb)) st.callbacks.push_back(h);
  }
  return 0;
}

void schedule_header() {
  static s_vpi_time zero = {vpiSimTime, 0, 0, 0.0};
  s_cb_data cb;
  memset(&cb, 0, sizeof cb);
  // A read-only callback with zero delay runs at the end of the current step, after every
  // $dumpvars of the step.
  cb.reason = cbReadOnlySynch;
  cb.cb_rtn = header_cb;
  cb.time = &zero;
  // Only the handle is released; the callback stays registered.
  if (vpiHandle h = vpi_register_cb(&cb)) vpi_free_object(h);
}

PLI_INT32 dumpfile_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args = call_args(call);
  vcd_state& st = vcd();
  if (st.header_done) {
    vpi_printf("%sWARNING: $dumpfile after the dump has started is ignored.\n", call_location(call).c_str());
    return 0;
  }
  if (args.size() != 1) {
    vpi_printf("%sERROR: $dumpfile takes one file name.\n", call_location(call).c_str());
    return 0;
  }
  sys_value v;
  read_value(args[0], v);
  // The argument's characters become the file name; without a $dumpfile the name stays dump.vcd.
  st.file = value_string(v);
  return 0;
}

PLI_INT32 dumpvars_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args = call_args(call);
  vcd_state& st = vcd();
  if (st.header_done) {
    vpi_printf("%sWARNING: $dumpvars after the dump has started is ignored.\n", call_location(call).c_str());
    return 0;
  }
  int levels = 0;
  if (!args.empty()) {
    sys_value v;
    read_value(args[0], v);
    // The first argument is the depth, taken as 32 bits; a negative depth is treated as 0, no
    // bound.
    levels = int(int32_t(v.to_int64()));
    if (levels < 0) levels = 0;
  }
  // With no arguments or only a depth, every top-level module is dumped.
  if (args.size() <= 1) {
    // Everything, from every top-level module.
    if (vpiHandle it = vpi_iterate(vpiModule, nullptr)) {
      std::vector<vpiHandle> tops;
      while (vpiHandle m = vpi_scan(it)) tops.push_back(m);
      for (vpiHandle m : tops) add_scope(m, levels);
    }
  }
  // Arguments after the depth are scopes or variables; anything else is reported by its position
  // counted from 1.
  for (size_t i = 1; i < args.size(); i++) {
    int type = vpi_get(vpiType, args[i]);
    if (scope_kind(type))
      add_scope(args[i], levels);
    else if (var_kind(type))
      add_var(args[i], type);
    else
      vpi_printf("%sWARNING: $dumpvars cannot dump argument %u.\n", call_location(call).c_str(), unsigned(i + 1));
  }
  // Only the first $dumpvars schedules the header; later calls in the same step add to the list
  // the header will use.
  if (!st.requested) schedule_header();
  st.requested = true;
  return 0;
}

enum control_kind { C_OFF, C_ON, C_ALL, C_FLUSH, C_LIMIT };

PLI_INT32 control_calltf(PLI_BYTE8* data) {
  // The task's user data carries the control_kind given in register_vcd_tasks.
  auto kind = control_kind(reinterpret_cast<uintptr_t>(data));
  vcd_state& st = vcd();
  if (kind == C_LIMIT) {
    vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
    std::vector<vpiHandle> args = call_args(call);
    sys_value v;
    if (args.size() == 1) {
      read_value(args[0], v);
      int64_t n = v.to_int64();
      // A limit that is zero or negative means no limit; a call without exactly one argument
      // leaves the limit as it was.
      st.limit = n > 0 ? uint64_t(n) : 0;
    }
    return 0;
  }
  // $dumplimit aside, the controls do nothing before the header exists or after dumping stopped.
  if (!st.header_done || st.stopped) return 0;
  switch (kind) {
    case C_OFF:
      // Only a change from on to off writes the x section, so a repeated $dumpoff adds nothing.
      if (st.on) write_section("$dumpoff", true);
      st.on = false;
      break;
    case C_ON:
      if (!st.on) write_section("$dumpon", false);
      st.on = true;
      break;
    case C_ALL:
      // $dumpall writes nothing while dumping is off.
      if (st.on) write_section("$dumpall", false);
      break;
    case C_FLUSH:
      st.out.flush();
      // A failure seen by the flush is reported at once and stops dumping.
      check_output();
      break;
    default: break;
  }
  return 0;
}

PLI_INT32 end_of_sim_cb(p_cb_data) {
  vcd_state& st = vcd();
  if (st.header_done && !st.stopped) {
    // A last time mark records the end time before the file is closed; check_output then reports a
    // failure that close found.
    write_time(now());
    st.out.close();
    check_output();
  }
  // The state is discarded in every case, so a later use starts from a fresh default.
  g_vcd.reset();
  return 0;
}

}  // namespace

void register_vcd_tasks() {
  struct entry {
    const char* name;
    PLI_INT32 (*calltf)(PLI_BYTE8*);
    uintptr_t data;
  };
  // The control tasks share control_calltf and are told apart by the data value.
  static const entry tasks[] = {
      {"$dumpfile", dumpfile_calltf, 0}, {"$dumpvars", dumpvars_calltf, 0}, {"$dumpoff", control_calltf, C_OFF},
      {"$dumpon", control_calltf, C_ON}, {"$dumpall", control_calltf, C_ALL}, {"$dumpflush", control_calltf, C_FLUSH},
      {"$dumplimit", control_calltf, C_LIMIT},
  };
  for (const entry& e : tasks) {
    s_vpi_systf_data tf;
    memset(&tf, 0, sizeof tf);
    tf.type = vpiSysTask;
    tf.tfname = e.name;
    tf.calltf = e.calltf;
    tf.user_data = reinterpret_cast<PLI_BYTE8*>(e.data);
    vpi_register_systf(&tf);
  }
  s_cb_data cb;
  memset(&cb, 0, sizeof cb);
  cb.reason = cbEndOfSimulation;
  cb.cb_rtn = end_of_sim_cb;
  vpi_register_cb(&cb);
}

}  // namespace qvxsys
