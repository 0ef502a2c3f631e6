/*
 * Rewrites one netlist line in place in three separate passes: cutting an inline comment, folding
 * case while keeping quoted values, and squeezing runs of blanks. Each pass walks the string once
 * and never makes the line longer. The comment cutter and the squeezer shorten it with resize,
 * while the case folder only overwrites characters. When the comment cutter leaves nothing before
 * the cut, the line is turned into the comment "*" instead of being left empty.
 */
#include "line_cleanup.h"

#include <cctype>
#include <cstring>

#include "compat.h"
#include "input_tokens.h"

// With skip_first the first word, and a '$' word right after it, are never scanned, so nothing in
// them can start a comment; a line with nothing after them is only right-trimmed.
void inp_cut_comment(std::string& line, bool dollar_blank, bool skip_first) {
  size_t start = 0;
  if (skip_first) {
    const char* s = line.c_str();
    const char* p = itok_next_token(s);  // second word
    if (*p == '$') p = itok_next_token(p);
    if (!*p) {
      size_t e = line.size();
      while (e > 0 && (line[e - 1] == ' ' || line[e - 1] == '\t')) --e;
      line.resize(e);
      return;
    }
    start = (size_t)(p - s);
  } else if (line.empty()) {
    line = "*";
    return;
  }
  const char* s = line.c_str();
  size_t n = line.size();
  size_t cut = n;
  for (size_t i = start; i < n; ++i) {
    char c = s[i];
    // Quoted text is jumped over, and a quote preceded by a backslash does not close it; in "a
    // 'x;y' ; c" the ';' inside the quotes is passed and the second ';' cuts.
    if (c == '"' || c == '\'') {
      size_t j = i + 1;
      while (j < n && !(s[j] == c && s[j - 1] != '\\')) ++j;
      if (j >= n) break;  // unclosed: rest of the line passed over
      i = j;
      continue;
    }
    // A ';' exactly at the scan start is not taken as a comment.
    if (c == ';' && i != start) {
      cut = i;
      break;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      cut = i;
      break;
    }
    // With dollar_blank only a '$' followed by a blank starts a comment; otherwise, outside the ps
    // dialect, a '$' after a blank, tab or comma does, so a '$' inside a word stays.
    if (c == '$') {
      if (dollar_blank) {
        if (i + 1 < n && s[i + 1] == ' ') {
          cut = i;
          break;
        }
      } else if (!newcompat.ps && i > 0 && (s[i - 1] == ' ' || s[i - 1] == '\t' || s[i - 1] == ',')) {
        cut = i;
        break;
      }
    }
  }
  // Blanks before the cut are dropped: in "r1 1 2 10 ; load" the cut is at 10 and the trim leaves
  // "r1 1 2 10".
  size_t e = cut;
  while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  // If only blanks precede the cut, just the first character becomes '*' and the rest stays, so
  // the whole line reads as a comment.
  if (e == 0) {
    if (line.empty()) line = "*";
    else line[0] = '*';
    return;
  }
  line.resize(e);
}

// Matches the lower-case pattern P at offset AT in any case; running past the end of S is a
// mismatch.
static bool ciprefix_n(const std::string& s, size_t at, const char* p) {
  for (size_t i = 0; p[i]; ++i)
    if (at + i >= s.size() || std::tolower((unsigned char)s[at + i]) != p[i]) return false;
  return true;
}

void inp_line_casefold(std::string& line) {
  if (line.empty()) return;
  unsigned char c0 = (unsigned char)line[0];
  // A lone unprintable character as the first word turns the line into a comment.
  if (!std::isspace(c0) && !std::isprint(c0) && (line.size() == 1 || std::isspace((unsigned char)line[1]))) {
    line[0] = '*';
    return;
  }
  auto starts = [&](const char* k) {
    size_t n = std::strlen(k);
    if (line.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower((unsigned char)line[i]) != k[i]) return false;
    return true;
  };
  // Double quotes are kept for .param lines, for .subckt lines with a quoted value (=") and for x
  // calls holding a quote; elsewhere each pair is blanked.
  bool keep_quotes = false;
  if (starts(".param")) keep_quotes = true;
  else if (starts(".subckt") && line.find("=\"") != std::string::npos) keep_quotes = true;
  else if ((line[0] == 'x' || line[0] == 'X') && line.find('"') != std::string::npos) keep_quotes = true;
  size_t file_lo = std::string::npos, file_hi = std::string::npos;
  // In a .model line the file="..." value is skipped from its opening quote through its closing
  // one (or to the end of the line), so the file name keeps its case and its quotes.
  if (starts(".model")) {
    size_t f = std::string::npos;
    for (size_t k = 0; k + 6 <= line.size(); ++k)
      if (ciprefix_n(line, k, "file=\"")) {
        f = k;
        break;
      }
    if (f != std::string::npos) {
      file_lo = f + 5;
      size_t q = line.find('"', file_lo + 1);
      file_hi = (q == std::string::npos) ? line.size() - 1 : q;
    }
  }
  size_t n = line.size();
  for (size_t i = 0; i < n; ++i) {
    if (i == file_lo) {
      i = file_hi;
      continue;
    }
    char c = line[i];
    // The quote pair becomes blanks and the index jumps to the closing quote, so the quoted text
    // keeps its case.
    if (c == '"' && !keep_quotes) {
      line[i] = ' ';
      size_t q = line.find('"', i + 1);
      if (q == std::string::npos) return;  // unclosed: rest unchanged
      line[q] = ' ';
      i = q;
      continue;
    }
    unsigned char u = (unsigned char)c;
    // Control characters below 128 become '_'; bytes of 128 and up are left alone and only ASCII
    // capitals are folded.
    if (!std::isspace(u) && !std::isprint(u) && u < 128) line[i] = '_';
    else if (c >= 'A' && c <= 'Z') line[i] = (char)(c - 'A' + 'a');
  }
}

// Compacts in place with a read index r and a write index w that never passes r, tracking brace
// depth so the operator rule applies only inside {...}.
bool inp_squeeze_blanks(std::string& line) {
  size_t n = line.size();
  if (n == 0) return false;
  char* s = line.data();
  size_t r = 0, w = 0;
  int depth = 0;
  // A leading blank is kept as it is, so the line still starts with a blank.
  if (itok_blank(s[0])) {
    r = w = 1;
  }
  while (r < n) {
    char c = s[r];
    // A run of blanks becomes one space, or nothing when it ends the line, comes before '=' or,
    // inside braces, comes before an operator or comma; "r1 a b r = 5 " becomes "r1 a b r=5".
    if (itok_blank(c)) {
      size_t e = r;
      while (e < n && itok_blank(s[e])) ++e;
      char nx = e < n ? s[e] : '\0';
      r = e;
      if (nx == '\0' || nx == '=') continue;
      if (depth > 0 && (itok_is_operator(nx) || nx == ',')) continue;
      s[w++] = ' ';
      continue;
    }
    if (c == '{') ++depth;
    else if (c == '}') --depth;
    s[w++] = c;
    ++r;
    // Blanks after '=' and, inside braces, after an operator or comma are skipped right away, so
    // no space is written there.
    if (c == '=' || (depth > 0 && (itok_is_operator(c) || c == ','))) {
      while (r < n && itok_blank(s[r])) ++r;
    }
  }
  // Only a change of length is reported: a lone tab turned into a space still returns false.
  if (w == n) return false;
  line.resize(w);
  return true;
}
