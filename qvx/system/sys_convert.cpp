// Conversions: $clog2, $bits, $signed and $unsigned, $rtoi, $itor, $realtobits and
// $bitstoreal.

#include <cmath>
#include <cstring>

#include "sys_format.h"
#include "sys_tasks.h"

namespace qvxsys {

namespace {

enum conv_kind { C_CLOG2, C_BITS, C_SIGNED, C_UNSIGNED, C_RTOI, C_ITOR, C_REALTOBITS, C_BITSTOREAL };

// Splits u into two 32-bit words, low word first, with every b word zero so none of the 64 bits
// reads as x or z.
void put_u64(vpiHandle call, uint64_t u) {
  sys_value v;
  v.width = 64;
  v.a = {uint32_t(u), uint32_t(u >> 32)};
  v.b = {0, 0};
  put_vector(call, v);
}

// The ceiling of the base-2 logarithm of an unsigned vector: the bits needed to address
// that many words (0 for 0 and 1).
int32_t clog2(const sys_value& v) {
  // A real argument takes the logarithm directly: 1.0 or less gives 0, and 5.0 gives ceil(2.32) =
  // 3.
  if (v.kind == sys_value::REAL) {
    double r = v.real;
    return r <= 1.0 ? 0 : int32_t(std::ceil(std::log2(r)));
  }
  int high = -1;
  bool only_high = true;
  // Scans from the top bit down and counts only bits that are 1 (a set, b clear), so x and z bits
  // are ignored. high ends as the index of the top 1, and only_high says whether it is the only 1.
  for (unsigned i = v.width; i-- > 0;)
    if (v.bit_a(i) && !v.bit_b(i)) {
      if (high < 0)
        high = int(i);
      else
        only_high = false;
    }
  if (high <= 0) return 0;
  // An exact power of two needs just its index: 4 (bit 2 alone) gives 2, while 5 (bits 2 and 0)
  // gives 3. Zero, one or an all-x/z value has already returned 0 above.
  return only_high ? high : high + 1;
}

PLI_INT32 convert_calltf(PLI_BYTE8* data) {
  // The kind is the integer stored in the user-data pointer at registration, so no memory lies
  // behind the pointer.
  auto kind = conv_kind(reinterpret_cast<uintptr_t>(data));
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args = call_args(call);
  if (args.size() != 1) {
    vpi_printf("%sERROR: %s takes one argument.\n", call_location(call).c_str(), call_name(call).c_str());
    return 0;
  }
  sys_value v;
  read_value(args[0], v);
  switch (kind) {
    case C_CLOG2: put_int(call, clog2(v)); break;
    // A real argument reports 64 bits.
    case C_BITS: put_int(call, int32_t(v.kind == sys_value::REAL ? 64 : v.width)); break;
    case C_SIGNED:
    case C_UNSIGNED:
      // The bits pass unchanged; the compiler gives the result its signedness.
      if (v.kind == sys_value::REAL)
        put_real(call, v.real);
      else
        put_vector(call, v);
      break;
    case C_RTOI: {
      double r = std::trunc(v.to_real());
      // Truncates toward zero, so -3.7 gives -3. Magnitudes of 2^31 or more are narrowed through a
      // 64-bit integer.
      put_int(call, std::fabs(r) < 2147483648.0 ? int32_t(r) : int32_t(int64_t(r)));
      break;
    }
    case C_ITOR: put_real(call, v.to_real()); break;
    case C_REALTOBITS: {
      double r = v.to_real();
      uint64_t u;
      std::memcpy(&u, &r, sizeof u);
      put_u64(call, u);
      break;
    }
    case C_BITSTOREAL: {
      uint64_t u = uint64_t(v.to_int64());
      // Keeps only the argument's own bits, so a 32-bit value is masked with 0xFFFFFFFF before its
      // bits are copied into the double.
      if (v.width < 64 && v.width > 0) u &= (uint64_t(1) << v.width) - 1;
      double r;
      std::memcpy(&r, &u, sizeof r);
      put_real(call, r);
      break;
    }
  }
  return 0;
}

}  // namespace

void register_convert_functions() {
  struct entry {
    const char* name;
    conv_kind kind;
    int type;
  };
  // sysfunctype tells the simulator each function's result type: integer, real, or sized to the
  // vector that is put.
  static const entry funcs[] = {
      {"$clog2", C_CLOG2, vpiSysFuncInt},         {"$bits", C_BITS, vpiSysFuncInt},
      {"$signed", C_SIGNED, vpiSysFuncSized},     {"$unsigned", C_UNSIGNED, vpiSysFuncSized},
      {"$rtoi", C_RTOI, vpiSysFuncInt},           {"$itor", C_ITOR, vpiSysFuncReal},
      {"$realtobits", C_REALTOBITS, vpiSysFuncSized}, {"$bitstoreal", C_BITSTOREAL, vpiSysFuncReal},
  };
  for (const entry& e : funcs) {
    s_vpi_systf_data tf;
    memset(&tf, 0, sizeof tf);
    tf.type = vpiSysFunc;
    tf.sysfunctype = e.type;
    tf.tfname = e.name;
    tf.calltf = convert_calltf;
    tf.user_data = reinterpret_cast<PLI_BYTE8*>(uintptr_t(e.kind));
    vpi_register_systf(&tf);
  }
}

}  // namespace qvxsys
