/*
 * Keeps text in the caller's buffer until an append needs more room, then moves it to a malloc
 * block that grows by doubling. ensure computes the space needed and grow performs the move,
 * copying the terminator and freeing the old block only when it is not the caller's. The
 * remembered caller_buffer means the caller's storage is never freed, and it lets dynstr_compact
 * move a short text back into it. Every append leaves the text terminated, and a failed growth
 * leaves it unchanged.
 */
#include "dynstr.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "alloc.h"
#include "strutil.h"

namespace {

// Moves the text into a new block of REQUEST bytes, halving the request down to MINIMUM
// when the allocator refuses. Plain malloc, so that exhaustion is reported, not fatal.
int grow(DynStr* ds, size_t request, size_t minimum) {
  // The request is halved toward MINIMUM after each refusal; with 1000 and 300 the tries are 1000,
  // 500 and 300, then -2. The buffer is untouched on failure.
  if (request < minimum) request = minimum;
  char* p = nullptr;
  for (;;) {
    p = static_cast<char*>(std::malloc(request));
    if (p) break;
    if (request == minimum) return -2;
    request /= 2;
    if (request < minimum) request = minimum;
  }
  std::memcpy(p, ds->buffer, ds->length + 1);
  if (ds->buffer != ds->caller_buffer) std::free(ds->buffer);
  ds->buffer = p;
  ds->capacity = request;
  return 0;
}

// Makes room for N more characters (need: length + n + 1, request twice the need).
inline int ensure(DynStr* ds, size_t n) {
  // For length 10 and n 5 the need is 16 bytes; with capacity 12 this requests 32 bytes, or just
  // the need when doubling would overflow.
  const size_t need = ds->length + n + 1;
  if (need <= ds->capacity) return 0;
  // If length + n + 1 wrapped past SIZE_MAX the sum is smaller than n, which is how the overflow
  // is detected.
  if (need < n) return -2;  // size overflow
  const size_t request = need <= SIZE_MAX / 2 ? 2 * need : need;
  return grow(ds, request, need);
}

inline char convert(char c, int case_mode) {
  // tolower and toupper take values of unsigned char or EOF, so the char is widened through
  // unsigned char first.
  const unsigned char u = static_cast<unsigned char>(c);
  if (case_mode == 1) return static_cast<char>(std::tolower(u));
  if (case_mode == 2) return static_cast<char>(std::toupper(u));
  return c;
}

}  // namespace

// length must be below capacity because a terminator is written at buffer[length]. Kind 1 leaves
// caller_buffer null, so the block is later released with std::free.
int dynstr_init(DynStr* ds, char* buffer, size_t length, size_t capacity, int kind) {
  if (capacity == 0 || length >= capacity || (kind != 0 && kind != 1) || !buffer) return -1;
  ds->buffer = buffer;
  ds->length = length;
  ds->capacity = capacity;
  ds->caller_buffer = kind == 0 ? buffer : nullptr;
  ds->caller_size = kind == 0 ? capacity : 0;
  buffer[length] = '\0';
  return 0;
}

// The caller's buffer is left alone; only a heap block is freed.
void dynstr_free(DynStr* ds) {
  if (ds->buffer != ds->caller_buffer) std::free(ds->buffer);
  ds->buffer = nullptr;
  ds->length = 0;
  ds->capacity = 0;
}

int dynstr_cat_mem_case(DynStr* ds, const char* p, size_t n, int case_mode) {
  // The mode is checked before any growth, so a bad mode leaves the text and storage as they were.
  if (case_mode < 0 || case_mode > 2) return -1;
  if (int rc = ensure(ds, n)) return rc;
  char* dst = ds->buffer + ds->length;
  if (case_mode == 0) {
    std::memmove(dst, p, n);
  } else {
    for (size_t i = 0; i < n; ++i) dst[i] = convert(p[i], case_mode);
  }
  ds->length += n;
  ds->buffer[ds->length] = '\0';
  return 0;
}

int dynstr_cat(DynStr* ds, const char* s, int case_mode) {
  if (!s) return -1;
  return dynstr_cat_mem_case(ds, s, std::strlen(s), case_mode);
}

