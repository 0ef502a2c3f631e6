#pragma once
// Tokenizers over a cursor (the address of a char pointer into a NUL-terminated line). Each
// skips leading blanks, takes one token, moves the cursor past it and past what follows it
// as listed, and returns the token as a new heap string (tfree) or a position in the line.
// They never change the line. A null cursor, or only blanks left, gives null.

// Ends at a blank or at a comma outside parentheses; skips blanks and commas after it.
char* get_token(char** cursor);
// As get_token but returns the position after the token and its separators, no copy.
char* next_token(char* s);
// Ends at a blank, parenthesis or comma; returns the position after the token and the blanks,
// commas and parentheses that follow it.
char* next_token_delim(char* s);
// Ends at a blank, parenthesis or comma; skips blanks only.
char* get_token_delim(char** cursor);
// Ends at a blank or parenthesis (commas belong to the token); skips blanks only.
char* get_token_nopar(char** cursor);
// Ends at a blank, parenthesis or comma; skips those before and after the token.
char* get_token_sep(char** cursor);
// As get_token_delim, but a brace group following the first character is taken whole.
char* get_token_braces(char** cursor);
// Runs to the character C (with NESTED and C a closing bracket: to the C that balances the
// first opening bracket); INCLUSIVE takes C into the token and moves the cursor past it.
char* get_token_until(char** cursor, char c, bool inclusive, bool nested);
// Reads an output-variable reference v(...) or i(...) without its blanks.
char* get_vi_token(char** cursor);

// The scanner behind get_token_delim: the token's bounds (start null when none is left).
void token_bounds(char** cursor, char** start, char** end);

// Move the cursor just past the next opening (closing) parenthesis: 0 when text follows,
// -1 when it was the last character, 1 when there is none (cursor at the end).
int skip_past_lparen(char** cursor);
int skip_past_rparen(char** cursor);

// New string: S without leading blanks and without blanks inside parentheses.
char* strip_spaces_in_parens(const char* s);

// Const-cursor forms for callers that hold read-only lines.
inline char* get_token(const char** cursor) { return get_token(const_cast<char**>(cursor)); }
inline const char* next_token(const char* s) { return next_token(const_cast<char*>(s)); }
inline const char* next_token_delim(const char* s) { return next_token_delim(const_cast<char*>(s)); }
inline char* get_token_delim(const char** c) { return get_token_delim(const_cast<char**>(c)); }
inline char* get_token_nopar(const char** c) { return get_token_nopar(const_cast<char**>(c)); }
inline char* get_token_sep(const char** c) { return get_token_sep(const_cast<char**>(c)); }
inline char* get_token_braces(const char** c) { return get_token_braces(const_cast<char**>(c)); }
inline char* get_token_until(const char** c, char ch, bool inclusive, bool nested) {
  return get_token_until(const_cast<char**>(c), ch, inclusive, nested);
}
inline char* get_vi_token(const char** c) { return get_vi_token(const_cast<char**>(c)); }
inline int skip_past_lparen(const char** c) { return skip_past_lparen(const_cast<char**>(c)); }
inline int skip_past_rparen(const char** c) { return skip_past_rparen(const_cast<char**>(c)); }
