#pragma once
// libzkw: reader of zkw waveform files (plain, or gzip/bzip2 compressed through the
// outside decompressors) and the printers of what it read.
//
// One zkw_reader per open file. Operations return 0 or a positive code on success and a
// negative code on failure; invalid file data stops the process with status 1
// (zkw_fail) and exhausted memory with status 12, both through zkw_exit.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform.h"

// Type kinds of the TYP section.
enum zkw_type_kind : uint32_t {
  zkw_tk_enum2 = 22,
  zkw_tk_enum8 = 23,
  zkw_tk_int32 = 25,
  zkw_tk_int64 = 26,
  zkw_tk_float64 = 27,
  zkw_tk_phys32 = 28,
  zkw_tk_phys64 = 29,
  zkw_tk_array = 31,
  zkw_tk_record = 32,
  zkw_tk_subtype_scalar = 34,
  zkw_tk_subtype_array = 35,
  zkw_tk_subtype_unbounded_array = 37,
  zkw_tk_subtype_record = 38,
  zkw_tk_subtype_unbounded_record = 39,
};

// Element kinds of the HIE section.
enum zkw_hie_kind : uint32_t {
  zkw_hie_eoh = 0,
  zkw_hie_design = 1,
  zkw_hie_block = 3,
  zkw_hie_generate_if = 4,
  zkw_hie_generate_for = 5,
  zkw_hie_instance = 6,
  zkw_hie_package = 7,
  zkw_hie_process = 13,
  zkw_hie_generic = 14,
  zkw_hie_eos = 15,
  zkw_hie_signal = 16,
  zkw_hie_port_in = 17,
  zkw_hie_port_out = 18,
  zkw_hie_port_inout = 19,
  zkw_hie_port_buffer = 20,
  zkw_hie_port_linkage = 21,
};

// A value cell: 8 bytes holding a value of a signal's base kind.
union zkw_cell {
  uint8_t e8;
  int32_t i32;
  int64_t i64;
  double f64;
};

struct zkw_range {
  uint32_t kind;  // bits 0-7 the scalar kind of the bounds, bit 8 set for "downto"
  union {
    struct { uint8_t left, right; } e8;
    struct { int32_t left, right; } i32;
    struct { int64_t left, right; } i64;
    struct { double left, right; } f64;
  };
};
constexpr uint32_t zkw_range_downto = 0x100;

struct zkw_type;
struct zkw_unit {
  const char* name;
  int64_t value;
};
struct zkw_field {
  const char* name;
  zkw_type* type;
};

// Type record: the kind, the name and, for subtypes, the base come first; the other
// fields are those of the kind (unused ones stay zero).
struct zkw_type {
  uint32_t kind;
  const char* name;
  zkw_type* base;  // 34, 35, 37 (named base), 38, 39 (base record)
  // 22, 23
  uint32_t wkt;
  uint32_t nbr_lits;
  const char** lits;
  // 28, 29
  uint32_t nbr_units;
  zkw_unit* units;
  // 31 (element and index types), 35 (bounded element)
  uint32_t nbr_dim;
  zkw_type* el;
  zkw_type** indexes;
  // 32, 38
  uint32_t nbr_fields;
  zkw_field* fields;
  // 32, 35, 38: scalar count (-1 unknown)
  int32_t nbr_scalars;
  // 34
  zkw_range* range;
  // 35: one range per index of the base array
  zkw_range** ranges;
  // Nesting depth of the description (1 for scalars); bounds the recursion of walks.
  uint32_t depth;
};
constexpr uint32_t zkw_max_type_depth = 1000;

struct zkw_signal_slot {
  zkw_type* type;  // base type; null for a signal without a type
  zkw_cell* cell;
};

struct zkw_hie_node {
  uint32_t kind;
  zkw_hie_node* parent;
  const char* name;  // null for the root
  zkw_hie_node* next;
  // scopes and processes
  zkw_hie_node* child;
  zkw_type* iter_type;  // generate-for
  zkw_cell* iter_value;
  // signals and ports
  zkw_type* type;
  uint32_t* sigs;  // one number per scalar element, then 0
};

struct zkw_arena_block;

struct zkw_reader {
  FILE* stream;
  uint8_t from_pipe;
  uint8_t big_endian;
  uint8_t hdr13;
  uint8_t hdr14;
  int32_t version;
  int32_t verbose;
  uint32_t str_count;
  uint32_t str_size;
  const char** strings;
  uint32_t type_count;
  zkw_type** types;
  uint32_t slot_count;
  uint8_t* skip;
  int32_t full_names;
  zkw_signal_slot* sigs;
  int32_t dense;
  uint32_t* typed_index;
  zkw_hie_node* hie;
  int64_t time;
  // Housekeeping of this implementation.
  long pipe_pid;
  char* iobuf;                // input buffer of the stream
  zkw_arena_block* arena;     // everything the header part allocated
  uint32_t* shown;            // typed, not hidden signals in increasing order, then 0
  uint32_t shown_valid;
  // What the counts in the file are checked against: the size of a plain file, or of a
  // compressed file's data once it had to be counted (-1 until then); and what was opened.
  int64_t data_size;
  const char* path;           // the caller's text, alive while the file is open
  const char* decompressor;   // null for a plain file
};

// ---- allocation and failures ------------------------------------------------------------

