/*
 * Helpers for reading netlist lines: they locate words, lone '=' signs and parameter references in
 * raw text, decide whether a word can be a model name, and count the node terminals of a device
 * line from its first letter. Apart from name_set and scope_models_release, which change the
 * structures passed in, they only read text, the newcompat flags, and report errors through
 * fe_err. The terminal counters read word by word with itok_get_token_nopar, stop at keywords or
 * assignments, and most return the words counted minus two.
 */
#include "word_helpers.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "compat.h"
#include "frontend_services.h"
#include "inp_number.h"
#include "input_tokens.h"
#include "line_cleanup.h"

void print_line_no(const card* c) {
  fe_err("    line no. %d from file %s\n", c ? (int)c->file_linenum : 0,
         c && c->source_file ? c->source_file : "");
}

// Duplicates are ignored. capacity is doubled when count() has reached it, while items grows by
// one either way.
void name_set_add(name_set& set, std::string name) {
  if (set.index.count(name)) return;
  if (set.count() >= set.capacity) set.capacity *= 2;
  set.index.insert(name);
  set.items.push_back(std::move(name));
}

bool name_set_has(const name_set& set, const std::string& name) { return set.index.count(name) != 0; }

// Deletes every model_ref of SCOPE and turns the .model card of each unused one into a comment. It
// then recurses into the scope of each subcircuit definition's card. A null scope does nothing.
void scope_models_release(subckt_scope* scope) {
  if (!scope) return;
  for (model_ref* m = scope->models; m;) {
    model_ref* n = m->next;
    if (!m->used && m->model_card) m->model_card->make_comment();
    delete m;
    m = n;
  }
  scope->models = nullptr;
  for (subckt_def* d = scope->defs; d; d = d->next) {
    if (d->subckt_card) scope_models_release(d->subckt_card->scope);
  }
}

// Returns the start of the word after the first one, or the end of the string.
const char* skip_word(const char* s) {
  s = itok_skip_ws(s);
  s = itok_skip_nonws(s);
  return itok_skip_ws(s);
}

// Trailing blanks are ignored, so "x1 a b sub " gives "sub"; an empty or all-blank line gives "".
std::string last_word_copy(const char* line) {
  const char* e = line + std::strlen(line);
  while (e > line && itok_blank(e[-1])) --e;
  const char* b = e;
  while (b > line && !itok_blank(b[-1])) --b;
  return std::string(b, e);
}

// With an '=' present, the subcircuit name is the word before the first assignment's name, so "x1
// a b sub w=2" gives "sub". Blanks around '=' are allowed.
std::string xcall_subckt_name(const char* line) {
  const char* eq = std::strchr(line, '=');
  if (!eq) return last_word_copy(line);
  const char* p = eq;
  while (p > line && itok_blank(p[-1])) --p;   // blanks before '='
  while (p > line && !itok_blank(p[-1])) --p;  // the parameter name
  while (p > line && itok_blank(p[-1])) --p;   // blanks before it
  const char* e = p;
  while (p > line && !itok_blank(p[-1])) --p;
  return std::string(p, e);
}

// Returns the word after the first N+1 words. On lines starting with 'r', a word there that begins
// with a sign or digit is skipped: "r1 a b 1k mod" with N 2 reaches "1k", skips it, and gives
// "mod".
std::string model_word_copy(const char* line, int n) {
  const char* s = skip_word(line);
  for (int i = 0; i < n; ++i) s = skip_word(s);
  if (line[0] == 'r' && (*s == '+' || *s == '-' || std::isdigit((unsigned char)*s))) s = skip_word(s);
  const char* e = itok_skip_nonws(s);
  return std::string(s, e);
}

// A word is rejected when it is empty, holds '=', or starts with one of {*^@\'. With newcompat.lt,
// a word on an r, c or l line that parses fully as a value is rejected too. A leading letter
// accepts it. Otherwise a number with an optional scale and unit is rejected: "10kohms" and "1meg"
// give 0, while "2xyz" gives 1.
int token_can_be_model(const char* word, const char* line) {
  if (!*word || std::strchr(word, '=')) return 0;
  if (std::strchr("{*^@\\'", word[0])) return 0;
  if (newcompat.lt && (line[0] == 'r' || line[0] == 'c' || line[0] == 'l')) {
    const char* c = word;
    int err = 0;
    if (line[0] == 'r') inp_lt_value_r(&c, &err, 0);
    else if (line[0] == 'c') inp_lt_value_c(&c, &err, 0);
    else inp_lt_value_l(&c, &err, 0);
    if (!err && *c == '\0') return 0;
  }
  if (std::isalpha((unsigned char)word[0])) return 1;
  char* end = nullptr;
  std::strtod(word, &end);
  if (end == word) return 1;
  const char* p = end;
  auto ends = [](const char* q) { return *q == '\0' || itok_blank(*q); };
  if (ends(p)) return 0;
  // a unit word right after the number ("3e-12farad") is not a scale letter
  bool unit_here = ciprefix("ohms", p) || ciprefix("farad", p) || ciprefix("henry", p);
  if (unit_here) {
  } else if (ciprefix("meg", p) || ciprefix("mil", p)) p += 3;
  else if (std::strchr("afgknptum", std::tolower((unsigned char)*p))) p += 1;
  if (ends(p)) return 0;
  if (ciprefix("ohms", p)) p += 4;
  else if (ciprefix("farad", p) || ciprefix("henry", p)) p += 5;
  else if (*p == 'f' || *p == 'h') p += 1;
  return ends(p) ? 0 : 1;
}

