/*
 * Splits command lines into tokens in several styles. Each tokenizer takes a char** cursor into
 * the line, returns a tmalloc'd copy of the token or null at the end of the line, and moves the
 * cursor past what it consumed. The styles differ in where a token ends: blanks and commas outside
 * parentheses, blanks and parentheses, any delimiter, brace groups kept whole, a chosen end
 * character, or a v/i probe expression. Shared helpers in the anonymous namespace classify
 * characters, find token ends and find balancing brackets. next_token, next_token_delim and
 * token_bounds scan without copying, and none of the scanners writes into the line.
 */
#include "tokens.h"

#include <cctype>
#include <cstring>

#include "alloc.h"

namespace {

// Casting to unsigned char keeps isspace defined for negative char values.
inline bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
inline bool paren(char c) { return c == '(' || c == ')'; }
inline bool delim(char c) { return blank(c) || paren(c) || c == ','; }

inline char* skip_blanks(char* s) {
  while (blank(*s)) ++s;
  return s;
}

// End of a get_token token starting at S: a blank, or a comma at parenthesis depth 0 or less.
char* token_end(char* s) {
  // depth can go negative on a stray ')', and the <= 0 test still lets a comma split there. For
  // "f(a,b),c" the first comma is at depth 1 and is skipped, while the second ends the token at
  // f(a,b).
  int depth = 0;
  for (; *s; ++s) {
    if (blank(*s)) break;
    if (*s == '(') ++depth;
    else if (*s == ')') --depth;
    else if (*s == ',' && depth <= 0) break;
  }
  return s;
}

char* skip_blanks_commas(char* s) {
  while (blank(*s) || *s == ',') ++s;
  return s;
}

// Position of the closing C balancing the first opening bracket at or after S, or null.
char* find_balancing(char* s, char c) {
  // Any character other than ')' or ']' is paired with '{'.
  const char open = c == ')' ? '(' : c == ']' ? '[' : '{';
  char* p = std::strchr(s, open);
  if (!p) return nullptr;
  int depth = 0;
  // Only the chosen bracket pair is counted. For "{a {b}} rest" with '}', depth goes 1, 2, 1, 0
  // and the second '}' is returned; if the line ends first, null.
  for (; *p; ++p) {
    if (*p == open) ++depth;
    else if (*p == c && --depth == 0) return p;
  }
  return nullptr;
}

}  // namespace

char* get_token(char** cursor) {
  if (!cursor || !*cursor) return nullptr;
  char* s = skip_blanks(*cursor);
  if (!*s) {
    *cursor = s;
    return nullptr;
  }
  char* end = token_end(s);
  char* tok = copy_substring(s, end);
  *cursor = skip_blanks_commas(end);
  return tok;
}

char* next_token(char* s) {
  if (!s) return nullptr;
  s = skip_blanks(s);
  // Same scan as get_token, but it returns only the position and allocates nothing.
  return skip_blanks_commas(token_end(s));
}

char* next_token_delim(char* s) {
  if (!s) return nullptr;
  s = skip_blanks(s);
  while (*s && !delim(*s)) ++s;
  while (delim(*s)) ++s;
  return s;
}

void token_bounds(char** cursor, char** start, char** end) {
  // Unlike the get_ functions, this does not check for a null cursor.
  char* s = skip_blanks(*cursor);
  if (!*s) {
    *start = *end = nullptr;
    *cursor = s;
    return;
  }
  // A delimiter right at s gives start == end, an empty token, and the cursor does not move past
  // it.
  char* e = s;
  while (*e && !delim(*e)) ++e;
  *start = s;
  *end = e;
  *cursor = skip_blanks(e);
}

char* get_token_delim(char** cursor) {
  if (!cursor || !*cursor) return nullptr;
  char* start;
  char* end;
  token_bounds(cursor, &start, &end);
  // start is null only when the line is exhausted.
  return start ? copy_substring(start, end) : nullptr;
}

char* get_token_nopar(char** cursor) {
  if (!cursor || !*cursor) return nullptr;
  char* s = skip_blanks(*cursor);
  if (!*s) {
    *cursor = s;
    return nullptr;
  }
  // Commas stay inside the token; only blanks and parentheses end it.
  char* e = s;
  while (*e && !blank(*e) && !paren(*e)) ++e;
  char* tok = copy_substring(s, e);
  *cursor = skip_blanks(e);
  return tok;
}

char* get_token_sep(char** cursor) {
  if (!cursor || !*cursor) return nullptr;
  char* s = *cursor;
  while (delim(*s)) ++s;
  if (!*s) {
    *cursor = s;
    return nullptr;
  }
  // Delimiters are skipped on both sides, so parentheses and commas never reach a token and the
  // cursor lands on a token or on the end.
  char* e = s;
  while (*e && !delim(*e)) ++e;
  char* tok = copy_substring(s, e);
  while (delim(*e)) ++e;
  *cursor = e;
  return tok;
}

