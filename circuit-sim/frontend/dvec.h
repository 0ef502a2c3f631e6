#pragma once
// Result vectors and plots: the two shared records, the plot list with its current and
// constant plot, vector storage, lookup by name and garbage collection of temporaries;
// vector types, plot abbreviations and dimension helpers.

#include <cstddef>

#include "cx.h"

struct wordlist;
struct variable;
struct KeywordNode;
struct plot;

constexpr int DV_MAXDIMS = 8;

enum : short {
  DV_REAL = 0x1,
  DV_COMPLEX = 0x2,
  DV_PLOT = 0x8,
  DV_PRINT = 0x10,
  DV_MINGIVEN = 0x20,
  DV_MAXGIVEN = 0x40,
  DV_PERMANENT = 0x80,
};

enum {
  SV_NOTYPE = 0, SV_TIME = 1, SV_FREQUENCY = 2, SV_VOLTAGE = 3, SV_CURRENT = 4,
  SV_IMPEDANCE = 16, SV_ADMITTANCE = 17, SV_POWER = 18, SV_PHASE = 19, SV_DB = 20
};

struct dvec {
  char* v_name;
  int v_type;
  short v_flags;
  double* v_realdata;
  cx_complex* v_compdata;
  double v_minsignal;
  double v_maxsignal;
  int v_gridtype;
  int v_plottype;
  int v_length;
  int v_alloc_length;
  int v_aux_length;
  int v_aux_index;
  int v_linestyle;
  int v_color;
  char* v_defcolor;
  int v_numdims;
  int v_dims[DV_MAXDIMS];
  plot* v_plot;
  dvec* v_next;
  dvec* v_chain;
  dvec* v_scale;
};

struct plot_index;  // the per-plot lookup table

struct plot {
  char* pl_title;
  char* pl_date;
  char* pl_name;
  char* pl_typename;
  dvec* pl_dvecs;
  dvec* pl_scale;
  plot* pl_next;
  wordlist* pl_commands;
  variable* pl_env;
  KeywordNode* pl_ccom;
  bool pl_written;
  bool pl_index_valid;
  plot_index* pl_index;
  int pl_ndims;
  int pl_xdim;
  int pl_ydim;
};

inline bool isreal(const dvec* v) { return (v->v_flags & DV_REAL) != 0; }
inline bool iscomplex(const dvec* v) { return (v->v_flags & DV_COMPLEX) != 0; }

extern plot* plot_list;
extern plot* plot_cur;
extern plot const_plot;
extern int plot_count;

// Storage.
dvec* dvec_create(char* name, int type, short flags, int length, void* storage);
void dvec_resize(dvec* v, int length, void* storage);
void dvec_grow(dvec* v, int length);
void dvec_shorten(dvec* v, int length);
void dvec_release(dvec* v);

// Lists.
void vec_new(dvec* v);
void vec_free(dvec* v);
void vec_free_checked(dvec* v);
dvec* vec_clone(const dvec* v);
dvec* vec_copy_part(const dvec* v, const dvec* owner, int start, int end);
void vec_unlink(const char* name);
// Takes V out of its plot's visible set; the next collection frees it.
void vec_make_temporary(dvec* v);
void vec_gc();
// Set by code that links permanent vectors into a result chain outside vec_get.
extern bool g_chains_dirty;
char* vec_short_name(const dvec* v);
bool vec_same(const dvec* a, const dvec* b);
bool vec_all_zero(const dvec* chain);
dvec* vec_get(const char* word);
// Answers @device[parameter] names while a circuit is loaded (installed by the simulator layer).
extern dvec* (*fe_param_vector)(const char* word);
dvec* vec_find_vi(const char* word, plot* pl);
dvec* vec_find_in_plot(const char* word, plot* pl);
int name_order(const char* s, const char* t);
// The scale a vector is measured against: its own, else its plot's.
inline dvec* vec_scale(const dvec* v) { return v->v_scale ? v->v_scale : (v->v_plot ? v->v_plot->pl_scale : nullptr); }

// Plots.
plot* plot_create(const char* name);
void plot_push(plot* pl);
void plot_load_add(plot* pl);
void plot_set_current(const char* name);
// Makes PL (on the plot list) the current plot, with its completion words.
void plot_make_current(plot* pl);
plot* plot_find(const char* name);
bool plot_prefix(const char* given, const char* type_name);
void killplot(plot* pl);
void plot_free_record(plot* pl);
// Fills the constant plot's record (called once at start-up).
void const_plot_init();

// Vector types and plot abbreviations.
int type_number(const char* name);
const char* type_names(int index);
const char* type_abbrev(int index);
const char* plot_type_abbrev(const char* text);
void dims_text(const int* dims, int n, char* out);
void index_text(const int* index, int n, char* out);
void index_next(int* index, int n, const int* dims);
int dims_parse(const char* text, int* dims, int* n_out);
void vec_transpose_dims(dvec* v);
dvec* vec_split_rows(dvec* v);

// One description line of the display command.
void vec_describe(const dvec* v, bool mark_scale);
