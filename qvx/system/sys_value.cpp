// Reading argument values into the four-state record, and the shared call helpers.

#include "sys_value.h"

#include <cmath>
#include <cstdio>

extern "C" void vpip_mcd_rawwrite(PLI_UINT32 mcd, const char* buf, size_t count);

namespace qvxsys {

// A bit is x or z exactly when its b bit is set, so any nonzero b word means one.
bool sys_value::has_xz() const {
  for (uint32_t w : b)
    if (w) return true;
  return false;
}

double sys_value::to_real() const {
  if (kind == REAL) return real;
  if (kind == STR) return 0.0;
  // A signed value is negative when its top bit is a clean 1. x and z bits count as 0 throughout.
  bool neg = is_signed && width > 0 && bit_a(width - 1) && !bit_b(width - 1);
  double r = 0.0;
  for (unsigned i = width; i-- > 0;) {
    bool bit = bit_a(i) && !bit_b(i);
    // Negatives are read as inverted bits plus one. Example: signed 4-bit 1110 inverts to 0001 =
    // 1, giving -(1 + 1) = -2.
    if (neg) bit = !bit;
    r = r * 2.0 + (bit ? 1.0 : 0.0);
  }
  return neg ? -(r + 1.0) : r;
}

int64_t sys_value::to_int64() const {
  // llround rounds halves away from zero, so 2.5 becomes 3.
  if (kind == REAL) return int64_t(std::llround(real));
  uint64_t u = 0;
  for (unsigned i = 0; i < width && i < 64; i++)
    if (bit_a(i) && !bit_b(i)) u |= uint64_t(1) << i;
  // Sign-extends narrower signed values. Example: width 4 holding 1110 becomes all ones above bit
  // 3, which is -2.
  if (is_signed && width > 0 && width < 64 && bit_a(width - 1) && !bit_b(width - 1)) u |= ~uint64_t(0) << width;
  return int64_t(u);
}

namespace {

// Both planes are cleared to 0, so a fresh value reads as all zeros.
void set_words(sys_value& v, unsigned width) {
  v.kind = sys_value::VEC;
  v.width = width;
  v.a.assign((width + 31) / 32, 0);
  v.b.assign((width + 31) / 32, 0);
}

void from_u64(sys_value& v, unsigned width, uint64_t u) {
  set_words(v, width);
  // At most two words come from the 64-bit input. The top word is then masked to the width.
  for (unsigned i = 0; i < v.a.size() && i < 2; i++) v.a[i] = uint32_t(u >> (32 * i));
  if (width % 32 && !v.a.empty()) v.a.back() &= (1u << (width % 32)) - 1;
}

}  // namespace

void read_value(vpiHandle arg, sys_value& v) {
  v.is_signed = false;
  s_vpi_value val;
  int type = vpi_get(vpiType, arg);
  // The time functions give their value as a time; $realtime's is a real.
  val.format = type == vpiSysFuncCall && vpi_get(vpiFuncType, arg) == vpiRealFunc ? vpiRealVal : vpiObjTypeVal;
  val.value.str = nullptr;
  vpi_get_value(arg, &val);
  switch (val.format) {
    case vpiRealVal:
      v.kind = sys_value::REAL;
      v.real = val.value.real;
      v.is_signed = true;
      return;
    case vpiStringVal:
      v.kind = sys_value::STR;
      v.str = val.value.str ? val.value.str : "";
      v.width = unsigned(v.str.size() * 8);
      return;
    case vpiTimeVal: {
      unsigned width = unsigned(vpi_get(vpiSize, arg));
      uint64_t u = (uint64_t(val.value.time->high) << 32) | val.value.time->low;
      // A time whose size is 0 or over 64 is stored as 64 bits.
      from_u64(v, width > 0 && width <= 64 ? width : 64, u);
      return;
    }
    default: break;
  }
  if (type != vpiSysFuncCall) v.is_signed = vpi_get(vpiSigned, arg) == 1;
  int size = vpi_get(vpiSize, arg);
  unsigned width = size > 0 ? unsigned(size) : 1;
  // vpiIntVal carries only 32 bits, so a wider object is read again as a vector to keep all its
  // bits.
  if (val.format == vpiIntVal && width > 32) {
    val.format = vpiVectorVal;
    vpi_get_value(arg, &val);
  }
  switch (val.format) {
    case vpiIntVal:
      from_u64(v, width, uint64_t(uint32_t(val.value.integer)));
      // A negative signed integer in a wider object gets ones in every bit from 32 up.
      if (width > 32 && v.is_signed && val.value.integer < 0)
        for (unsigned i = 32; i < width; i++) v.a[i / 32] |= 1u << (i % 32);
      return;
    case vpiScalarVal:
      set_words(v, 1);
      switch (val.value.scalar) {
        case vpi0: break;
        case vpi1: v.a[0] = 1; break;
        case vpiZ: v.b[0] = 1; break;
        // vpiX and any other scalar code read as x (a and b both set).
        default: v.a[0] = v.b[0] = 1; break;
      }
      return;
    case vpiVectorVal:
      set_words(v, width);
      for (unsigned i = 0; i < v.a.size(); i++) {
        v.a[i] = uint32_t(val.value.vector[i].aval);
        v.b[i] = uint32_t(val.value.vector[i].bval);
      }
      // Bits above the width in the top word are cleared in both planes, so has_xz and the
      // conversions see only real bits.
      if (width % 32) {
        v.a.back() &= (1u << (width % 32)) - 1;
        v.b.back() &= (1u << (width % 32)) - 1;
      }
      return;
    default:
      // Objects without a value of their own read as x.
      set_words(v, width);
      for (unsigned i = 0; i < width; i++) {
        v.a[i / 32] |= 1u << (i % 32);
        v.b[i / 32] |= 1u << (i % 32);
      }
      return;
  }
}

std::vector<vpiHandle> call_args(vpiHandle call) {
  std::vector<vpiHandle> args;
  // A null call gives an empty list.
  if (!call) return args;
  vpiHandle it = vpi_iterate(vpiArgument, call);
  if (it)
    while (vpiHandle a = vpi_scan(it)) args.push_back(a);
  return args;
}

bool is_string_literal(vpiHandle arg) {
  return vpi_get(vpiType, arg) == vpiConstant && vpi_get(vpiConstType, arg) == vpiStringConst;
}

bool is_empty_arg(vpiHandle arg) {
  return vpi_get(vpiType, arg) == vpiConstant && vpi_get(vpiConstType, arg) == vpiNullConst;
}

std::string call_name(vpiHandle call) {
  const char* n = call ? vpi_get_str(vpiName, call) : nullptr;
  return n ? n : "";
}

std::string call_location(vpiHandle call) {
  if (!call) return "";
  const char* file = vpi_get_str(vpiFile, call);
  std::string s = file ? file : "";
  s += ":" + std::to_string(vpi_get(vpiLineNo, call)) + ": ";
  return s;
}

void put_vector(vpiHandle h, const sys_value& v) {
  // Allocates at least one word, so data() points to storage even for a zero-width value.
  std::vector<s_vpi_vecval> words(v.a.size() ? v.a.size() : 1);
  for (size_t i = 0; i < v.a.size(); i++) {
    words[i].aval = PLI_INT32(v.a[i]);
    words[i].bval = PLI_INT32(v.b[i]);
  }
  s_vpi_value val;
  val.format = vpiVectorVal;
  val.value.vector = words.data();
  vpi_put_value(h, &val, nullptr, vpiNoDelay);
}

void put_int(vpiHandle h, int32_t i) {
  s_vpi_value val;
  val.format = vpiIntVal;
  val.value.integer = i;
  vpi_put_value(h, &val, nullptr, vpiNoDelay);
}

void put_real(vpiHandle h, double r) {
  s_vpi_value val;
  val.format = vpiRealVal;
  val.value.real = r;
  vpi_put_value(h, &val, nullptr, vpiNoDelay);
}

void put_text(vpiHandle h, const std::string& text) {
  int size = vpi_get(vpiSize, h);
  sys_value v;
  // A target with no positive size gets 8 bits per character.
  set_words(v, size > 0 ? unsigned(size) : unsigned(text.size() * 8));
  for (size_t k = 0; k < text.size(); k++) {
    // Text is right-aligned: the last character fills bits 0-7. Example: "AB" into 16 bits puts
    // 'B' in 0-7 and 'A' in 8-15. Into 8 bits only 'B' is kept.
    unsigned c = (unsigned char)text[text.size() - 1 - k];
    for (unsigned j = 0; j < 8; j++) {
      size_t bit = 8 * k + j;
      if (bit < v.width && ((c >> j) & 1)) v.a[bit / 32] |= 1u << (bit % 32);
    }
  }
  put_vector(h, v);
}

std::string value_string(const sys_value& v) {
  if (v.kind == sys_value::STR) return v.str;
  std::string s;
  // Reads bytes from the highest down and skips leading zero bytes. Zero bytes after the first
  // nonzero one are kept, and x and z bits read as 0.
  for (unsigned k = (v.width + 7) / 8; k-- > 0;) {
    unsigned c = 0;
    for (unsigned j = 0; j < 8; j++)
      if (v.bit_a(8 * k + j) && !v.bit_b(8 * k + j)) c |= 1u << j;
    if (c || !s.empty()) s += char(c);
  }
  return s;
}

bool write_to_descriptor(PLI_UINT32 fd, const std::string& text) {
  // A set top bit marks a file descriptor. Otherwise fd is a multichannel descriptor written
  // through vpip_mcd_rawwrite.
  if (fd & 0x80000000u) {
    FILE* fp = vpi_get_file(PLI_INT32(fd));
    // A descriptor with only the top bit set, or with no open file behind it, returns false.
    if (!fp || fd == 0x80000000u) return false;
    fwrite(text.data(), 1, text.size(), fp);
    return true;
  }
  // The multichannel path returns true whatever the write does.
  vpip_mcd_rawwrite(fd, text.data(), text.size());
  return true;
}

}  // namespace qvxsys
