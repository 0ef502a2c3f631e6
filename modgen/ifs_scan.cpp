// Scanner of interface-specification files: case-blind keywords ending in a colon,
// context words that depend on the last keyword, numbers, strings, punctuation.

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "ifs_scan.h"

namespace {

enum { CTX_INITIAL = 0, CTX_PORT_TYPE, CTX_BOOLEAN, CTX_DIRECTION, CTX_DATA_TYPE };

struct keyword {
  const char* text;
  int token;
};
constexpr keyword k_keywords[] = {
#define IFS_KEYWORD(tok, text) {text, tok},
#include "ifs_keywords.def"
#undef IFS_KEYWORD
};

struct word_value {
  const char* text;
  int value;
};
constexpr word_value k_port_words[] = {
#define PORT_TYPE(kind, word, cname) {word, kind},
#include "port_types.def"
#undef PORT_TYPE
};
constexpr word_value k_bool_words[] = {{"yes", 1}, {"no", 0}};
constexpr word_value k_dir_words[] = {{"in", MG_DIR_IN}, {"out", MG_DIR_OUT}, {"inout", MG_DIR_INOUT}};
constexpr word_value k_type_words[] = {{"real", MODGEN_REAL},       {"int", MODGEN_INTEGER},
                                       {"boolean", MODGEN_BOOLEAN}, {"complex", MODGEN_COMPLEX},
                                       {"string", MODGEN_STRING},   {"pointer", MODGEN_POINTER}};

// Compares a length-bounded word with a NUL-terminated one, ignoring case. The length test comes
// first, so a prefix never matches: "in" against "inout" fails because 5 is not 2.
bool same_word(const char* a, std::size_t alen, const char* b) {
  return std::strlen(b) == alen && strncasecmp(a, b, alen) == 0;
}

template <std::size_t N>
int find_word(const word_value (&table)[N], const char* w, std::size_t len) {
  for (const auto& e : table)
    if (same_word(w, len, e.text)) return e.value;
  return -1;
}

// Counts '\n' in [from, to), so the line number stays right when a token or comment spans lines.
int count_newlines(const std::string& t, std::size_t from, std::size_t to) {
  int n = 0;
  for (std::size_t i = from; i < to; ++i) n += t[i] == '\n';
  return n;
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_ident_start(int c) { return std::isalpha(c) || c == '_'; }
bool is_ident_char(int c) { return std::isalnum(c) || c == '_'; }

// Length of a number at P (0 when none) and whether it is real.
std::size_t number_length(const std::string& t, std::size_t p, bool* is_real) {
  std::size_t i = p;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  const std::size_t int_start = i;
  while (i < t.size() && is_digit(t[i])) ++i;
  const std::size_t int_digits = i - int_start;
  // Zero marks "no number yet". A leading sign without digits stays 0 unless a fraction supplies
  // digits.
  std::size_t end = int_digits ? i : 0;
  *is_real = false;
  if (i < t.size() && t[i] == '.') {
    std::size_t j = i + 1;
    while (j < t.size() && is_digit(t[j])) ++j;
    // A dot counts only if digits stand on at least one side of it.
    if (int_digits > 0 || j > i + 1) {
      *is_real = true;
      i = j;
      end = i;
    }
  }
  if (end == 0) return 0;
  // An exponent makes (or keeps) it real.
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    const std::size_t exp_start = j;
    while (j < t.size() && is_digit(t[j])) ++j;
    // An 'e' without exponent digits is not consumed.
    if (j > exp_start) {
      *is_real = true;
      end = j;
    }
  }
  return end - p;
}

}  // namespace

