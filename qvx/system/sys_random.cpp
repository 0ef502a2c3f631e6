// Random numbers: $random and the $dist_ family with the standard's generator, so that a
// seed gives the same sequence as in other simulators, and $urandom and $urandom_range.
// The generator works on 32-bit seeds: seed = 69069 * seed + 1, whose upper 23 bits become
// the mantissa of a float in [1, 2).

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "sys_format.h"
#include "sys_tasks.h"

namespace qvxsys {

namespace {

constexpr int32_t k_min = std::numeric_limits<int32_t>::min();
constexpr int32_t k_max = std::numeric_limits<int32_t>::max();

// Returns a double in [a, b) from one generator step. With start >= end the range falls back to
// [0, 2147483647).
double uniform(int32_t& seed, int32_t start, int32_t end) {
  const double d = 0.00000011920928955078125;
  double a, b;
  // A zero seed is replaced before the step, so seed 0 and that constant give the same sequence.
  if (seed == 0) seed = 259341593;
  if (start >= end) {
    a = 0.0;
    b = 2147483647.0;
  } else {
    a = double(start);
    b = double(end);
  }
  // The multiply is done in uint32_t, so it wraps modulo 2^32 without signed overflow.
  seed = int32_t(uint32_t(69069) * uint32_t(seed) + 1u);
  // The upper 23 seed bits become the mantissa. ORing in the exponent bits of 1.0f gives a float
  // in [1, 2).
  uint32_t bits = (uint32_t(seed) >> 9) | 0x3f800000u;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  double c = double(f);
  // c is raised by the fraction d of itself before c - 1 is mapped onto [a, b).
  c = c + c * d;
  return (b - a) * (c - 1.0) + a;
}

// Truncates r - 1 for negatives: -2.5 becomes -3.5, which truncates to -3.
int32_t floor_to_int(double r) { return r >= 0 ? int32_t(int64_t(r)) : int32_t(int64_t(r - 1)); }

int32_t dist_uniform(int32_t& seed, int32_t start, int32_t end) {
  // An empty or reversed range returns start and leaves the seed untouched.
  if (start >= end) return start;
  int32_t i;
  // end + 1 is formed in 64 bits and used as the exclusive top, then the result is floored and
  // clamped to [start, end]. Example: start 0, end 9 draws from [0, 10) and gives 0..9.
  if (end != k_max) {
    int64_t e = int64_t(end) + 1;
    double r = uniform(seed, start, int32_t(e));
    int64_t v = r >= 0 ? int64_t(r) : int64_t(r - 1);
    if (v < start) v = start;
    if (v >= e) v = e - 1;
    i = int32_t(v);
  } else if (start != k_min) {
    int32_t s = start - 1;
    double r = uniform(seed, s, end) + 1.0;
    int64_t v = r >= 0 ? int64_t(r) : int64_t(r - 1);
    if (v <= s) v = int64_t(s) + 1;
    if (v > end) v = end;
    i = int32_t(v);
  } else {
    // For the full int32 range, the draw is rescaled to [0, 1) and then spread over 2^32 values
    // starting at -2^31.
    double r = (uniform(seed, start, end) + 2147483648.0) / 4294967295.0;
    r = r * 4294967296.0 - 2147483648.0;
    i = floor_to_int(r);
  }
  return i;
}

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int32_t round_half_away(double r) { return r >= 0 ? int32_t(int64_t(r + 0.5)) : -int32_t(int64_t(-r + 0.5)); }

int32_t dist_normal(int32_t& seed, int32_t mean, int32_t deviation) {
  double v1 = 0, v2 = 0, s = 1.0;
  // Uses the polar method. Points are drawn until one lies strictly inside the unit circle and off
  // the origin, where log(s) / s would fail. Only v1 of the pair is used.
  while (s >= 1.0 || s == 0.0) {
    v1 = uniform(seed, -1, 1);
    v2 = uniform(seed, -1, 1);
    s = v1 * v1 + v2 * v2;
  }
  s = v1 * std::sqrt(-2.0 * std::log(s) / s);
  return round_half_away(s * double(deviation) + double(mean));
}

int32_t dist_exponential(int32_t& seed, int32_t mean) {
  double n = uniform(seed, 0, 1);
  // A draw of exactly 0 stays 0, since log(0) is infinite.
  if (n != 0) n = -std::log(n) * double(mean);
  return round_half_away(n);
}

int32_t dist_poisson(int32_t& seed, int32_t mean) {
  int32_t n = 0;
  double p = std::exp(-double(mean));
  double q = uniform(seed, 0, 1);
  // Multiplies uniform draws until the product falls to exp(-mean) or below. The number of extra
  // draws is the result.
  while (p < q) {
    n++;
    q = uniform(seed, 0, 1) * q;
  }
  return n;
}

int32_t dist_erlang(int32_t& seed, int32_t k, int32_t mean) {
  double x = 1.0;
  // Multiplies k draws in [0, 1). The log of the product, scaled by -mean / k, gives the result.
  for (int32_t i = 1; i <= k; i++) x *= uniform(seed, 0, 1);
  return round_half_away(-double(mean) * std::log(x) / double(k));
}

// The seeds of the calls without a seed argument.
int32_t g_random_seed = 0;
// Shared by $urandom without an argument and by every $urandom_range call.
int32_t g_urandom_seed = 0;

// Reads up to 64 bits and keeps the low 32, so wider values wrap.
int32_t int_arg(vpiHandle arg) {
  sys_value v;
  read_value(arg, v);
  return int32_t(v.to_int64());
}

// A seed argument must be a variable the function can write back.
bool seed_ok(vpiHandle call, vpiHandle arg) {
  int t = vpi_get(vpiType, arg);
  if (t == vpiReg || t == vpiIntegerVar || t == vpiIntVar || t == vpiNet) return true;
  vpi_printf("%sERROR: the seed argument of %s must be a variable.\n", call_location(call).c_str(), call_name(call).c_str());
  return false;
}

PLI_INT32 random_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args = call_args(call);
  if (args.empty()) {
    // Without arguments, $random advances the module-wide seed.
    put_int(call, dist_uniform(g_random_seed, k_min, k_max));
    return 0;
  }
  if (!seed_ok(call, args[0])) return 0;
  int32_t seed = int_arg(args[0]);
  int32_t r = dist_uniform(seed, k_min, k_max);
  // The advanced seed is written back, so the caller's variable continues the sequence on the next
  // call.
  put_int(args[0], seed);
  put_int(call, r);
  return 0;
}

PLI_INT32 urandom_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args = call_args(call);
  int32_t* seed = &g_urandom_seed;
  int32_t own = 0;
  if (!args.empty()) {
    if (!seed_ok(call, args[0])) return 0;
    own = int_arg(args[0]);
    // An explicit seed is copied, advanced and written back, and the shared seed is left
    // untouched.
    seed = &own;
  }
  int32_t r = dist_uniform(*seed, k_min, k_max);
  if (!args.empty()) put_int(args[0], own);
  put_int(call, r);
  return 0;
}

