// The qvx file scanner.

#include "lexer.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Statement and operand keywords of the file format, recognised anywhere in a line.
const char* const keywords[] = {
    ".abs", ".arith/div", ".arith/div.r", ".arith/div.s", ".arith/mod", ".arith/mod.r", ".arith/mod.s", ".arith/mult",
    ".arith/mult.r", ".arith/pow", ".arith/pow.r", ".arith/pow.s", ".arith/sub", ".arith/sub.r", ".arith/sum", ".arith/sum.r",
    ".cast/2", ".cast/int", ".cast/real", ".cast/real.s", ".cmp/eeq", ".cmp/eqx", ".cmp/eqz", ".cmp/eq", ".cmp/eq.r",
    ".cmp/nee", ".cmp/ne", ".cmp/ne.r", ".cmp/ge", ".cmp/ge.r", ".cmp/ge.s", ".cmp/gt", ".cmp/gt.r", ".cmp/gt.s", ".cmp/weq",
    ".cmp/wne", ".shift/l", ".shift/r", ".shift/rs", ".array", ".array/2s", ".array/2u", ".array/i", ".array/obj",
    ".array/real", ".array/s", ".array/str", ".array/port", ".concat", ".concat8", ".delay", ".dff/n", ".dff/n/aclr",
    ".dff/n/aset", ".dff/p", ".dff/p/aclr", ".dff/p/aset", ".extend/s", ".functor", ".latch", ".modpath", ".part", ".part/pv",
    ".part/v", ".part/v.s", ".reduce/and", ".reduce/or", ".reduce/xor", ".reduce/nand", ".reduce/nor", ".reduce/xnor",
    ".repeat", ".resolv", ".sfunc", ".sfunc/e", ".substitute", ".ufunc/real", ".ufunc/vec4", ".ufunc/e", ".udp", ".udp/c",
    ".udp/comb", ".udp/s", ".udp/sequ", ".event", ".event/or", "-debug", ".net", ".net/2s", ".net/2u", ".net8", ".net8/2s",
    ".net8/2u", ".net8/s", ".net/real", ".net/s", ".var", ".var/cobj", ".var/darray", ".var/queue", ".var/real", ".var/s",
    ".var/str", ".var/i", ".var/2s", ".var/2u", ".param/l", ".param/str", ".param/real", ".island", ".port", ".import",
    ".export", ".rtran", ".rtranif0", ".rtranif1", ".tran", ".tranif0", ".tranif1", ".tranvp", ".scope", ".timescale",
    ".port_info", "/INPUT", "/OUTPUT", "/INOUT", "/MIXED", "/NODIR", ".thread", ".class", ".enum2", ".enum2/s", ".enum4",
    ".enum4/s", "%vpi_call", "%vpi_call/w", "%vpi_call/i", "%vpi_func", "%vpi_func/r", "%vpi_func/s", "%file_line", "&A",
    "&APV", "&PV",
};

// Header keywords are tried only at the start of a line, and the first match in this list wins.
const char* const header_keywords[] = {":qbl_version", ":qbl_delay_selection", ":vpi_module", ":vpi_time_precision", ":file_names"};

// The characters that may begin a label or symbol; both matchers share this rule.
bool is_word_start(char c) { return isalpha((unsigned char)c) || c == '.' || c == '$' || c == '_' || c == '\\'; }

}  // namespace

// Returns the label's length, or 0. Unlike symbols, labels may contain '<' and '>'.
size_t qvx_lexer::match_label(size_t p) const {
  if (!is_word_start(text_[p])) return 0;
  size_t q = p + 1;
  while (q < text_.size()) {
    char c = text_[q];
    if (isalnum((unsigned char)c) || c == '.' || c == '$' || c == '_' || c == '/' || c == '<' || c == '>' || c == '\\')
      q++;
    else
      break;
  }
  return q - p;
}

size_t qvx_lexer::match_symbol(size_t p) const {
  if (!is_word_start(text_[p])) return 0;
  size_t q = p;
  if (text_[q] == '\\' && q + 1 < text_.size() && text_[q + 1] != '\n')
    q += 2;
  else
    q += 1;
  while (q < text_.size()) {
    char c = text_[q];
    if (c == '\\' && q + 1 < text_.size() && text_[q + 1] != '\n') {
      q += 2;
    } else if (isalnum((unsigned char)c) || c == '.' || c == '$' || c == '_' || c == '/' || c == '\\') {
      q++;
    } else {
      break;
    }
  }
  return q - p;
}

