#pragma once
// A growable NUL-terminated string that starts in a buffer the caller supplies (as a rule an
// array on the caller's stack) and moves to the heap only when the text outgrows it. Running
// out of memory is reported (-2), never fatal; the text then stays as it was.
//
// Results: 0 success, -1 bad argument, -2 no memory for growth. Case modes: 0 copy as is,
// 1 lower-case, 2 upper-case while copying.

#include <cstdarg>
#include <cstddef>

struct DynStr {
  char* buffer;          // current storage, always terminated
  size_t length;         // characters in use, without the terminator
  size_t capacity;       // bytes in buffer, terminator included
  char* caller_buffer;   // the caller's own storage (never freed), or null
  size_t caller_size;    // capacity of caller_buffer, 0 when there is none
};

// A borrowed piece of text: pointer and length.
struct StrSpan {
  const char* ptr;
  size_t len;
};

// KIND 0: BUFFER is the caller's; KIND 1: BUFFER is a heap block the DynStr now owns.
int dynstr_init(DynStr* ds, char* buffer, size_t length, size_t capacity, int kind);
void dynstr_free(DynStr* ds);

int dynstr_cat(DynStr* ds, const char* s, int case_mode);
int dynstr_cat_mem_case(DynStr* ds, const char* p, size_t n, int case_mode);
int dynstr_cat_char(DynStr* ds, char c, int case_mode);
int dynstr_cat_ds(DynStr* ds, const DynStr* other, int case_mode);
int dynstr_cat_str(DynStr* ds, const char* s);
int dynstr_cat_mem(DynStr* ds, const char* p, size_t n);
int dynstr_putc(DynStr* ds, char c);
int dynstr_cat_span(DynStr* ds, StrSpan span);
int dynstr_printf(DynStr* ds, const char* format, ...) __attribute__((format(printf, 2, 3)));
int dynstr_vprintf(DynStr* ds, const char* format, va_list args);
// Appends X as format_real_e writes it.
int dynstr_cat_real_e(DynStr* ds, double x);

// Grows the storage to at least SIZE bytes; 0 when already enough.
int dynstr_reserve(DynStr* ds, size_t size);
// Truncates to N characters; -1 when N is not below the capacity.
int dynstr_set_length(DynStr* ds, size_t n);
// Empties the text and returns the buffer.
char* dynstr_clear(DynStr* ds);
// Moves a heap text back into the caller buffer when it fits, else shrinks the heap block.
void dynstr_compact(DynStr* ds);
// Hands the text over as a heap string (flag 1: copy a caller-buffer text, else null for it;
// flag 2: shrink a heap block first). After a heap block is handed over the DynStr is dead.
char* dynstr_give_buffer(DynStr* ds, unsigned flags);
void dynstr_free_buffer(char* p);

inline char* dynstr_buffer(const DynStr* ds) { return ds->buffer; }
inline size_t dynstr_length(const DynStr* ds) { return ds->length; }
inline size_t dynstr_capacity(const DynStr* ds) { return ds->capacity; }
