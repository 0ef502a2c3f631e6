#pragma once
// What the numerics need from the command front end: shell variables, the scale of a plot,
// the type of a plot's first vector and new scale vectors in the current plot. The front end
// installs its operations at start-up; until then no variable is set, no plot has a scale and
// new scale vectors are dropped.

#include <cstddef>

#include "cx.h"

struct plot;  // the front end's plot record

// A borrowed view of a plot's scale vector.
struct cx_scale_view {
  const char* name;
  int type;                     // vector type code (1 time, 2 frequency, ...)
  bool real;                    // real data, else complex
  const double* realdata;
  const cx_complex* compdata;
  int length;
};

struct support_frontend_ops {
  // Shell variables: true when set and convertible.
  bool (*get_int)(const char* name, int* value);
  bool (*get_string)(const char* name, char* buffer, size_t size);
  void (*set_int)(const char* name, int value);
  // The scale of PL; false when the plot or its scale is missing.
  bool (*plot_scale)(const plot* pl, cx_scale_view* out);
  // Gives the first vector in PL's list the type code TYPE.
  void (*set_first_vector_type)(plot* pl, int type);
  // Adds a real vector to the current plot; the vector takes over DATA (a tmalloc block).
  void (*add_scale_vector)(const char* name, int type, int flags, double* data, int length);
};

// Installs the front end's operations (null restores the defaults); returns the previous.
const support_frontend_ops* support_set_frontend(const support_frontend_ops* ops);
const support_frontend_ops* support_frontend();

// Shorthands over the installed operations.
bool support_get_int(const char* name, int* value);
bool support_get_string(const char* name, char* buffer, size_t size);
void support_set_int(const char* name, int value);
