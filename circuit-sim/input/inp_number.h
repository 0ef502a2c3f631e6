#pragma once
// Reading SPICE numbers: sign, digits, fraction, exponent and scale suffix (T G Meg K mil m u
// n p f a, either case). The error flag is 0 on success, 1 when no number stands there; on
// success the cursor moves past what was read (with take_word: past the whole word).

double inp_parse_number(const char** cursor, int* error, int take_word);
// Value readers of the lt dialect that also accept a letter in place of the decimal point
// (4r7 for resistors, 4n7, 2u2 ... for capacitors and inductors).
double inp_lt_value_r(const char** cursor, int* error, int take_word);
double inp_lt_value_c(const char** cursor, int* error, int take_word);
double inp_lt_value_l(const char** cursor, int* error, int take_word);
