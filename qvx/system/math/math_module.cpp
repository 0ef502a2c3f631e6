// The math module: the real functions of the language, each a call of the C library
// function on its real arguments.

#include <cmath>
#include <cstring>
#include <vector>

#include "vpi_user.h"

namespace {

typedef double (*fn1_t)(double);
typedef double (*fn2_t)(double, double);

// nargs says which pointer is set: f1 for one argument, f2 for two; the other one is null.
struct math_fn {
  const char* name;
  unsigned nargs;
  fn1_t f1;
  fn2_t f2;
};

// Each entry in math_functions.def becomes one table row; the captureless lambda calls FN with
// doubles and converts to a plain function pointer.
#define MATH_FN1(NAME, FN) {#NAME, 1, [](double x) { return FN(x); }, nullptr},
#define MATH_FN2(NAME, FN) {#NAME, 2, nullptr, [](double x, double y) { return FN(x, y); }},
const math_fn functions[] = {
#include "math_functions.def"
};
#undef MATH_FN1
#undef MATH_FN2

// Reads an argument as a real; vectors convert by value.
double real_arg(vpiHandle arg) {
  s_vpi_value val;
  // Asking for vpiRealVal lets VPI convert vector arguments to reals.
  val.format = vpiRealVal;
  vpi_get_value(arg, &val);
  return val.value.real;
}

PLI_INT32 math_calltf(PLI_BYTE8* data) {
  // user_data is the address of this function's row in the table, set at registration.
  const math_fn& fn = *reinterpret_cast<const math_fn*>(data);
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args;
  if (vpiHandle it = vpi_iterate(vpiArgument, call))
    while (vpiHandle a = vpi_scan(it)) args.push_back(a);
  // With the wrong number of arguments an error is printed and no result is put on the call.
  if (args.size() != fn.nargs) {
    vpi_printf("%s:%d: ERROR: %s takes %u argument%s.\n", vpi_get_str(vpiFile, call), int(vpi_get(vpiLineNo, call)), fn.name,
               fn.nargs, fn.nargs == 1 ? "" : "s");
    return 0;
  }
  s_vpi_value res;
  res.format = vpiRealVal;
  res.value.real = fn.nargs == 1 ? fn.f1(real_arg(args[0])) : fn.f2(real_arg(args[0]), real_arg(args[1]));
  vpi_put_value(call, &res, nullptr, vpiNoDelay);
  return 0;
}

void register_math_functions() {
  for (const math_fn& fn : functions) {
    s_vpi_systf_data tf;
    memset(&tf, 0, sizeof tf);
    tf.type = vpiSysFunc;
    tf.sysfunctype = vpiSysFuncReal;
    tf.tfname = fn.name;
    tf.calltf = math_calltf;
    // The row lives in a static table, so its address stays valid for every later call; the cast
    // only fits the non-const user_data field.
    tf.user_data = reinterpret_cast<PLI_BYTE8*>(const_cast<math_fn*>(&fn));
    vpi_register_systf(&tf);
  }
}

}  // namespace

extern "C" {
// Null-terminated list of routines to run when the module loads; this module registers the math
// functions.
void (*vlog_startup_routines[])(void) = {register_math_functions, nullptr};
}
