// A small VPI module for the tests: $qt_print formats its arguments like $display,
// $qt_finish(code) and $qt_stop control the run, $qt_watch(signal) reports value changes.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vpi_user.h"

// Provided by the host; it sets the process exit code, which $qt_finish sets before asking to
// finish.
extern "C" void vpip_set_return_value(int value);

namespace {

// Returns the argument's value text in the given format, left-padded with spaces only for padded
// decimal.
std::string value_text(vpiHandle arg, int format, bool pad) {
  s_vpi_value val;
  val.format = format;
  // Objects without a value (a scope, say) leave the record as it was.
  val.value.str = nullptr;
  vpi_get_value(arg, &val);
  std::string s = val.value.str ? val.value.str : "";
  if (format == vpiDecStrVal && pad) {
    int size = vpi_get(vpiSize, arg);
    // Decimal columns of the widest value of this size.
    unsigned cols = 1;
    // cols counts the decimal digits of 2^size-1: for size 8, 255 becomes 25.5 then 2.55, giving 3
    // columns; a double keeps sizes above 64 from overflowing, and a signed value gets one more
    // column for the minus sign.
    double maxv = 1;
    for (int i = 0; i < size; i++) maxv *= 2;
    maxv -= 1;
    while (maxv >= 10) {
      maxv /= 10;
      cols++;
    }
    if (vpi_get(vpiSigned, arg) == 1) cols++;
    while (s.size() < cols) s = " " + s;
  }
  return s;
}

// Only string constants are read as format strings; string variables print like any other value.
bool is_string_const(vpiHandle h) {
  return vpi_get(vpiType, h) == vpiConstant && vpi_get(vpiConstType, h) == vpiStringConst;
}

PLI_INT32 qt_print_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  vpiHandle it = vpi_iterate(vpiArgument, call);
  // All arguments are collected first so a format string can consume the ones after it by index.
  std::vector<vpiHandle> args;
  if (it)
    while (vpiHandle a = vpi_scan(it)) args.push_back(a);
  std::string out;
  size_t i = 0;
  while (i < args.size()) {
    vpiHandle a = args[i++];
    if (is_string_const(a)) {
      s_vpi_value val;
      val.format = vpiStringVal;
      val.value.str = nullptr;
      vpi_get_value(a, &val);
      std::string fmt = val.value.str ? val.value.str : "";
      // Each directive takes the next argument: %0 turns off padding, %% is a literal percent, a %
      // at the very end is copied as is, and past the last argument <missing> is printed.
      for (size_t k = 0; k < fmt.size(); k++) {
        if (fmt[k] != '%' || k + 1 >= fmt.size()) {
          out += fmt[k];
          continue;
        }
        k++;
        bool pad = true;
        if (fmt[k] == '0') {
          pad = false;
          k++;
        }
        char c = fmt[k];
        if (c == '%') {
          out += '%';
          continue;
        }
        if (i >= args.size()) {
          out += "<missing>";
          continue;
        }
        // The argument is taken before the switch, so an unknown directive still consumes one and
        // prints '?'; %t is decimal and never padded.
        vpiHandle v = args[i++];
        switch (c) {
          case 'd': out += value_text(v, vpiDecStrVal, pad); break;
          case 'b': out += value_text(v, vpiBinStrVal, pad); break;
          case 'h': out += value_text(v, vpiHexStrVal, pad); break;
          case 's': out += value_text(v, vpiStringVal, pad); break;
          case 't': out += value_text(v, vpiDecStrVal, false); break;
          default: out += '?'; break;
        }
      }
    } else if (vpi_get(vpiType, a) == vpiSysFuncCall) {
      out += value_text(a, vpiDecStrVal, false);
    } else {
      out += value_text(a, vpiDecStrVal, true);
    }
  }
  vpi_printf("%s\n", out.c_str());
  return 0;
}

PLI_INT32 qt_finish_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  vpiHandle it = vpi_iterate(vpiArgument, call);
  int code = 0;
  if (it) {
    vpiHandle a = vpi_scan(it);
    s_vpi_value val;
    val.format = vpiIntVal;
    vpi_get_value(a, &val);
    code = val.value.integer;
    // The scan stopped before returning null, so the iterator is freed here.
    vpi_free_object(it);
  }
  // The exit code of the host, then the finish request.
  vpip_set_return_value(code);
  vpi_control(vpiFinish, code);
  return 0;
}

