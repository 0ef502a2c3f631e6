#pragma once
// The one seam between the command front end and the layers below it (numerics, netlist
// reader, engine and devices): shell variables, message output, progress, program end and
// the few plot services the numerics need. The front end installs its versions once with
// fe_install(); until it does, messages go to the process streams, the program end exits,
// variables live in a small table of our own (what the tests and tools use) and no plot has
// a scale.

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "cx.h"

// One value of a shell variable (also one element of a list value).
struct fe_value {
  enum kind_t { BOOL = 0, INT = 1, REAL = 2, STRING = 3, LIST = 4 } kind = BOOL;
  int ival = 0;
  double rval = 0.0;
  std::string sval;
  std::vector<fe_value> list;
};

struct plot;  // the front end's plot record

// A borrowed view of a plot's scale vector.
struct cx_scale_view {
  const char* name;
  int type;  // vector type code (1 time, 2 frequency, ...)
  bool real;  // real data, else complex
  const double* realdata;
  const cx_complex* compdata;
  int length;
};

// Hooks a front end may replace. Every entry is always set (defaults below).
struct fe_hooks {
  void (*write_out)(const char* text);  // standard output
  void (*write_err)(const char* text);  // standard error (the error stream)
  void (*terminate)(int status);        // ends the program; must not return
  // Looks a variable up; false when unset.
  bool (*get)(const char* name, fe_value* out);
  void (*set)(const char* name, const fe_value& value);
  void (*remove)(const char* name);
  // "~/x" -> home + "/x"; false when it cannot be expanded.
  bool (*expand_home)(const char* path, std::string* out);
  // Progress of a long step (the window build's status field).
  void (*show_progress)(const char* label, double value);
  // The scale of PL; false when the plot or its scale is missing.
  bool (*plot_scale)(const plot* pl, cx_scale_view* out);
  // Gives the first vector in PL's list the type code TYPE.
  void (*set_first_vector_type)(plot* pl, int type);
  // Adds a real vector to the current plot; the vector takes over DATA (a tmalloc block).
  void (*add_scale_vector)(const char* name, int type, int flags, double* data, int length);
};

// Installs replacement hooks (a null entry keeps the default).
void fe_install(const fe_hooks& hooks);
// The hooks in force (to put them back after a test).
fe_hooks fe_installed();
// Back to the built-in defaults (and an empty variable table).
void fe_reset_defaults();

void fe_out(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void fe_err(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formatted output on STREAM: standard output and standard error go through the hooks,
// any other stream is written directly. Returns the length of the text.
int fe_vprintf(FILE* stream, const char* fmt, va_list ap);
void fe_progress(const char* label, double value);
// Ends the program with the status, after the console build's fatal-error line.
[[noreturn]] void fe_terminate(int status);
// Ends the program at once with the status after flushing the standard streams, without the
// front end's program end (the reaction to exhausted memory).
[[noreturn]] void fe_exit_direct(int status);

// Shell-variable access in the forms the layers ask for.
bool fe_var_bool(const char* name);                          // exists (any value)
bool fe_var_flag(const char* name);                          // set as a boolean
bool fe_var_int(const char* name, int* out);                 // integer (real truncated)
bool fe_var_real(const char* name, double* out);             // real (integer converted)
bool fe_var_string(const char* name, std::string* out);      // string (numbers printed)
bool fe_var_list(const char* name, std::vector<fe_value>* out);  // list value
void fe_set_bool(const char* name, bool on);
void fe_set_int(const char* name, int v);
void fe_set_string(const char* name, const std::string& v);
void fe_set_real(const char* name, double v);
void fe_set_list(const char* name, const std::vector<fe_value>& v);
void fe_remove(const char* name);
bool fe_expand_home(const char* path, std::string* out);

// The plot services of the numerics.
bool fe_plot_scale(const plot* pl, cx_scale_view* out);
void fe_set_first_vector_type(plot* pl, int type);
void fe_add_scale_vector(const char* name, int type, int flags, double* data, int length);

// Flags mirrored from variables, read on hot paths: refreshed by fe_refresh_flags()
// (the reader calls it at the start of every read).
struct fe_flags_t {
  bool cvdebug = false;
  bool strict_errorhandling = false;
  bool skywaterpdk = false;
};
extern fe_flags_t fe_flags;
void fe_refresh_flags();