// $urandom_range(max, min = 0): a number from min to max, either order.
PLI_INT32 urandom_range_calltf(PLI_BYTE8*) {
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args = call_args(call);
  if (args.empty() || args.size() > 2) {
    vpi_printf("%sERROR: $urandom_range takes one or two arguments.\n", call_location(call).c_str());
    return 0;
  }
  uint32_t hi = uint32_t(int_arg(args[0]));
  uint32_t lo = args.size() > 1 ? uint32_t(int_arg(args[1])) : 0;
  if (hi < lo) std::swap(hi, lo);
  // span is 64-bit, so min 0 and max 0xFFFFFFFF give 2^32 without wrapping. Example:
  // $urandom_range(3, 5) swaps to lo 3, hi 5, span 3, result 3 + u % 3.
  uint64_t span = uint64_t(hi) - lo + 1;
  uint32_t u = uint32_t(dist_uniform(g_urandom_seed, k_min, k_max));
  put_int(call, int32_t(uint32_t(lo + uint64_t(u) % span)));
  return 0;
}

enum dist_kind { D_UNIFORM, D_NORMAL, D_EXPONENTIAL, D_POISSON, D_ERLANG };

PLI_INT32 dist_calltf(PLI_BYTE8* data) {
  // The kind travels as an integer in the user_data pointer. nargs is indexed by it, so nargs must
  // follow the order of dist_kind.
  auto kind = dist_kind(reinterpret_cast<uintptr_t>(data));
  static const unsigned nargs[] = {3, 3, 2, 2, 3};
  vpiHandle call = vpi_handle(vpiSysTfCall, nullptr);
  std::vector<vpiHandle> args = call_args(call);
  if (args.size() != nargs[kind]) {
    vpi_printf("%sERROR: %s takes %u arguments.\n", call_location(call).c_str(), call_name(call).c_str(), nargs[kind]);
    return 0;
  }
  if (!seed_ok(call, args[0])) return 0;
  int32_t seed = int_arg(args[0]);
  int32_t p1 = int_arg(args[1]);
  int32_t p2 = args.size() > 2 ? int_arg(args[2]) : 0;
  int32_t r = 0;
  switch (kind) {
    case D_UNIFORM: r = dist_uniform(seed, p1, p2); break;
    case D_NORMAL: r = dist_normal(seed, p1, p2); break;
    case D_EXPONENTIAL:
    case D_POISSON:
      // With a mean or k that is not positive, the result stays 0 and the seed is written back
      // unchanged.
      if (p1 <= 0) {
        vpi_printf("%sWARNING: the mean of %s must be greater than zero.\n", call_location(call).c_str(), call_name(call).c_str());
        break;
      }
      r = kind == D_EXPONENTIAL ? dist_exponential(seed, p1) : dist_poisson(seed, p1);
      break;
    case D_ERLANG:
      if (p1 <= 0) {
        vpi_printf("%sWARNING: the k of $dist_erlang must be greater than zero.\n", call_location(call).c_str());
        break;
      }
      r = dist_erlang(seed, p1, p2);
      break;
  }
  put_int(args[0], seed);
  put_int(call, r);
  return 0;
}

}  // namespace