int dynstr_cat_char(DynStr* ds, char c, int case_mode) {
  if (case_mode < 0 || case_mode > 2) return -1;
  if (int rc = ensure(ds, 1)) return rc;
  ds->buffer[ds->length++] = convert(c, case_mode);
  ds->buffer[ds->length] = '\0';
  return 0;
}

int dynstr_cat_ds(DynStr* ds, const DynStr* other, int case_mode) {
  return dynstr_cat_mem_case(ds, other->buffer, other->length, case_mode);
}

int dynstr_cat_str(DynStr* ds, const char* s) { return dynstr_cat(ds, s, 0); }
int dynstr_cat_mem(DynStr* ds, const char* p, size_t n) { return dynstr_cat_mem_case(ds, p, n, 0); }
int dynstr_putc(DynStr* ds, char c) { return dynstr_cat_char(ds, c, 0); }
int dynstr_cat_span(DynStr* ds, StrSpan span) { return dynstr_cat_mem_case(ds, span.ptr, span.len, 0); }

// A first pass formats straight into the free room; when vsnprintf reports it needed more, the
// storage grows and a second pass uses the copied va_list, because the first pass consumed args.
int dynstr_vprintf(DynStr* ds, const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  const size_t old = ds->length;
  const size_t room = ds->capacity - old;
  int n = std::vsnprintf(ds->buffer + old, room, format, args);
  int rc = 0;
  if (n < 0) {
    rc = -1;
  } else if (static_cast<size_t>(n) < room) {
    ds->length += static_cast<size_t>(n);
  } else {
    ds->buffer[old] = '\0';
    rc = ensure(ds, static_cast<size_t>(n));
    if (rc == 0) {
      int m = std::vsnprintf(ds->buffer + old, ds->capacity - old, format, again);
      if (m < 0 || m != n)
        rc = -1;
      else
        ds->length += static_cast<size_t>(n);
    }
  }
  va_end(again);
  // On any failure the partial output is cut off at the old end.
  if (rc != 0) ds->buffer[old] = '\0';
  return rc;
}

int dynstr_printf(DynStr* ds, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int rc = dynstr_vprintf(ds, format, args);
  va_end(args);
  return rc;
}

int dynstr_cat_real_e(DynStr* ds, double x) {
  char buf[FORMAT_REAL_E_SIZE];
  return dynstr_cat_str(ds, format_real_e(buf, x));
}

// request equals minimum here, so grow does not halve: the reservation is all or nothing.
int dynstr_reserve(DynStr* ds, size_t size) {
  if (size <= ds->capacity) return 0;
  return grow(ds, size, size);
}

int dynstr_set_length(DynStr* ds, size_t n) {
  if (n >= ds->capacity) return -1;
  ds->length = n;
  ds->buffer[n] = '\0';
  return 0;
}

char* dynstr_clear(DynStr* ds) {
  ds->length = 0;
  ds->buffer[0] = '\0';
  return ds->buffer;
}

// A text already in the caller's buffer stays there. A heap text that fits the caller's buffer,
// terminator included, moves back into it and the block is freed. Otherwise the heap block is
// trimmed to length + 1.
void dynstr_compact(DynStr* ds) {
  if (ds->buffer == ds->caller_buffer) return;
  if (ds->caller_buffer && ds->length + 1 <= ds->caller_size) {
    std::memcpy(ds->caller_buffer, ds->buffer, ds->length + 1);
    std::free(ds->buffer);
    ds->buffer = ds->caller_buffer;
    ds->capacity = ds->caller_size;
    return;
  }
  if (ds->capacity != ds->length + 1) {
    ds->buffer = static_cast<char*>(trealloc(ds->buffer, ds->length + 1));
    ds->capacity = ds->length + 1;
  }
}

// A caller-buffer text can only be handed out as a fresh copy (flag 1), since that storage is not
// the DynStr's to give. A heap block is returned itself, after optional trimming with flag 2.
char* dynstr_give_buffer(DynStr* ds, unsigned flags) {
  if (ds->buffer == ds->caller_buffer)
    return (flags & 1u) ? copy_string_n(ds->buffer, ds->length) : nullptr;
  if ((flags & 2u) && ds->capacity != ds->length + 1) {
    ds->buffer = static_cast<char*>(trealloc(ds->buffer, ds->length + 1));
    ds->capacity = ds->length + 1;
  }
  return ds->buffer;
}

void dynstr_free_buffer(char* p) { tfree(p); }
