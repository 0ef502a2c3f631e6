#pragma once
// Cursor tokenizers used by the preprocessing steps. Each skips leading blanks, takes one
// token, and moves the cursor past the token and the separators that follow it. They
// differ in what ends a token and what is skipped afterwards.

#include <cctype>
#include <string>

inline bool itok_blank(char c) { return std::isspace((unsigned char)c) != 0; }
inline const char* itok_skip_ws(const char* s) {
  while (*s && itok_blank(*s)) ++s;
  return s;
}
inline const char* itok_skip_nonws(const char* s) {
  while (*s && !itok_blank(*s)) ++s;
  return s;
}
// + - * / ( ) < > ? : | & ^ ! % backslash
inline bool itok_is_operator(char c) {
  switch (c) {
    case '+': case '-': case '*': case '/': case '(': case ')': case '<': case '>':
    case '?': case ':': case '|': case '&': case '^': case '!': case '%': case '\\':
      return true;
    default:
      return false;
  }
}
inline bool itok_ident_char(char c) { return std::isalnum((unsigned char)c) || c == '_'; }

// Token ends at a blank or a comma outside parentheses; skips blanks and commas after it.
bool itok_get_token(const char** cur, std::string* out);
// As itok_get_token, returning the position after the separators.
const char* itok_next_token(const char* s);
// Token ends at a blank or a parenthesis (commas belong to it); skips blanks after it.
bool itok_get_token_nopar(const char** cur, std::string* out);
// Token ends at blank, parenthesis or comma; blanks/commas/parens are skipped before and after.
bool itok_get_token_sep(const char** cur, std::string* out);
// Token ends at blank, parenthesis or comma; a brace group after a taken character is taken
// whole. Skips blanks after a blank-ended token; stops at a parenthesis or comma otherwise.
bool itok_get_token_braces(const char** cur, std::string* out);
// Token from the first non-blank character to C (see the reader's uses); with NESTED and C a
// closing bracket, ends at the C balancing the first opening bracket.
bool itok_get_token_until(const char** cur, char c, bool inclusive, bool nested, std::string* out);
// Bounds of the next token ending at blank, parenthesis or comma; cursor past blanks after.
bool itok_token_bounds(const char** cur, const char** start, const char** end);
// Copy of S without leading blanks, with blanks inside parentheses dropped.
std::string itok_strip_spaces_in_parens(const char* s);
// Number of words as next_token counts them.
int itok_count_words(const char* s);
