/*
 * Declares vector routines with the unary signature of vecfuncs.h: the input array, its type code
 * and its length go in, and the result's length and type come back through newlength and newtype.
 * Those outputs may differ from the input, so a caller must size and read the returned array from
 * *newlength and *newtype rather than from length and type.
 */
#pragma once
// Vector functions that do not work element by element: reductions, running and neighbour
// combinations, reordering, generators from a count, and random vectors. Same calling
// convention as the element-wise functions (vecfuncs.h).

#include <cstdint>

// Each declaration has the same shape as cx_unary_fn, so these routines can sit in a table of that
// pointer type beside the element-wise ones.
void* cx_mean(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_stddev(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_max(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_min(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_length(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_avg(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_d(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_sortorder(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_norm(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_vector(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_cvector(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_unitvec(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_rnd(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_sunif(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_sgauss(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_poisson(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
void* cx_exponential(void* data, int16_t type, int length, int* newlength, int16_t* newtype);
