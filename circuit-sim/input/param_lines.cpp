// .param lines: one assignment per card, .macro/.eom spellings, parenthesised node lists,
// function-style parameters, and braces around every value that is not a plain number.

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "input_tokens.h"
#include "line_cleanup.h"
#include "preprocess.h"
#include "word_helpers.h"

// Splits each non-comment .para card with more than one assignment into one ".param name=value"
// card per assignment, inserted after the original, which becomes a comment. New cards take
// consecutive numbers from NEXT_LINENUM and keep the file line and source; the next unused number
// is returned. Example: ".param a=1 b={x y} c=f(1,2)" yields ".param a=1", ".param b={x y}" and
// ".param c=f(1,2)".
unsigned inp_param_line_split(card* deck, unsigned next_linenum) {
  for (card* c = deck; c; c = c->next) {
    if (c->is_comment() || !ciprefix(".para", c->line)) continue;
    const char* s = c->line.c_str();
    int count = 0;
    for (const char* e = locate_equals(s); e; e = locate_equals(e + 1)) ++count;
    if (count <= 1) continue;
    std::vector<std::string> parts;
    const char* from = s;
    while (const char* eq = locate_equals(from)) {
      const char* ne = eq;
      while (ne > from && itok_blank(ne[-1])) --ne;
      const char* nb = ne;
      while (nb > s && !itok_blank(nb[-1]) && nb[-1] != ',') --nb;
      const char* v = itok_skip_ws(eq + 1);
      int braces = 0, parens = 0;
      const char* p = v;
      for (; *p; ++p) {
        char ch = *p;
        // A quoted string is skipped whole; an unclosed quote runs the value to the end of the
        // line.
        if (ch == '"') {
          const char* q = std::strchr(p + 1, '"');
          if (!q) {
            p += std::strlen(p);
            break;
          }
          p = q;
          continue;
        }
        // A blank ends the value only outside braces and parentheses, a comma only outside
        // parentheses.
        if (itok_blank(ch) && braces == 0 && parens == 0) break;
        if (ch == ',' && parens == 0) break;
        if (ch == '{') ++braces;
        else if (ch == '}') braces = braces > 0 ? braces - 1 : 0;
        else if (ch == '(') ++parens;
        else if (ch == ')') parens = parens > 0 ? parens - 1 : 0;
      }
      parts.push_back(".param " + std::string(nb, p));
      from = p;
      if (!*from) break;
    }
    c->make_comment();
    card* at = c;
    for (std::string& t : parts) at = card_insert_after(at, std::move(t), next_linenum++, c->file_linenum, c->source_file);
    // Continue after the inserted cards so they are not split again.
    c = at;
  }
  return next_linenum;
}

// Rewrites .macro and .eom as .subckt and .ends, keeping the text from the first blank; removes
// one pair of parentheses around the nodes of .subckt and lowercase x lines when the '(' sits
// where skip_word leaves the scan after the name words; and turns a .para card whose name holds
// '(' into a .func card.
void inp_macro_paren_param_fix(card* deck) {
  for (card* c = deck; c; c = c->next) {
    std::string& s = c->line;
    if (s.empty() || s[0] == '*') continue;
    if (ciprefix(".macro", s)) {
      size_t ws = s.find_first_of(" \t");
      s = ".subckt" + (ws == std::string::npos ? std::string() : s.substr(ws));
    } else if (ciprefix(".eom", s)) {
      size_t ws = s.find_first_of(" \t");
      s = ".ends" + (ws == std::string::npos ? std::string() : s.substr(ws));
    }
    bool sub = ciprefix(".subckt", s);
    if (sub || s[0] == 'x') {
      const char* p = skip_word(s.c_str());
      if (sub) p = skip_word(p);
      size_t at = (size_t)(p - s.c_str());
      // Only the first ')' after the '(' is blanked, then blanks are squeezed.
      if (at < s.size() && s[at] == '(') {
        size_t close = s.find(')', at);
        if (close != std::string::npos) {
          s[at] = ' ';
          s[close] = ' ';
          inp_squeeze_blanks(s);
        }
      }
    }
    if (ciprefix(".para", s)) {
      const char* p = itok_skip_ws(itok_skip_nonws(s.c_str()));
      const char* e = p;
      while (*e && !itok_blank(*e) && *e != '=') ++e;
      // Example: ".param f(x)=x*2" has '(' before its '=', so the '=' becomes a blank and the
      // keyword is replaced, giving ".func  f(x) x*2" before squeezing. A longer keyword adds one
      // blank per extra character.
      if (std::memchr(p, '(', (size_t)(e - p))) {
        size_t eq = s.find('=');
        if (eq != std::string::npos) s[eq] = ' ';
        // ".param" (or longer keyword) -> ".func "
        size_t kw = (size_t)(itok_skip_nonws(s.c_str()) - s.c_str());
        if (kw >= 6) {
          std::string rest = s.substr(kw);
          s = ".func " + std::string(kw - 6, ' ') + rest;
          inp_squeeze_blanks(s);
        }
      }
    }
  }
}

