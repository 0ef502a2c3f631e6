#pragma once
// Spectral windows and the fft and ifft vector functions. Both functions take the unary
// convention (vecfuncs.h) plus the plot owning the input, the current plot and the
// first-dimension length (ignored); they add the scale vector "fft_scale" or "ifft_scale"
// to the current plot.

#include <cstdint>

struct plot;

// Fills WIN (COUNT points at times T) with the named window over the SPAN before TMAX.
// False after "Warning: unknown window type %s\n" on standard output.
bool fft_window_fill(const char* name, double* win, const double* t, int count, double tmax, double span, int order);

void* cx_fft(void* data, int16_t type, int length, int* newlength, int16_t* newtype, plot* pl, plot* newpl,
             int grouping);
void* cx_ifft(void* data, int16_t type, int length, int* newlength, int16_t* newtype, plot* pl, plot* newpl,
              int grouping);