// Matches the bracketed forms C4<...>, C8<...>, Cr<m...g...>, S<n,str>, S<n,vec4,s|u n>, W<n,r>
// and T<n,n,s|u>. It returns 0 unless the closing '>' is found, and at() reads past the end as
// '\0'. Example: "C4<01x>" gives 7.
size_t qvx_lexer::match_special_symbol(size_t p) const {
  auto at = [&](size_t i) { return i < text_.size() ? text_[i] : '\0'; };
  auto run = [&](size_t q, const char* set) {
    while (q < text_.size() && strchr(set, text_[q]) && text_[q]) q++;
    return q;
  };
  char c0 = at(p);
  if ((c0 == 'C' || c0 == 'c') && at(p + 2) == '<') {
    size_t q = 0;
    if (at(p + 1) == '4')
      q = run(p + 3, "01xz");
    else if (at(p + 1) == '8')
      q = run(p + 3, "01234567xz");
    else if (at(p + 1) == 'r' && at(p + 3) == 'm') {
      q = run(p + 4, "0123456789abcdef");
      if (at(q) != 'g') return 0;
      q = run(q + 1, "0123456789abcdef");
    } else {
      return 0;
    }
    return at(q) == '>' ? q + 1 - p : 0;
  }
  if (c0 == 'S' && at(p + 1) == '<') {
    size_t q = run(p + 2, "0123456789");
    // compare near the end of the text compares fewer characters, so a cut-off ",str>" does not
    // match.
    if (text_.compare(q, 5, ",str>") == 0) return q + 5 - p;
    if (text_.compare(q, 6, ",vec4,") == 0) {
      q += 6;
      if (at(q) != 's' && at(q) != 'u') return 0;
      q = run(q + 1, "0123456789");
      return at(q) == '>' ? q + 1 - p : 0;
    }
    return 0;
  }
  if (c0 == 'W' && at(p + 1) == '<') {
    size_t q = run(p + 2, "0123456789");
    return text_.compare(q, 3, ",r>") == 0 ? q + 3 - p : 0;
  }
  if (c0 == 'T' && at(p + 1) == '<') {
    size_t q = run(p + 2, "0123456789");
    if (at(q) != ',') return 0;
    q = run(q + 1, "0123456789");
    if (at(q) != ',') return 0;
    q++;
    if (at(q) != 's' && at(q) != 'u') return 0;
    return at(q + 1) == '>' ? q + 2 - p : 0;
  }
  return 0;
}

// The longest keyword wins whatever the list order, so ".arith/div.r" beats ".arith/div".
size_t qvx_lexer::match_keyword(size_t p, std::string& kw) const {
  size_t best = 0;
  for (const char* k : keywords) {
    size_t n = strlen(k);
    if (n > best && text_.compare(p, n, k) == 0) {
      best = n;
      kw = k;
    }
  }
  return best;
}

// The first header keyword that matches is taken, with no longest-match search.
size_t qvx_lexer::match_header(size_t p, std::string& kw) const {
  for (const char* k : header_keywords) {
    size_t n = strlen(k);
    if (text_.compare(p, n, k) == 0) {
      kw = k;
      return n;
    }
  }
  return 0;
}

// The form is decimal width, an apostrophe, an optional 's', 'b', then at least one of 0, 1, x, z.
// Example: "4'b01" gives 5.
size_t qvx_lexer::match_vector(size_t p) const {
  size_t q = p;
  while (q < text_.size() && isdigit((unsigned char)text_[q])) q++;
  if (q == p || q >= text_.size() || text_[q] != '\'') return 0;
  q++;
  if (q < text_.size() && text_[q] == 's') q++;
  if (q >= text_.size() || text_[q] != 'b') return 0;
  q++;
  size_t d = q;
  while (q < text_.size() && strchr("01xz", text_[q]) && text_[q]) q++;
  return q > d ? q - p : 0;
}

// Returns 0 for an unterminated string or a backslash before a newline. The '"' then falls to the
// other rules or becomes a CHAR.
size_t qvx_lexer::match_string(size_t p) const {
  if (text_[p] != '"') return 0;
  size_t q = p + 1;
  while (q < text_.size()) {
    char c = text_[q];
    if (c == '"') return q + 1 - p;
    if (c == '\\') {
      if (q + 1 >= text_.size() || text_[q + 1] == '\n') return 0;
      q += 2;
    } else {
      q++;
    }
  }
  return 0;
}