// Acts only when KEYWORD occurs and the line has exactly WORDS words. If the token reached after
// three itok_next_token steps starts with KEYWORD, four characters there are overwritten with
// blanks.
void blank_source_keyword(std::string& line, const char* keyword, int words) {
  if (line.find(keyword) == std::string::npos) return;
  if (itok_count_words(line.c_str()) != words) return;
  const char* s = line.c_str();
  for (int i = 0; i < 3; ++i) s = itok_next_token(s);
  if (ciprefix(keyword, s)) {
    size_t off = (size_t)(s - line.c_str());
    for (int i = 0; i < 4; ++i) line[off + i] = ' ';
  }
}

// Gives 1 when "v(" or "i(" starts a word, or when temper, hertz or time appears as a whole word;
// these make an expression depend on the simulation state.
int expr_is_dynamic(const char* text) {
  for (const char* p = text; *p; ++p) {
    if ((p[0] == 'v' || p[0] == 'i') && p[1] == '(' && (p == text || !itok_ident_char(p[-1]))) return 1;
  }
  for (const char* w : {"temper", "hertz", "time"}) {
    if (find_whole_word(text, w)) return 1;
  }
  return 0;
}

// Returns the first '=' that is an assignment. "==" is skipped as a pair, and an '=' after '!',
// '<' or '>' is skipped, so in "a<=b x=1" the '=' of x=1 is found.
const char* locate_equals(const char* s) {
  for (const char* p = s; *p; ++p) {
    if (*p != '=') continue;
    if (p[1] == '=') {
      ++p;
      continue;
    }
    if (p > s && (p[-1] == '!' || p[-1] == '<' || p[-1] == '>')) continue;
    return p;
  }
  return nullptr;
}

// Scans left from POS down to START. An '=' preceded by one of !<=> is skipped together with that
// character, so "x==y" yields no match.
const char* locate_equals_backward(const char* pos, const char* start) {
  const char* p = pos;
  while (p > start) {
    --p;
    if (*p != '=') continue;
    if (p > start && std::strchr("!<=>", p[-1])) {
      --p;
      continue;
    }
    return p;
  }
  return nullptr;
}

// A match must be preceded by the line start, an operator, a blank, '=', ',' or '{', and followed
// by the end, an operator, a blank, ',' or '}'. LINE_START lets a match at TEXT read the character
// before it when TEXT starts mid-line.
const char* find_param_ref(const char* text, const char* name, const char* line_start) {
  if (!text || !name || !*name) return nullptr;
  size_t n = std::strlen(name);
  for (const char* p = std::strstr(text, name); p; p = std::strstr(p + 1, name)) {
    bool before = (p == line_start) || itok_is_operator(p[-1]) || itok_blank(p[-1]) ||
                  p[-1] == '=' || p[-1] == ',' || p[-1] == '{';
    if (!before) continue;
    char a = p[n];
    if (a == '\0' || itok_is_operator(a) || itok_blank(a) || a == ',' || a == '}') return p;
  }
  return nullptr;
}

// Neither neighbour of the match may be an identifier character as defined by itok_ident_char.
const char* find_whole_word(const char* text, const char* word) {
  if (!text || !word || !*word) return nullptr;
  size_t n = std::strlen(word);
  for (const char* p = std::strstr(text, word); p; p = std::strstr(p + 1, word)) {
    if (p > text && itok_ident_char(p[-1])) continue;
    if (itok_ident_char(p[n])) continue;
    return p;
  }
  return nullptr;
}

void subckt_overflow_exit() {
  fe_err("ERROR: N_SUBCKT_W_PARMS overflow, more than %d subcircuits\n", N_SUBCKT_W_PARMS);
  fe_terminate(1);
}

