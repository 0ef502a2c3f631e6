/*
 * Implements the helpers over plain C strings and counted buffers, folding case through tolower on
 * unsigned char so that negative char values are valid input. Only split_comma_list allocates,
 * through copy_string and copy_substring. The Rabin-Karp search keeps its state in RkSearch:
 * rk_search_init hashes the pattern and the first window, and each rk_search_next rolls the window
 * forward until the hashes agree and a byte comparison confirms the hit. format_real_e reads the
 * global print precision.
 */
#include "strutil.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

#include "alloc.h"
#include "settings.h"

namespace {
inline int lower(int c) { return std::tolower(static_cast<unsigned char>(c)); }
inline bool blank(int c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
constexpr char k_operator_chars[] = "+-*/()<>?:|&^!%\\";
constexpr unsigned k_rk_mod = 1009;
}  // namespace

// Stops at the first differing character or at a NUL both share, so a shorter string never equals
// a longer one.
int str_eq_nocase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (lower(*a) != lower(*b)) return 0;
    if (*a == '\0') return 1;
  }
}

// Compares exactly n bytes, NULs included, without stopping at a terminator.
int mem_eq_nocase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (lower(a[i]) != lower(b[i])) return 0;
  return 1;
}

// A shorter S fails at its NUL, which differs from the pattern's next character.
int str_prefix(const char* p, const char* s) {
  for (; *p; ++p, ++s)
    if (*p != *s) return 0;
  return 1;
}

int str_prefix_nocase(const char* p, const char* s) {
  for (; *p; ++p, ++s)
    if (lower(*p) != lower(*s)) return 0;
  return 1;
}

int mem_prefix(size_t n, const char* s, size_t m, const char* p) {
  return m >= n && std::memcmp(s, p, n) == 0;
}

int str_contains(const char* p, const char* s) { return std::strstr(s, p) != nullptr; }

void str_tolower(char* s) {
  if (!s)
    return;
  for (; *s; ++s) *s = static_cast<char>(lower(*s));
}

void str_toupper(char* s) {
  if (!s)
    return;
  for (; *s; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

unsigned scan_digits(const char* s) { return scan_digits_advance(&s); }

// Digits beyond the unsigned range wrap around; the cursor ends on the first non-digit.
unsigned scan_digits_advance(const char** cursor) {
  const char* s = *cursor;
  unsigned v = 0;
  while (*s >= '0' && *s <= '9') v = v * 10u + static_cast<unsigned>(*s++ - '0');
  *cursor = s;
  return v;
}

int scan_int_counted(const char* s, size_t n, int* value) {
  if (n == 0) return -1;
  size_t i = 0;
  bool neg = false;
  if (s[0] == '-') {
    neg = true;
    i = 1;
  }
  size_t first_digit = i;
  long long v = 0;
  // Accumulate as a negative number so that INT_MIN stays in range.
  for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 - (s[i] - '0');
    if (v < static_cast<long long>(INT_MIN)) return -2;
  }
  // A lone "-" or a first character that is not a digit uses no digits and gives -1.
  if (i == first_digit) return -1;
  if (!neg) {
    // Example: "2147483648" accumulates to INT_MIN and fails here, while "-2147483648" passes.
    if (-v > INT_MAX) return -2;
    v = -v;
  }
  *value = static_cast<int>(v);
  return static_cast<int>(i);
}

int is_quote_char(int c) { return c == '\'' || c == '"'; }

int is_operator_char(int c) { return c != '\0' && std::strchr(k_operator_chars, c) != nullptr; }

int has_operator_char(const char* s) { return std::strpbrk(s, k_operator_chars) != nullptr; }

int has_quote_or_backslash(size_t n, const char* s) {
  for (size_t i = 0; i < n; ++i)
    if (s[i] == '"' || s[i] == '\'' || s[i] == '\\') return 1;
  return 0;
}

// Each character is tested before the NUL check, so the terminator itself is tested against SET;
// with n 0 nothing is searched.
const char* find_char_in_set(const char* s, size_t n, const char* set) {
  if (n == 0) return nullptr;
  for (;; ++s) {
    if (std::memchr(set, *s, n)) return s;
    if (*s == '\0') return nullptr;
  }
}

int split_comma_list(char** array, const char* s) {
  int count = 0;
  for (;;) {
    const char* comma = std::strchr(s, ',');
    if (!comma) {
      array[count++] = copy_string(s);
      return count;
    }
    // Blanks before a comma are trimmed and those after it skipped, but the last piece is copied
    // whole: "a , b " gives "a" and "b ", and "a,,b" gives an empty middle piece.
    const char* end = comma;
    while (end > s && blank(end[-1])) --end;
    array[count++] = copy_substring(s, end);
    s = comma + 1;
    while (blank(*s)) ++s;
  }
}

int model_name_match(const char* name, const char* candidate) {
  size_t n = std::strlen(name);
  if (std::strncmp(name, candidate, n) != 0) return 0;
  const char* rest = candidate + n;
  if (*rest == '\0') return 1;
  if (*rest != '.') return 0;
  ++rest;
  // Example with name "nmos": "nmos" gives 1, "nmos.12" gives 2, and "nmos." and "nmos1" give 0.
  if (*rest == '\0') return 0;
  for (; *rest; ++rest)
    if (*rest < '0' || *rest > '9') return 0;
  return 2;
}

char* int_to_decimal(int value, char* buffer) {
  char digits[12];
  int k = 0;
  // Negating in unsigned arithmetic keeps INT_MIN representable: -2147483648 gives 2147483648.
  unsigned u = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[k++] = static_cast<char>('0' + u % 10u);
    u /= 10u;
  } while (u);
  char* out = buffer;
  if (value < 0) *out++ = '-';
  while (k) *out++ = digits[--k];
  *out = '\0';
  return buffer;
}