namespace {

// True for values left unbraced: quoted, starting with '.', '{' or a digit, a sign before a digit
// or before '.' and a digit, or a true/false prefix.
bool starts_number(const char* v) {
  if (*v == '"' || *v == '.' || *v == '{' || std::isdigit((unsigned char)*v)) return true;
  if ((*v == '+' || *v == '-') && (std::isdigit((unsigned char)v[1]) || (v[1] == '.' && std::isdigit((unsigned char)v[2]))))
    return true;
  if (ciprefix("true", v) || ciprefix("false", v)) return true;
  return false;
}

// The same test for words inside [] and <> lists, except that only '-' counts as a sign and not
// before '.'.
bool word_plain(const std::string& w) {
  const char* v = w.c_str();
  if (*v == '"' || *v == '.' || *v == '{' || std::isdigit((unsigned char)*v)) return true;
  if (*v == '-' && std::isdigit((unsigned char)v[1])) return true;
  if (ciprefix("true", v) || ciprefix("false", v)) return true;
  return false;
}

}  // namespace

// Braces each value after '=' that is not already plain, so expressions reach the parameter stage.
// Control sections, comments, .para cards with braces, .option, set and b lines, .model cards
// containing a listed word and ic.file lines are left alone; .cmodel is renamed .model and not
// braced. Example: "r1 a b r=w*2 m=1" becomes "r1 a b r={w*2} m=1".
void inp_brace_param_values(card* deck) {
  int control = 0;
  for (card* c = deck; c; c = c->next) {
    std::string& s = c->line;
    if (ciprefix(".control", s)) ++control;
    else if (ciprefix(".endc", s)) --control;
    if (control > 0 || s.empty() || s[0] == '*') continue;
    if (ciprefix(".para", s) && s.find('{') != std::string::npos) continue;
    if (ciprefix(".option", s) || ciprefix("set", s) || s[0] == 'b') continue;
    if (ciprefix(".cmodel", s)) {
      // substr(7) keeps everything after the seven characters of ".cmodel".
      s = ".model " + s.substr(7);
      continue;
    }
    if (ciprefix(".model", s)) {
      bool skip = false;
      for (const char* k : {"numos", "numd", "nbjt", "nbjt2", "numd2"})
        if (s.find(k) != std::string::npos) skip = true;
      if (skip) continue;
    }
    if (s.find("ic.file") != std::string::npos) continue;
    bool meas = ciprefix(".meas", s);
    bool first_assign = true;
    size_t from = 0;
    while (true) {
      // The line is rebuilt after each change, so its buffer is fetched again and the '=' found
      // from the kept offset.
      const char* base = s.c_str();
      const char* eq = locate_equals(base + from);
      if (!eq) break;
      size_t eq_at = (size_t)(eq - base);
      const char* v = itok_skip_ws(eq + 1);
      bool was_first = first_assign;
      first_assign = false;
      if (!*v) break;
      if (starts_number(v)) {
        from = eq_at + 1;
        continue;
      }
      // In .meas cards a first value of v(...) or i(...) is passed over up to its ')'.
      if (meas && was_first && (std::strncmp(v, "v(", 2) == 0 || std::strncmp(v, "i(", 2) == 0)) {
        const char* rp = std::strchr(v, ')');
        from = rp ? (size_t)(rp - base) : eq_at + 1;
        continue;
      }
      // Tokens of a [ ] or < > list are braced one by one unless plain; inside [ ], "<name"
      // becomes "<{name}" and "name>" becomes "{name}>" unless numeric. Example: "x=[a 1 b]"
      // becomes "x=[{a} 1 {b}] " plus the rest. A list without its closing bracket is left as is.
      if (*v == '[' || *v == '<') {
        char close = *v == '[' ? ']' : '>';
        const char* e = std::strchr(v + 1, close);
        if (!e) {
          from = eq_at + 1;
          continue;
        }
        std::string inner(v + 1, e);
        std::string joined;
        const char* ip = inner.c_str();
        std::string w;
        while (itok_get_token(&ip, &w)) {
          std::string out;
          if (word_plain(w) || w == "<" || w == ">") out = w;
          else if (*v == '[' && w[0] == '<' && !(std::isdigit((unsigned char)w[1]) || (w[1] == '-' && std::isdigit((unsigned char)w[2]))))
            out = "<{" + w.substr(1) + "}";
          else if (*v == '[' && w.find('>') != std::string::npos &&
                   !(std::isdigit((unsigned char)w[0]) || (w[0] == '-' && std::isdigit((unsigned char)w[1])))) {
            std::string t = w;
            t[t.find('>')] = '}';
            out = "{" + t + ">";
          } else out = "{" + w + "}";
          if (!joined.empty()) joined += ' ';
          joined += out;
        }
        std::string head = s.substr(0, eq_at);
        std::string tail(e + 1);
        s = head + "=" + (*v == '[' ? "[" : "<") + joined + (*v == '[' ? "] " : "> ") + tail;
        from = eq_at + 1;
        continue;
      }
      // Otherwise the value runs to the first blank outside parentheses; any rest follows after
      // one blank.
      int parens = 0;
      const char* p = v;
      for (; *p; ++p) {
        if (*p == '(') ++parens;
        else if (*p == ')') --parens;
        else if (itok_blank(*p) && parens <= 0) break;
      }
      std::string val(v, p);
      std::string head = s.substr(0, eq_at);
      if (*p) s = head + "={" + val + "} " + std::string(itok_skip_ws(p));
      else s = head + "={" + val + "}";
      // Resume the search after this '='.
      from = eq_at + 1;
    }
  }
}