// Each call returns one token. The loop only repeats to skip comments, white space and characters
// that start no token.
int ifs_scan(ifs_scanner& s) {
  const std::string& t = s.text;
  for (;;) {
    if (s.pos >= t.size()) {
      s.where.token.clear();
      return TK_EOF;
    }
    const std::size_t start = s.pos;
    const unsigned char c = static_cast<unsigned char>(t[start]);
    // Stores the token text, adds any newlines inside it to the line count (strings may span
    // lines), and moves past it.
    auto take = [&](std::size_t len, int tok) {
      s.where.token.assign(t, start, len);
      s.where.line += count_newlines(t, start, start + len);
      s.pos = start + len;
      return tok;
    };
    // A closed comment is skipped like white space. It also drops any keyword context, so context
    // words after a comment are read as plain identifiers.
    if (c == '/' && start + 1 < t.size() && t[start + 1] == '*') {
      const std::size_t close = t.find("*/", start + 2);
      if (close == std::string::npos) {
        s.where.line += count_newlines(t, start, t.size());
        s.pos = t.size();
        s.context = CTX_INITIAL;
        report_parse_error("Unterminated comment");
        s.where.token.clear();
        return TK_EOF;
      }
      s.where.line += count_newlines(t, start, close + 2);
      s.pos = close + 2;
      s.context = CTX_INITIAL;
      continue;
    }
    if (c == '"') {
      // No escapes are recognised; the string ends at the next double quote, and svalue keeps only
      // the text between the quotes.
      const std::size_t close = t.find('"', start + 1);
      if (close == std::string::npos) {
        s.where.line += count_newlines(t, start, t.size());
        s.pos = t.size();
        s.context = CTX_INITIAL;
        report_parse_error("Unterminated string literal");
        s.where.token.clear();
        return TK_EOF;
      }
      s.svalue.assign(t, start + 1, close - start - 1);
      s.context = CTX_INITIAL;
      return take(close + 1 - start, TK_STRING);
    }
    if (is_ident_start(c)) {
      std::size_t i = start + 1;
      while (i < t.size() && is_ident_char(static_cast<unsigned char>(t[i]))) ++i;
      const char* w = t.data() + start;
      const std::size_t len = i - start;
      // A keyword is the word, optional white space and a colon.
      std::size_t j = i;
      while (j < t.size() && std::isspace(static_cast<unsigned char>(t[j]))) ++j;
      // The white space before the colon may include newlines. The token text then runs from the
      // word through the colon. A word followed by a colon that is no keyword falls through to the
      // checks below, and the colon is skipped later.
      if (j < t.size() && t[j] == ':') {
        for (const auto& k : k_keywords) {
          if (!same_word(w, len, k.text)) continue;
          // Keywords outside these cases leave the context as it was. Only comments and strings
          // reset it.
          switch (k.token) {
            case TK_ALLOWED_TYPES:
            case TK_DEFAULT_TYPE: s.context = CTX_PORT_TYPE; break;
            case TK_VECTOR:
            case TK_NULL_ALLOWED: s.context = CTX_BOOLEAN; break;
            case TK_DIRECTION: s.context = CTX_DIRECTION; break;
            case TK_DATA_TYPE: s.context = CTX_DATA_TYPE; break;
            default: break;
          }
          return take(j + 1 - start, k.token);
        }
      }
      int v;
      // true and false are booleans in every context, and they are checked before any context
      // word.
      if (same_word(w, len, "true") || same_word(w, len, "false")) {
        s.ivalue = same_word(w, len, "true");
        return take(len, TK_BOOL);
      }
      // The context stays in force after a match, so several words following one keyword are all
      // read against the same table. A word not in that table becomes an identifier.
      switch (s.context) {
        case CTX_PORT_TYPE:
          if ((v = find_word(k_port_words, w, len)) >= 0) {
            s.ivalue = v;
            return take(len, TK_PORT_TYPE_WORD);
          }
          break;
        case CTX_BOOLEAN:
          if ((v = find_word(k_bool_words, w, len)) >= 0) {
            s.ivalue = v;
            return take(len, TK_BOOL);
          }
          break;
        case CTX_DIRECTION:
          if ((v = find_word(k_dir_words, w, len)) >= 0) {
            s.ivalue = v;
            return take(len, TK_DIR);
          }
          break;
        case CTX_DATA_TYPE:
          if ((v = find_word(k_type_words, w, len)) >= 0) {
            s.ivalue = v;
            return take(len, TK_DTYPE);
          }
          break;
        default: break;
      }
      s.svalue.assign(w, len);
      return take(len, TK_IDENT);
    }
    // When no number follows, '-' falls through to TK_DASH, while '+' and '.' are skipped as
    // unknown characters.
    if (is_digit(c) || c == '+' || c == '-' || c == '.') {
      bool is_real = false;
      const std::size_t len = number_length(t, start, &is_real);
      if (len > 0) {
        const std::string num(t, start, len);
        if (is_real) {
          s.rvalue = std::strtod(num.c_str(), nullptr);
          return take(len, TK_REAL);
        }
        // The strtol result is narrowed to int.
        s.ivalue = static_cast<int>(std::strtol(num.c_str(), nullptr, 10));
        return take(len, TK_INT);
      }
    }
    switch (c) {
      case '[': return take(1, TK_LBRACK);
      case ']': return take(1, TK_RBRACK);
      case '<': return take(1, TK_LT);
      case '>': return take(1, TK_GT);
      case ',': return take(1, TK_COMMA);
      case '-': return take(1, TK_DASH);
      default: break;
    }
    // Anything else, white space included, is skipped.
    if (c == '\n') ++s.where.line;
    ++s.pos;
  }
}