char* format_real_e(char* buffer, double x) {
  int prec = cp_numdgt >= 2 ? cp_numdgt : 6;
  if (prec > 40) prec = 40;  // a double carries 17 digits; more only pads the buffer
  // With the default 6, 1.5 prints as "1.500000e+00" and -1.5 as "-1.50000e+00", both twelve
  // characters.
  if (x < 0) --prec;
  std::snprintf(buffer, FORMAT_REAL_E_SIZE, "%.*e", prec, x);
  return buffer;
}

int mem_search_rk(size_t n, const char* pattern, size_t m, const char* text) {
  RkSearch st;
  rk_search_init(&st, pattern, n, text, m, 0);
  return rk_search_next(&st) != nullptr;
}

void rk_search_init(RkSearch* st, const char* pattern, size_t n, const char* text, size_t m,
                    int overlap) {
  st->pattern = pattern;
  st->pattern_len = n;
  st->text = text;
  st->text_len = m;
  st->pos = 0;
  st->pattern_hash = 0;
  st->window_hash = 0;
  // An empty pattern, or one longer than the text, finishes at once before any hashing.
  st->finished = n == 0 || n > m;
  // Overlapping matches only matter when a proper prefix of the pattern is also its suffix.
  st->overlap = 0;
  // Example: "aa" can overlap itself and "ab" cannot; the flag stays 0 unless overlap was asked
  // for.
  if (overlap)
    for (size_t k = 1; k < n && !st->overlap; ++k)
      if (std::memcmp(pattern, pattern + n - k, k) == 0) st->overlap = 1;
  if (st->finished) return;
  for (size_t i = 0; i < n; ++i) {
    st->pattern_hash = (st->pattern_hash * 256u + static_cast<unsigned char>(pattern[i])) % k_rk_mod;
    st->window_hash = (st->window_hash * 256u + static_cast<unsigned char>(text[i])) % k_rk_mod;
  }
}

namespace {
// Moves the window hash from the window at POS to the window at POS + 1.
void rk_roll(RkSearch* st, unsigned high) {
  const unsigned char out = static_cast<unsigned char>(st->text[st->pos]);
  const unsigned char in = static_cast<unsigned char>(st->text[st->pos + st->pattern_len]);
  // Adding the square of the modulus keeps the unsigned subtraction from going below zero;
  // rk_search_next calls this only while pos + n < text_len, so the incoming byte exists.
  unsigned h = (st->window_hash + k_rk_mod * k_rk_mod - out * high % k_rk_mod) % k_rk_mod;
  st->window_hash = (h * 256u + in) % k_rk_mod;
  ++st->pos;
}
}  // namespace

const char* rk_search_next(RkSearch* st) {
  if (st->finished) return nullptr;
  const size_t n = st->pattern_len;
  // Recomputed from pattern_len on every call.
  unsigned high = 1;  // 256^(n-1) mod the modulus
  for (size_t i = 1; i < n; ++i) high = high * 256u % k_rk_mod;
  for (;;) {
    // Equal hashes are confirmed by memcmp, so a hash collision never yields a false hit.
    if (st->window_hash == st->pattern_hash &&
        std::memcmp(st->text + st->pos, st->pattern, n) == 0) {
      const char* hit = st->text + st->pos;
      // Example with text "aaaa" and pattern "aa": an overlapping search returns offsets 0, 1 and
      // 2, a non-overlapping one 0 and 2, and the last hit marks the state finished.
      const size_t step = st->overlap ? 1 : n;
      for (size_t s = 0; s < step; ++s) {
        if (st->pos + n >= st->text_len) {
          st->finished = 1;
          break;
        }
        rk_roll(st, high);
      }
      return hit;
    }
    // Returns null once the window reaches the end; later calls then return null at once.
    if (st->pos + n >= st->text_len) {
      st->finished = 1;
      return nullptr;
    }
    rk_roll(st, high);
  }
}
