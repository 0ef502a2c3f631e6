/*
 * Guards lengths taken from user input: cx_count turns a double into an int without overflowing,
 * and cx_length_ok refuses requests above kMaxRequestedLength with a message.
 */
#include "veclimit.h"

#include <climits>
#include <cmath>
#include <cstdio>

int cx_count(double x) {
  if (std::isnan(x)) return 0;
  if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(x);
}

bool cx_length_ok(double n, const char* what) {
  if (n <= kMaxRequestedLength) return true;
  std::fprintf(stderr, "Error: %s: %.15g points requested, more than the limit of %d.\n", what, n,
               kMaxRequestedLength);
  return false;
}