PLI_INT32 qt_stop_calltf(PLI_BYTE8*) {
  vpi_control(vpiStop, 0);
  return 0;
}

PLI_INT32 watch_cb(p_cb_data data) {
  // The 64-bit time is rebuilt from its high and low 32-bit halves.
  unsigned long long t = ((unsigned long long)data->time->high << 32) | data->time->low;
  // Memory words are reported with their index; the value text is binary because the callback
  // asked for vpiBinStrVal.
  if (vpi_get(vpiType, data->obj) == vpiMemory)
    vpi_printf("watch %s[%d] = %s at %llu\n", vpi_get_str(vpiName, data->obj), (int)data->index, data->value->value.str, t);
  else
    vpi_printf("watch %s = %s at %llu\n", vpi_get_str(vpiName, data->obj), data->value->value.str, t);
  return 0;
}

PLI_INT32 qt_watch_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  vpiHandle it = vpi_iterate(vpiArgument, call);
  if (!it) return 0;
  while (vpiHandle a = vpi_scan(it)) {
    // Static, so these records outlive this call; every callback registered here shares them.
    static s_vpi_time tm = {vpiSimTime, 0, 0, 0.0};
    static s_vpi_value vv = {vpiBinStrVal, {nullptr}};
    s_cb_data cb;
    memset(&cb, 0, sizeof cb);
    cb.reason = cbValueChange;
    cb.cb_rtn = watch_cb;
    cb.obj = a;
    cb.time = &tm;
    cb.value = &vv;
    vpi_register_cb(&cb);
  }
  return 0;
}

// $qt_count(signal): counts value changes silently and reports the count at the end.
unsigned long change_count = 0;
// change_count is shared by every signal passed to $qt_count, and counting lets the end report
// print it only once $qt_count has run.
bool counting = false;

PLI_INT32 count_cb(p_cb_data) {
  change_count++;
  return 0;
}

PLI_INT32 qt_count_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  vpiHandle it = vpi_iterate(vpiArgument, call);
  if (!it) return 0;
  while (vpiHandle a = vpi_scan(it)) {
    // Only the integer format is requested and no time record is set, since count_cb reads
    // neither.
    static s_vpi_value vv = {vpiIntVal, {nullptr}};
    s_cb_data cb;
    memset(&cb, 0, sizeof cb);
    cb.reason = cbValueChange;
    cb.cb_rtn = count_cb;
    cb.obj = a;
    cb.value = &vv;
    vpi_register_cb(&cb);
  }
  counting = true;
  return 0;
}

// Registered at load time, so this runs whether or not any task was called.
PLI_INT32 end_of_sim_cb(p_cb_data data) {
  if (counting) vpi_printf("value changes: %lu\n", change_count);
  unsigned long long t = ((unsigned long long)data->time->high << 32) | data->time->low;
  vpi_printf("end of simulation at %llu\n", t);
  return 0;
}

// $qt_sum(a, b, ...): a system function returning the integer sum of its arguments.
PLI_INT32 qt_sum_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  vpiHandle it = vpi_iterate(vpiArgument, call);
  int sum = 0;
  if (it)
    while (vpiHandle a = vpi_scan(it)) {
      s_vpi_value val;
      val.format = vpiIntVal;
      vpi_get_value(a, &val);
      sum += val.value.integer;
    }
  s_vpi_value res;
  res.format = vpiIntVal;
  res.value.integer = sum;
  // Putting a value on the call handle is how a system function returns its result.
  vpi_put_value(call, &res, nullptr, vpiNoDelay);
  return 0;
}

// $qt_peek(memory, address) reports the word at the address, its name, index and value;
// $qt_poke(memory, address, value) writes the integer value into that word.
int int_arg(vpiHandle h) {
  // Starts at 0 so an argument reads as 0 if the host leaves the record untouched.
  s_vpi_value val;
  val.format = vpiIntVal;
  val.value.integer = 0;
  vpi_get_value(h, &val);
  return val.value.integer;
}

std::vector<vpiHandle> call_args() {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  vpiHandle it = vpi_iterate(vpiArgument, call);
  std::vector<vpiHandle> args;
  if (it)
    while (vpiHandle a = vpi_scan(it)) args.push_back(a);
  return args;
}

