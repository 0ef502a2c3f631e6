#pragma once
// Small character and string predicates and scanners shared by the netlist reader, the
// command interpreter and the devices. A blank is any character isspace() accepts. Nothing
// here allocates except split_comma_list.

#include <cstddef>

int str_eq_nocase(const char* a, const char* b);
int mem_eq_nocase(const char* a, const char* b, size_t n);
// 1 when S begins with P (an empty P always matches).
int str_prefix(const char* p, const char* s);
int str_prefix_nocase(const char* p, const char* s);
// 1 when the counted text S of length M is at least N long and begins with the N bytes of P.
int mem_prefix(size_t n, const char* s, size_t m, const char* p);
// 1 when S contains P.
int str_contains(const char* p, const char* s);
// In-place case conversion; null is allowed.
void str_tolower(char* s);
void str_toupper(char* s);

// Value of the leading decimal digits (unsigned 32-bit arithmetic, no sign, no blanks).
unsigned scan_digits(const char* s);
unsigned scan_digits_advance(const char** cursor);
inline unsigned scan_digits_advance(char** cursor) {
  return scan_digits_advance(const_cast<const char**>(cursor));
}
// Optional minus sign and digits within the first N characters: returns the characters used
// and stores the value; -1 for no digits (or n = 0), -2 outside the signed 32-bit range.
int scan_int_counted(const char* s, size_t n, int* value);

int is_quote_char(int c);
// The sixteen operator characters: + - * / ( ) < > ? : | & ^ ! % and backslash.
int is_operator_char(int c);
int has_operator_char(const char* s);
int has_quote_or_backslash(size_t n, const char* s);
// First position in S whose character is one of the N characters of SET, or null. When SET
// holds a NUL the terminator of S matches.
const char* find_char_in_set(const char* s, size_t n, const char* set);
inline char* find_char_in_set(char* s, size_t n, const char* set) {
  return const_cast<char*>(find_char_in_set(static_cast<const char*>(s), n, set));
}

// Splits S at each comma into new strings stored in ARRAY (blanks around the commas
// dropped); returns the number of pieces. The caller sizes the array (commas + 1).
int split_comma_list(char** array, const char* s);
// 1 when CANDIDATE equals NAME, 2 when it is NAME, a dot and one or more digits, else 0.
int model_name_match(const char* name, const char* candidate);
// Writes VALUE in decimal into BUFFER (at least 12 bytes) and returns BUFFER.
char* int_to_decimal(int value, char* buffer);

// Size a buffer for format_real_e must have.
constexpr size_t FORMAT_REAL_E_SIZE = 64;
// Writes X as "%.*e" with the "numdgt" precision (6 when unset or below 2; one less for a
// negative X so that both signs print with one width) into BUFFER and returns BUFFER.
char* format_real_e(char* buffer, double x);

// 1 when the N-byte PATTERN occurs in the M-byte TEXT (Rabin-Karp, base 256, modulus 1009).
int mem_search_rk(size_t n, const char* pattern, size_t m, const char* text);

// Incremental form of the same search.
struct RkSearch {
  const char* pattern;
  size_t pattern_len;
  const char* text;
  size_t text_len;
  int overlap;          // matches may overlap (asked for, and the pattern can overlap itself)
  unsigned pattern_hash;
  unsigned window_hash;
  size_t pos;           // start of the window to test next
  int finished;
};
void rk_search_init(RkSearch* st, const char* pattern, size_t n, const char* text, size_t m,
                    int overlap);
// The next match position, or null when the text is exhausted.
const char* rk_search_next(RkSearch* st);
