#pragma once
// The one limit on vectors whose length is taken from the user's input (a count, a step, a
// grid size, a number of points): a longer request is refused with a message instead of
// exhausting the memory. Vectors filled by a simulation are not limited.

// 2^24 points: 128 MiB of real or 256 MiB of complex data.
constexpr int kMaxRequestedLength = 16777216;

// A count read from the input as an int: truncated, saturated at the int range, 0 for NaN,
// so that no value overflows the conversion.
int cx_count(double x);

// True when WHAT may make N points. Otherwise prints
// "Error: WHAT: N points requested, more than the limit of 16777216.\n" on the error stream.
bool cx_length_ok(double n, const char* what);