void register_random_functions() {
  struct entry {
    const char* name;
    PLI_INT32 (*calltf)(PLI_BYTE8*);
    uintptr_t data;
  };
  static const entry funcs[] = {
      {"$random", random_calltf, 0},
      {"$urandom", urandom_calltf, 0},
      {"$urandom_range", urandom_range_calltf, 0},
      {"$dist_uniform", dist_calltf, D_UNIFORM},
      {"$dist_normal", dist_calltf, D_NORMAL},
      {"$dist_exponential", dist_calltf, D_EXPONENTIAL},
      {"$dist_poisson", dist_calltf, D_POISSON},
      {"$dist_erlang", dist_calltf, D_ERLANG},
  };
  for (const entry& e : funcs) {
    s_vpi_systf_data tf;
    memset(&tf, 0, sizeof tf);
    tf.type = vpiSysFunc;
    tf.sysfunctype = vpiSysFuncInt;
    tf.tfname = e.name;
    tf.calltf = e.calltf;
    tf.user_data = reinterpret_cast<PLI_BYTE8*>(e.data);
    vpi_register_systf(&tf);
  }
  s_cb_data cb;
  memset(&cb, 0, sizeof cb);
  cb.reason = cbEndOfSimulation;
  // Clears both shared seeds when a simulation ends, so a later run in the same process restarts
  // both sequences.
  cb.cb_rtn = [](p_cb_data) -> PLI_INT32 {
    g_random_seed = g_urandom_seed = 0;
    return 0;
  };
  vpi_register_cb(&cb);
}

}  // namespace qvxsys