PLI_INT32 qt_peek_calltf(PLI_BYTE8*) {
  std::vector<vpiHandle> args = call_args();
  // A wrong argument count returns silently.
  if (args.size() != 2) return 0;
  int addr = int_arg(args[1]);
  vpiHandle word = vpi_handle_by_index(args[0], addr);
  if (!word) {
    vpi_printf("peek %d: no word\n", addr);
    return 0;
  }
  s_vpi_value idx;
  idx.format = vpiIntVal;
  // The index is read two ways, as the value of the vpiIndex handle and as the vpiIndex property,
  // and both are printed.
  vpi_get_value(vpi_handle(vpiIndex, word), &idx);
  vpi_printf("peek %s index=%d offset=%d size=%d = %s\n", vpi_get_str(vpiFullName, word), (int)vpi_get(vpiIndex, word),
             (int)idx.value.integer, (int)vpi_get(vpiSize, word), value_text(word, vpiBinStrVal, false).c_str());
  return 0;
}

PLI_INT32 qt_poke_calltf(PLI_BYTE8*) {
  std::vector<vpiHandle> args = call_args();
  if (args.size() != 3) return 0;
  int addr = int_arg(args[1]);
  vpiHandle word = vpi_handle_by_index(args[0], addr);
  if (!word) {
    vpi_printf("poke %d: no word\n", addr);
    return 0;
  }
  s_vpi_value val;
  val.format = vpiIntVal;
  val.value.integer = int_arg(args[2]);
  vpi_put_value(word, &val, nullptr, vpiNoDelay);
  return 0;
}

// $qt_poke_str(variable, "text") stores the text in a string variable and reports its size
// and range.
PLI_INT32 qt_poke_str_calltf(PLI_BYTE8*) {
  std::vector<vpiHandle> args = call_args();
  if (args.size() != 2) return 0;
  s_vpi_value val;
  val.format = vpiStringVal;
  val.value.str = nullptr;
  vpi_get_value(args[1], &val);
  // The text read from the second argument is written straight into the first; size and range are
  // read after the write so they reflect the new string.
  vpi_put_value(args[0], &val, nullptr, vpiNoDelay);
  vpi_printf("size=%d range=%d:%d\n", (int)vpi_get(vpiSize, args[0]), (int)vpi_get(vpiLeftRange, args[0]),
             (int)vpi_get(vpiRightRange, args[0]));
  return 0;
}

void register_tasks() {
  // One record is reused for every registration, so fields left by memset stay zero and
  // sysfunctype is set only before $qt_sum, the one function.
  s_vpi_systf_data tf;
  memset(&tf, 0, sizeof tf);
  tf.type = vpiSysTask;
  tf.tfname = "$qt_print";
  tf.calltf = qt_print_calltf;
  vpi_register_systf(&tf);
  tf.tfname = "$qt_finish";
  tf.calltf = qt_finish_calltf;
  vpi_register_systf(&tf);
  tf.tfname = "$qt_stop";
  tf.calltf = qt_stop_calltf;
  vpi_register_systf(&tf);
  tf.tfname = "$qt_watch";
  tf.calltf = qt_watch_calltf;
  vpi_register_systf(&tf);
  tf.tfname = "$qt_count";
  tf.calltf = qt_count_calltf;
  vpi_register_systf(&tf);
  tf.tfname = "$qt_peek";
  tf.calltf = qt_peek_calltf;
  vpi_register_systf(&tf);
  tf.tfname = "$qt_poke";
  tf.calltf = qt_poke_calltf;
  vpi_register_systf(&tf);
  tf.tfname = "$qt_poke_str";
  tf.calltf = qt_poke_str_calltf;
  vpi_register_systf(&tf);

  tf.type = vpiSysFunc;
  tf.sysfunctype = vpiSysFuncInt;
  tf.tfname = "$qt_sum";
  tf.calltf = qt_sum_calltf;
  vpi_register_systf(&tf);

  // The end-of-simulation callback is registered at load time alongside the tasks.
  s_cb_data cb;
  memset(&cb, 0, sizeof cb);
  cb.reason = cbEndOfSimulation;
  cb.cb_rtn = end_of_sim_cb;
  vpi_register_cb(&cb);
}

}  // namespace

extern "C" {
// The host calls each routine in this null-terminated table when it loads the module.
void (*vlog_startup_routines[])(void) = {register_tasks, nullptr};
}
