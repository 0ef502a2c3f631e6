#pragma once
// Heap blocks and heap strings of the circuit simulator. An allocation either succeeds or
// the program ends, so callers never test for null (a size of 0 is the one null result).
// Every block and string handed out here belongs to the caller and goes back with tfree.

#include <cstdarg>
#include <cstddef>

// Zero-filled block of SIZE bytes; null for 0. Exhausted memory ends the program (status 1).
void* tmalloc(size_t size);
// Resizes BLOCK: size 0 frees it and gives null, a null block is allocated zero-filled,
// otherwise the standard reallocation (added bytes not cleared).
void* trealloc(void* block, size_t size);
// Releases a block; null is ignored.
void tfree(void* block);

// Typed forms: N elements of T, with the size product checked for overflow.
void* tmalloc_array(size_t count, size_t elem_size);
void* trealloc_array(void* block, size_t count, size_t elem_size);
#define TMALLOC(type, n) (static_cast<type*>(tmalloc_array(static_cast<size_t>(n), sizeof(type))))
#define TREALLOC(type, p, n) \
  (static_cast<type*>(trealloc_array((p), static_cast<size_t>(n), sizeof(type))))

// New copy of S; null gives null.
char* copy_string(const char* s);
// New copy of the first N characters of S (S need not be terminated within N).
char* copy_string_n(const char* s, size_t n);
// New copy of the characters from START up to, not including, END.
char* copy_substring(const char* start, const char* end);

// Formats into a new string of exactly the needed size. Reentrant: short texts go through a
// buffer on the caller's stack. A formatting failure ends the program (status -1).
char* tprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* tvprintf(const char* format, va_list args);

// Appends C to S in place; the caller guarantees room.
void str_append_char(char* s, char c);
