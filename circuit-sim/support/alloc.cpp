/*
 * Implements the allocators that never hand back a failed block: every request either succeeds or
 * prints the size and ends the program through fe_exit_direct, so the only null result comes from
 * a size of 0. Blocks come from calloc, so new memory starts zeroed, and the string copies rely on
 * that for their terminators. The array forms check count times size for overflow before
 * allocating, and tvprintf formats into a stack buffer first so that it can size its result
 * exactly.
 */
#include "alloc.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend_services.h"

namespace {

[[noreturn]] void out_of_memory(const char* what, size_t size) {
  std::fprintf(stderr, "Error: %s: can't allocate %lld bytes.\n", what, static_cast<long long>(size));
  std::fprintf(stderr, "    Not enough memory or heap corruption\n");
  fe_exit_direct(1);
}

size_t checked_product(size_t count, size_t elem_size, const char* what) {
  // A product that would pass SIZE_MAX is reported as a request for SIZE_MAX bytes; for example
  // count 2^62 with 8-byte elements on a 64-bit size_t ends the program. An element size of 0
  // gives a product of 0 and so a null block.
  if (elem_size != 0 && count > SIZE_MAX / elem_size) out_of_memory(what, SIZE_MAX);
  return count * elem_size;
}

}  // namespace

void* tmalloc(size_t size) {
  if (size == 0) return nullptr;
  void* p = std::calloc(1, size);
  if (!p) out_of_memory("malloc", size);
  return p;
}

void* trealloc(void* block, size_t size) {
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  // A null block goes through tmalloc, so it comes back zero-filled, unlike the tail added when an
  // existing block grows.
  if (!block) return tmalloc(size);
  void* p = std::realloc(block, size);
  if (!p) out_of_memory("realloc", size);
  return p;
}

void tfree(void* block) { std::free(block); }

void* tmalloc_array(size_t count, size_t elem_size) {
  return tmalloc(checked_product(count, elem_size, "malloc"));
}

void* trealloc_array(void* block, size_t count, size_t elem_size) {
  return trealloc(block, checked_product(count, elem_size, "realloc"));
}

char* copy_string(const char* s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s);
  char* r = static_cast<char*>(tmalloc(n + 1));
  // Only the N characters are copied; the terminator is the last byte, already zero from tmalloc.
  std::memcpy(r, s, n);
  return r;
}

char* copy_string_n(const char* s, size_t n) {
  if (!s) return nullptr;
  // With N equal to SIZE_MAX, N + 1 would wrap to 0 and tmalloc would return null.
  if (n == SIZE_MAX) out_of_memory("malloc", n);
  char* r = static_cast<char*>(tmalloc(n + 1));  // zero-filled, so always terminated
  // Stop at an earlier terminator so that a short string is never read past its end.
  std::memcpy(r, s, strnlen(s, n));
  return r;
}

char* copy_substring(const char* start, const char* end) {
  // An END before START gives an empty string rather than a negative length.
  size_t n = end > start ? static_cast<size_t>(end - start) : 0;
  char* r = static_cast<char*>(tmalloc(n + 1));
  std::memcpy(r, start, n);
  return r;
}

char* tvprintf(const char* format, va_list args) {
  // Most texts are short: format them on the stack first and copy the exact size out.
  char scratch[1024];
  va_list again;
  // The first vsnprintf uses up ARGS, so this copy is what lets the long-text branch format a
  // second time.
  va_copy(again, args);
  int n = std::vsnprintf(scratch, sizeof scratch, format, args);
  if (n < 0) {
    va_end(again);
    std::fprintf(stderr, "Error: tvprintf failed\n");
    fe_terminate(-1);
  }
  size_t len = static_cast<size_t>(n);
  char* r = static_cast<char*>(tmalloc(len + 1));
  // N excludes the terminator: a 1023-character text still fits the scratch buffer with its
  // terminator, while 1024 or more is formatted again straight into the result.
  if (len < sizeof scratch) {
    std::memcpy(r, scratch, len + 1);
  } else {
    int m = std::vsnprintf(r, len + 1, format, again);
    if (m < 0 || static_cast<size_t>(m) != len) {
      va_end(again);
      std::fprintf(stderr, "Error: tvprintf failed\n");
      fe_terminate(-1);
    }
  }
  va_end(again);
  return r;
}

char* tprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char* r = tvprintf(format, args);
  va_end(args);
  return r;
}

void str_append_char(char* s, char c) {
  size_t n = std::strlen(s);
  s[n] = c;
  s[n + 1] = '\0';
}