char* get_token_braces(char** cursor) {
  if (!cursor || !*cursor) return nullptr;
  char* s = skip_blanks(*cursor);
  if (!*s) {
    *cursor = s;
    return nullptr;
  }
  char* e = s;
  while (*e && !delim(*e)) {
    // A brace group after a character already taken belongs to the token whole.
    if (e[1] == '{') {
      // The group is taken only if a balancing brace exists; otherwise the brace is an ordinary
      // character, as in {x.
      char* close = find_balancing(e + 1, '}');
      if (close) {
        e = close + 1;
        continue;
      }
    }
    ++e;
  }
  // The cursor skips blanks but stays on a parenthesis or comma, so a caller sees a zero-length
  // advance there.
  char* tok = copy_substring(s, e);
  *cursor = blank(*e) ? skip_blanks(e) : e;
  return tok;
}

char* get_token_until(char** cursor, char c, bool inclusive, bool nested) {
  if (!cursor || !*cursor) return nullptr;
  char* s = skip_blanks(*cursor);
  if (!*s) {
    *cursor = s;
    return nullptr;
  }
  // Only closing brackets with nested on use balancing; any other end character, or nested off,
  // takes its first occurrence.
  char* at;
  if (nested && (c == ')' || c == ']' || c == '}'))
    at = find_balancing(s, c);
  else
    at = std::strchr(s, c);
  // strchr finds the terminator itself when asked for '\0', so that case is rejected explicitly;
  // on failure the cursor moves to the end.
  if (!at || c == '\0') {
    *cursor = s + std::strlen(s);
    return nullptr;
  }
  char* tok;
  char* next;
  if (inclusive) {
    // inclusive copies the end character and moves the cursor past it; otherwise the cursor stays
    // on it.
    tok = copy_substring(s, at + 1);
    next = at + 1;
  } else {
    tok = copy_substring(s, at);
    next = at;
  }
  *cursor = skip_blanks(next);
  return tok;
}

char* get_vi_token(char** cursor) {
  if (!cursor || !*cursor) return nullptr;
  char* s = *cursor;
  while (blank(*s) || *s == '=') ++s;
  if (!*s) {
    *cursor = s;
    return nullptr;
  }
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
  // Only words starting with v or i, in either case, are taken; otherwise the cursor is left on
  // the word.
  if (letter != 'v' && letter != 'i') {
    *cursor = s;
    return nullptr;
  }
  // The output never holds more characters than remain in s, so strlen(s) + 1 bytes suffice.
  char* out = static_cast<char*>(tmalloc(std::strlen(s) + 1));
  size_t n = 0;
  out[n++] = *s++;
  s = skip_blanks(s);
  // Inside v(...) blanks are dropped, and copying stops after the ')' that brings depth back to 0;
  // an unclosed group copies to the end. Without a parenthesis only one more character follows the
  // letter, so vx gives vx.
  if (*s == '(') {
    int depth = 0;
    for (; *s; ++s) {
      if (blank(*s)) continue;
      out[n++] = *s;
      if (*s == '(') ++depth;
      else if (*s == ')' && --depth == 0) {
        ++s;
        break;
      }
    }
  } else if (*s) {
    out[n++] = *s++;
  }
  out[n] = '\0';
  *cursor = skip_blanks_commas(s);
  return out;
}

namespace {
int skip_past(char** cursor, char c) {
  char* p = std::strchr(*cursor, c);
  if (!p) {
    *cursor += std::strlen(*cursor);
    return 1;
  }
  *cursor = p + 1;
  // Returns 1 when C is absent, with the cursor at the end, -1 when C is the last character, and 0
  // otherwise.
  return p[1] ? 0 : -1;
}
}  // namespace

int skip_past_lparen(char** cursor) { return skip_past(cursor, '('); }
int skip_past_rparen(char** cursor) { return skip_past(cursor, ')'); }

char* strip_spaces_in_parens(const char* s) {
  while (blank(*s)) ++s;
  char* out = static_cast<char*>(tmalloc(std::strlen(s) + 1));
  char* o = out;
  bool inside = false;
  // inside is a flag, not a depth: the first ')' ends the region even within nested parentheses,
  // and blanks outside parentheses are kept.
  for (; *s; ++s) {
    if (*s == '(') inside = true;
    else if (*s == ')') inside = false;
    else if (inside && blank(*s)) continue;
    *o++ = *s;
  }
  *o = '\0';
  return out;
}