// Every stop of libzkw ends here: standard output is flushed and the process exits with
// STATUS. A program that embeds the reader may install a handler that leaves by throwing
// instead (the fuzz targets do); a handler must not return. Null restores the plain exit.
using zkw_exit_handler = void (*)(int status);
void zkw_set_exit_handler(zkw_exit_handler handler);
[[noreturn]] void zkw_exit(int status);
// Reports COUNT elements of SIZE bytes that could not be allocated and stops with status 12.
[[noreturn]] void zkw_out_of_memory(size_t count, size_t size);
// Stops on invalid data unless the rest of the file can hold COUNT items of at least
// MIN_BYTES bytes each: a count in the file is checked this way before anything is allocated
// for it. WHAT names the items in the message.
void zkw_check_count(zkw_reader* r, uint64_t count, uint32_t min_bytes, const char* what);

// Block of SIZE bytes owned by the reader (zeroed); stops with status 12 when memory runs out.
void* zkw_alloc(zkw_reader* r, size_t size);
void* zkw_alloc_array(zkw_reader* r, size_t count, size_t size);
// Frees everything the reader allocated (the header part's structures).
void zkw_release(zkw_reader* r);
// Stops the process because of invalid data found at FILE:LINE.
[[noreturn]] void zkw_fail_at(const char* file, int line);
#define zkw_fail() zkw_fail_at(__FILE__, __LINE__)

// ---- primitives ---------------------------------------------------------------------------

int zkw_read_byte(FILE* f, uint8_t* out);
int zkw_read_uv32(FILE* f, uint32_t* out);
int zkw_read_sv32(FILE* f, int32_t* out);
int zkw_read_sv64(FILE* f, int64_t* out);
int zkw_read_double(FILE* f, double* out);
uint32_t zkw_get_u32(const zkw_reader* r, const uint8_t* b);
int32_t zkw_get_i32(const zkw_reader* r, const uint8_t* b);  // stops on a negative value
int64_t zkw_get_i64(const zkw_reader* r, const uint8_t* b);
// Reads exactly N bytes; 0 or -1.
int zkw_read_bytes(FILE* f, void* buf, size_t n);

// ---- opening ----------------------------------------------------------------------------------

int zkw_open_input(zkw_reader* r, const char* path);
int zkw_open_pipe(zkw_reader* r, const char* decompressor, const char* path);
void zkw_close_input(zkw_reader* r);

// ---- header part ------------------------------------------------------------------------------

int zkw_read_base(zkw_reader* r);
int zkw_read_section(zkw_reader* r);
typedef int (*zkw_loader)(zkw_reader* r);
struct zkw_section {
  const char* tag;
  zkw_loader loader;
};
extern const zkw_section zkw_section_table[10];

int zkw_load_strings(zkw_reader* r);
int zkw_read_type(zkw_reader* r);
int zkw_load_wkt(zkw_reader* r);
int zkw_read_hie(zkw_reader* r);
int zkw_skip_eoh(zkw_reader* r);

const char* zkw_read_string_ref(zkw_reader* r);
zkw_type* zkw_read_type_ref(zkw_reader* r);
zkw_type* zkw_type_by_id(zkw_reader* r, uint32_t id);
zkw_range* zkw_read_range(zkw_reader* r);
zkw_type* zkw_read_type_bounds(zkw_reader* r, zkw_type* t);
zkw_type* zkw_read_array_bounds(zkw_reader* r, zkw_type* t);
zkw_type* zkw_read_record_bounds(zkw_reader* r, zkw_type* rec);
int32_t get_nbr_elements(const zkw_type* t);
void zkw_set_depth(zkw_type* t);
int32_t get_range_length(const zkw_range* rng);
zkw_type* zkw_get_base_type(zkw_type* t);
int zkw_read_signal(zkw_reader* r, uint32_t* numbers, zkw_type* t);
int read_value(zkw_reader* r, zkw_cell* cell, zkw_type* t);

// ---- dump part ------------------------------------------------------------------------------

int zkw_load_snapshot(zkw_reader* r);
int zkw_load_cycles(zkw_reader* r);
int zkw_load_directory(zkw_reader* r);
int zkw_load_tailer(zkw_reader* r);
int zkw_load_cycle_time(zkw_reader* r);
int zkw_load_cycle_delta(zkw_reader* r);
int zkw_check_cycle_end(zkw_reader* r);
int zkw_read_cycle_cont(zkw_reader* r, uint32_t* list);
int zkw_load_signal_value(zkw_reader* r, zkw_signal_slot* slot);
int zkw_step_section(zkw_reader* r, uint32_t* list);
int zkw_step(zkw_reader* r, int* state);
int zkw_load_rest(zkw_reader* r);
void zkw_select_signals(zkw_reader* r, const uint32_t* numbers, size_t count);

// ---- printers (standard output) -------------------------------------------------------------

void zkw_print_types(zkw_reader* r);
void zkw_disp_type(zkw_reader* r, zkw_type* t);
void zkw_print_type_ref(zkw_reader* r, zkw_type* t);
void zkw_disp_subtype_definition(zkw_reader* r, zkw_type* t);
void zkw_print_range(zkw_type* t, const zkw_range* rng);
void zkw_print_array_bounds(zkw_type* t);
void zkw_print_record_bounds(zkw_type* t);
void zkw_print_hie(zkw_reader* r, zkw_hie_node* root);
void zkw_print_hie_name(zkw_reader* r, zkw_hie_node* n);
void zkw_print_values(zkw_reader* r);
void zkw_disp_value(const zkw_cell* cell, zkw_type* t);
int zkw_format_value(char* buf, size_t size, const zkw_cell* cell, zkw_type* t);
