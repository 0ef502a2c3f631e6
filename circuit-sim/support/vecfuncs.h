#pragma once
// Element-wise functions and operators of the vector language. The evaluator hands raw data
// arrays to these routines:
//   unary:  routine(data, type, length, &newlength, &newtype) -> new array or null
//   binary: routine(data1, data2, type1, type2, length)      -> new array or null
// Type codes are VF_REAL (array of double) and VF_COMPLEX (array of cx_complex). A result is a
// new zero-filled tmalloc block owned by the caller; a failure writes its message to standard
// error and returns null with nothing left allocated. A real operand meeting a complex one
// takes part as a complex value with imaginary part 0. Angles follow angle_unit_degrees
// where a function says so.

#include <cstdint>

#include "cx.h"

using cx_unary_fn = void* (*)(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
using cx_binary_fn = void* (*)(void* data1, void* data2, int16_t type1, int16_t type2, int length);

// The error text of the checked functions ("Error: argument out of range for %s\n").
void cx_range_error(const char* name);

void* cx_mag(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_ph(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_cph(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_unwrap(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_j(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_real(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_imag(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_conj(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_pos(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_db(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_log(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_log10(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_exp(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_sqrt(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_sin(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_cos(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_tan(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_sinh(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_cosh(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_tanh(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_atan(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_atanh(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_floor(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_ceil(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_nint(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_not(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_uminus(void* data, int16_t type, int length, int* newlength, int16_t* newtype);

// Complex tangent of N values into OUT; false (after the message) on overflow or a zero
// denominator.
bool cx_tan_complex(const cx_complex* in, cx_complex* out, int n);

void* cx_plus(void* data1, void* data2, int16_t type1, int16_t type2, int length);
void* cx_minus(void* data1, void* data2, int16_t type1, int16_t type2, int length);
void* cx_times(void* data1, void* data2, int16_t type1, int16_t type2, int length);
void* cx_divide(void* data1, void* data2, int16_t type1, int16_t type2, int length);
void* cx_mod(void* data1, void* data2, int16_t type1, int16_t type2, int length);
void* cx_power(void* data1, void* data2, int16_t type1, int16_t type2, int length);
void* cx_comma(void* data1, void* data2, int16_t type1, int16_t type2, int length);
void* cx_eq(void* data1, void* data2, int16_t type1, int16_t type2, int length);
void* cx_gt(void* data1, void* data2, int16_t type1, int16_t type2, int length);
void* cx_lt(void* data1, void* data2, int16_t type1, int16_t type2, int length);
void* cx_ge(void* data1, void* data2, int16_t type1, int16_t type2, int length);
void* cx_le(void* data1, void* data2, int16_t type1, int16_t type2, int length);
void* cx_ne(void* data1, void* data2, int16_t type1, int16_t type2, int length);
void* cx_and(void* data1, void* data2, int16_t type1, int16_t type2, int length);
void* cx_or(void* data1, void* data2, int16_t type1, int16_t type2, int length);
