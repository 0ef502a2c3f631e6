#pragma once
// The values that the system tasks read from their arguments, in one four-state record, and
// the helpers every task family uses to reach its call and arguments.

#include <cstdint>
#include <string>
#include <vector>

#include "vpi_user.h"

namespace qvxsys {

// One argument value: a four-state vector (words LSB first, a bit is x or z where its b word
// bit is set: a=0 b=1 is z, a=1 b=1 is x), a real or a string.
struct sys_value {
  enum kind_t { VEC, REAL, STR };
  kind_t kind = VEC;
  unsigned width = 0;
  bool is_signed = false;
  std::vector<uint32_t> a, b;
  double real = 0.0;
  std::string str;

  bool bit_a(unsigned i) const { return i < width && (a[i / 32] >> (i % 32)) & 1; }
  bool bit_b(unsigned i) const { return i < width && (b[i / 32] >> (i % 32)) & 1; }
  bool has_xz() const;
  // The value as a real number (x and z bits read as 0), and as a 64-bit integer.
  double to_real() const;
  int64_t to_int64() const;
};

// Reads the value of an argument in its own form.
void read_value(vpiHandle arg, sys_value& v);

// The arguments of the running call (empty when it has none).
std::vector<vpiHandle> call_args(vpiHandle call);

// True for a string literal: a format string of the output tasks.
bool is_string_literal(vpiHandle arg);
// True for the empty argument of a list such as (a,,b).
bool is_empty_arg(vpiHandle arg);

// The name of a call's task or function.
std::string call_name(vpiHandle call);

// "file:line: " of a call, the prefix of its messages.
std::string call_location(vpiHandle call);

// Results and output arguments: a vector, a 32-bit integer, a real, and text as the bytes
// of a vector (last character in the low byte, as wide as the target).
void put_vector(vpiHandle h, const sys_value& v);
void put_int(vpiHandle h, int32_t i);
void put_real(vpiHandle h, double r);
void put_text(vpiHandle h, const std::string& text);

// The characters of a value: a string as it is, a vector byte by byte without leading NULs.
std::string value_string(const sys_value& v);

// Writes text to a multichannel descriptor or a file descriptor; false when the descriptor
// is not open.
bool write_to_descriptor(PLI_UINT32 fd, const std::string& text);

}  // namespace qvxsys
