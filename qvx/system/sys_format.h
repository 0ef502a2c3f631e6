#pragma once
// The formatter of the output tasks: format strings and argument lists turned into text.
// Format strings from the design are interpreted here only; nothing of them reaches printf.

#include <string>
#include <vector>

#include "sys_value.h"

namespace qvxsys {

// The settings of $timeformat: units as a power of ten, digits after the point, the suffix
// and the minimum field width. Units start as the simulation precision.
struct time_format {
  int units = 0;
  int precision = 0;
  std::string suffix;
  int min_width = 20;
  bool set = false;
};
time_format& current_time_format();

// Formats the arguments args[first..] of a call as $display does: a string literal is a
// format for the arguments after it, other arguments print in the default radix
// ('d', 'b', 'o' or 'h').
std::string format_args(vpiHandle call, const std::vector<vpiHandle>& args, size_t first, char radix);

// The text of one value in the numeric conversions (exposed for the tests of the digits).
std::string format_radix(const sys_value& v, unsigned bits_per_digit, bool pad);
std::string format_decimal(const sys_value& v, bool pad);

// "1s", "100ms", ... "1fs" for a power of ten from 2 down to -15.
std::string unit_name(int power);

}  // namespace qvxsys