qvx_token qvx_lexer::next() {
  for (;;) {
    qvx_token tok;
    if (pos_ >= text_.size()) {
      tok.kind = qvx_token::END;
      tok.line = line_;
      return tok;
    }
    size_t p = pos_;
    char c = text_[p];
    tok.line = line_;
    // Any whitespace clears bol_, so an indented word can never be a label or header.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\b') {
      pos_++;
      bol_ = false;
      continue;
    }
    if (c == '\n') {
      pos_++;
      line_++;
      bol_ = true;
      continue;
    }
    // A '#' comment runs to the end of the line; the newline stays, so line counting still sees
    // it.
    if (c == '#') {
      while (pos_ < text_.size() && text_[pos_] != '\n') pos_++;
      continue;
    }
    // ';' ends a statement and discards the rest of its line.
    if (c == ';') {
      while (pos_ < text_.size() && text_[pos_] != '\n') pos_++;
      tok.kind = qvx_token::CHAR;
      tok.ch = ';';
      bol_ = false;
      return tok;
    }

    // Longest match over the rules; on equal length the earlier rule wins.
    size_t best = 0;
    int rule = 0;
    std::string kw, hkw;
    auto consider = [&](size_t len, int r) {
      if (len > best) {
        best = len;
        rule = r;
      }
    };
    // Headers and labels are considered only at column 0. There a label beats a symbol of the same
    // length, as rule 2 comes before rule 9.
    if (bol_) consider(match_header(p, hkw), 1);
    if (bol_) consider(match_label(p), 2);
    consider(match_string(p), 3);
    consider(match_vector(p), 4);
    consider(match_keyword(p, kw), 5);
    // Keywords are tried before this rule, so "%vpi_call" is a KEYWORD, while the longer
    // "%vpi_callx" becomes an INSTR.
    if (c == '%') {
      size_t q = p + 1;
      while (q < text_.size() && (isalnum((unsigned char)text_[q]) || strchr(".$_/", text_[q])) && text_[q]) q++;
      if (q > p + 1) consider(q - p, 6);
    }
    // Hex needs a digit after "0x", so "0x" alone scans as NUMBER "0" and then a separate 'x'. A
    // vector such as "4'b01" is longer than "4", so it wins.
    if (isdigit((unsigned char)c)) {
      size_t q = p;
      if (c == '0' && p + 1 < text_.size() && (text_[p + 1] == 'x' || text_[p + 1] == 'X') && p + 2 < text_.size() &&
          isxdigit((unsigned char)text_[p + 2])) {
        q = p + 2;
        while (q < text_.size() && isxdigit((unsigned char)text_[q])) q++;
      } else {
        while (q < text_.size() && isdigit((unsigned char)text_[q])) q++;
      }
      consider(q - p, 7);
    }
    consider(match_special_symbol(p), 8);
    consider(match_symbol(p), 9);

    // Nothing matched: the single character becomes a CHAR token.
    if (best == 0) {
      pos_++;
      bol_ = false;
      tok.kind = qvx_token::CHAR;
      tok.ch = c;
      return tok;
    }
    std::string word = text_.substr(p, best);
    pos_ = p + best;
    bol_ = false;
    switch (rule) {
      case 1:
        tok.kind = qvx_token::HEADER;
        tok.text = hkw;
        break;
      case 2:
        tok.kind = qvx_token::LABEL;
        tok.text = word;
        break;
      case 3: {
        tok.kind = qvx_token::STRING;
        std::string v;
        for (size_t i = 1; i + 1 < word.size(); i++) {
          if (word[i] == '\\' && (word[i + 1] == '"' || word[i + 1] == '\\')) {
            v += word[i + 1];
            i++;
          } else {
            v += word[i];
          }
        }
        tok.text = v;
        break;
      }
      case 4: {
        tok.kind = qvx_token::VECTOR;
        size_t ap = word.find('\'');
        unsigned long n = strtoul(word.substr(0, ap).c_str(), nullptr, 10);
        bool sgn = word[ap + 1] == 's';
        std::string digits = word.substr(ap + (sgn ? 3 : 2));
        // Bits are padded with '0' on the left or cut to the leftmost n. For example "4'b1" gives
        // "0001", "2'b0110" gives "01", and a signed vector's text gets an "s" prefix.
        if (digits.size() < n)
          digits = std::string(n - digits.size(), '0') + digits;
        else
          digits = digits.substr(0, n);
        tok.width = unsigned(n);
        tok.text = (sgn ? "s" : "") + digits;
        break;
      }
      case 5:
        tok.kind = qvx_token::KEYWORD;
        tok.text = kw;
        break;
      case 6:
        tok.kind = qvx_token::INSTR;
        tok.text = word;
        break;
      case 7: {
        tok.kind = qvx_token::NUMBER;
        errno = 0;
        // Base 0 lets strtoull read the "0x" hex form as well as decimal.
        tok.number = strtoull(word.c_str(), nullptr, 0);
        break;
      }
      default:
        tok.kind = qvx_token::SYMBOL;
        tok.text = word;
        break;
    }
    return tok;
  }
}