namespace {

bool has_eq(const std::string& w) { return w.find('=') != std::string::npos; }

// Reads the next word as get_token_nopar does; a parenthesis in front gives an empty word,
// so callers with a word limit run up to it. Never stalls past end.
bool nopar_word(const char** cur, std::string* w) { return itok_get_token_nopar(cur, w); }

// Counting stops at "off", "thermal" or an assignment from word index 4 on, and the result is the
// count minus two. "d1 a b dmod area=2" stops at index 4 and gives 2, and the result is capped at
// 8.
int count_d(const char* line) {
  const char* c = line;
  std::string w;
  int i = 0;
  while (true) {
    if (!nopar_word(&c, &w)) return i - 2;
    if (i >= 4 && (w == "off" || w == "thermal" || has_eq(w))) return i - 2;
    ++i;
    if (i == 10) return 8;
  }
}

// Blanks are squeezed first, the stop words are checked from index 5 on, and the result is capped
// at 18.
int count_m(const char* line) {
  std::string sq(line);
  inp_squeeze_blanks(sq);
  const char* c = sq.c_str();
  std::string w;
  int i = 0;
  while (true) {
    if (!nopar_word(&c, &w)) return i - 2;
    if (i >= 5 && (w == "off" || w == "tnodeout" || w == "thermal" || has_eq(w))) return i - 2;
    ++i;
    if (i == 20) return 18;
  }
}

// Counting stops at an assignment word. When '=' directly follows the word just read, that word is
// a parameter name and is taken back out of the count.
int count_n(const char* line) {
  const char* c = line;
  std::string w;
  int i = 0;
  while (true) {
    const char* before = c;
    if (!nopar_word(&c, &w)) return i - 2;
    if (has_eq(w)) return i - 2;
    if (w.empty() && c == before) {
      ++c;  // pass over a parenthesis so the reader never stalls
      continue;
    }
    ++i;
    if (*c == '=') return i - 1 - 2;
  }
}

// The result is all the words, less those containing '=', less two. It is 0 when 100 or more words
// are read, or when an empty word shows that reading stalled on a parenthesis.
int count_p(const char* line) {
  const char* c = line;
  std::string w;
  int words = 0, eqs = 0;
  while (nopar_word(&c, &w)) {
    ++words;
    if (has_eq(w)) ++eqs;
    if (words >= 100) return 0;
    if (w.empty()) {
      // stalled on a parenthesis: the word limit is what ends the count
      while (words < 100) ++words;
      return 0;
    }
  }
  return words - eqs - 2;
}

// Counting stops at "params:" or an assignment, and the result is capped at 98.
int count_x(const char* line) {
  const char* c = line;
  std::string w;
  int i = 0;
  while (true) {
    if (!nopar_word(&c, &w)) return i - 2;
    if (w == "params:" || has_eq(w)) return i - 2;
    ++i;
    if (i == 100) return 98;
  }
}

// Reads up to 12 words, and j counts those that are "off", assignments, end in a comma, or are a
// lone ",". K is the last index less j. Scanning back from the last word to K, a word with no
// letter or comma whose predecessor has no comma is taken as an area value, giving K-2; otherwise
// the result is K-1.
int count_q(const char* line) {
  std::string sq(line);
  inp_squeeze_blanks(sq);
  const char* c = sq.c_str();
  std::vector<std::string> words;
  std::string w;
  int j = 0;
  while (words.size() < 12 && nopar_word(&c, &w)) {
    if (w == "off" || has_eq(w)) ++j;
    size_t comma = w.find(',');
    if (comma != std::string::npos && comma == w.size() - 1) ++j;
    if (w == ",") ++j;
    words.push_back(w);
  }
  int L = (int)words.size() - 1;
  int K = L - j;
  bool area = false;
  for (int k = L; k >= K && k >= 1; --k) {
    const std::string& x = words[(size_t)k];
    bool letter_or_comma = false;
    for (char ch : x) {
      if (std::isalpha((unsigned char)ch) || ch == ',') {
        letter_or_comma = true;
        break;
      }
    }
    if ((x.empty() || !letter_or_comma) && words[(size_t)k - 1].find(',') == std::string::npos) {
      area = true;
      break;
    }
  }
  return area ? K - 2 : K - 1;
}

}  // namespace

// Letters with a fixed terminal count return it directly; d, m, n, p, x and q are counted from the
// line. Under newcompat.ps, a d line without "thermal" gives 2. Only lowercase first letters
// match, and null or any other letter gives 0.
int device_terminal_count(const char* line) {
  if (!line) return 0;
  switch (line[0]) {
    case 'b': case 'c': case 'f': case 'h': case 'i': case 'k': case 'l': case 'r': case 'v':
      return 2;
    case 'e': case 'g': case 'o': case 's': case 't': case 'y':
      return 4;
    case 'j': case 'u': case 'w': case 'z':
      return 3;
    case 'd':
      if (newcompat.ps && !find_whole_word(line, "thermal")) return 2;
      return count_d(line);
    case 'm': return count_m(line);
    case 'n': return count_n(line);
    case 'p': return count_p(line);
    case 'x': return count_x(line);
    case 'q': return count_q(line);
    default: return 0;
  }
}
