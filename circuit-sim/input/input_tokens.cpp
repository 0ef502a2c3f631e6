/*
 * Splits card text into tokens by moving a cursor: each reader writes the token to *out and
 * returns false when only blanks remain, with the cursor then at the end. The variants differ in
 * what ends a token, whether parentheses or braces group characters, and which separators are
 * eaten afterwards; itok_next_token and itok_count_words are built on itok_get_token.
 */
#include "input_tokens.h"

#include <cstring>

// Parentheses only change depth, so a comma inside them stays in the token while a blank still
// ends it. Example: "v(1,2), x" gives v(1,2) and leaves the cursor at x; runs of commas are
// skipped together.
bool itok_get_token(const char** cur, std::string* out) {
  const char* s = *cur;
  if (!s) return false;
  s = itok_skip_ws(s);
  if (!*s) {
    *cur = s;
    return false;
  }
  const char* b = s;
  int depth = 0;
  for (; *s; ++s) {
    char c = *s;
    if (itok_blank(c)) break;
    if (c == '(') ++depth;
    else if (c == ')') --depth;
    else if (c == ',' && depth <= 0) break;
  }
  out->assign(b, s);
  while (*s && (itok_blank(*s) || *s == ',')) ++s;
  *cur = s;
  return true;
}

const char* itok_next_token(const char* s) {
  std::string tmp;
  const char* c = s;
  itok_get_token(&c, &tmp);
  return c;
}

// On a parenthesis the token is empty and the cursor does not move, so a loop over this reader
// must step past parentheses itself.
bool itok_get_token_nopar(const char** cur, std::string* out) {
  const char* s = itok_skip_ws(*cur);
  if (!*s) {
    *cur = s;
    return false;
  }
  const char* b = s;
  while (*s && !itok_blank(*s) && *s != '(' && *s != ')') ++s;
  out->assign(b, s);
  *cur = itok_skip_ws(s);
  return true;
}

// Separators are skipped before the token too, so "(a)" gives a.
bool itok_get_token_sep(const char** cur, std::string* out) {
  const char* s = *cur;
  auto sep = [](char c) { return itok_blank(c) || c == ',' || c == '(' || c == ')'; };
  while (*s && sep(*s)) ++s;
  if (!*s) {
    *cur = s;
    return false;
  }
  const char* b = s;
  while (*s && !sep(*s)) ++s;
  out->assign(b, s);
  while (*s && sep(*s)) ++s;
  *cur = s;
  return true;
}

bool itok_get_token_braces(const char** cur, std::string* out) {
  const char* s = itok_skip_ws(*cur);
  if (!*s) {
    *cur = s;
    return false;
  }
  auto delim = [](char c) { return itok_blank(c) || c == ',' || c == '(' || c == ')'; };
  const char* b = s;
  // The brace test follows the step, so the first character is taken as is. Example: "x{a b}y z"
  // gives x{a b}y, the blank inside the group included.
  while (*s && !delim(*s)) {
    ++s;
    if (*s == '{') {
      int depth = 0;
      const char* p = s;
      for (; *p; ++p) {
        if (*p == '{') ++depth;
        else if (*p == '}' && --depth == 0) break;
      }
      // An unclosed brace takes the rest of the line.
      if (!*p) {
        s = p;
        break;
      }
      s = p + 1;
    }
  }
  out->assign(b, s);
  if (*s && itok_blank(*s)) s = itok_skip_ws(s);
  *cur = s;
  return true;
}

bool itok_get_token_until(const char** cur, char c, bool inclusive, bool nested, std::string* out) {
  const char* s = itok_skip_ws(*cur);
  const char* b = s;
  const char* e = nullptr;
  char open = 0;
  if (nested) {
    if (c == ')') open = '(';
    else if (c == ']') open = '[';
    else if (c == '}') open = '{';
  }
  // Example with NESTED and C ')': in "f(a(b)) c" counting starts at the first '(' and ends at the
  // second ')', so the inclusive token is f(a(b)).
  if (open) {
    const char* o = std::strchr(s, open);
    if (o) {
      int depth = 0;
      for (const char* p = o; *p; ++p) {
        if (*p == open) ++depth;
        else if (*p == c && --depth == 0) {
          e = p;
          break;
        }
      }
    }
  } else {
    e = std::strchr(s, c);
  }
  if (!e) {
    *cur = s + std::strlen(s);
    return false;
  }
  // Inclusive keeps C and skips the blanks after it; otherwise the cursor stays on C.
  if (inclusive) {
    out->assign(b, e + 1);
    *cur = itok_skip_ws(e + 1);
  } else {
    out->assign(b, e);
    *cur = e;
  }
  return true;
}

bool itok_token_bounds(const char** cur, const char** start, const char** end) {
  const char* s = itok_skip_ws(*cur);
  if (!*s) {
    *start = nullptr;
    *cur = s;
    return false;
  }
  *start = s;
  while (*s && !itok_blank(*s) && *s != '(' && *s != ')' && *s != ',') ++s;
  *end = s;
  *cur = itok_skip_ws(s);
  return true;
}

std::string itok_strip_spaces_in_parens(const char* s) {
  s = itok_skip_ws(s);
  std::string r;
  r.reserve(std::strlen(s));
  // in is a flag, not a depth, so the first ')' ends the stripping; "v( a , b )" becomes v(a,b).
  bool in = false;
  for (; *s; ++s) {
    if (*s == '(') in = true;
    else if (*s == ')') in = false;
    else if (in && itok_blank(*s)) continue;
    r.push_back(*s);
  }
  return r;
}

int itok_count_words(const char* s) {
  int n = 0;
  std::string tmp;
  while (itok_get_token(&s, &tmp)) ++n;
  return n;
}
