// Expressions evaluated during the simulation (B sources, temper in device values): written
// token by token so that the parameter evaluator substitutes only the parameter names.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend_services.h"
#include "inp_number.h"
#include "input_tokens.h"
#include "line_cleanup.h"
#include "preprocess.h"
#include "word_helpers.h"

namespace {
// Set after an operator, '(' or ',' and cleared after an operand, so a '-' seen while it is set
// may start a signed number literal. It is not reset at the start of each call.
bool unary_minus_ok = false;

// Numbers are written back in a fixed exponent form: 2 gives "2.0000000000e+00", padded with
// blanks to 18 characters.
std::string fmt_num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%18.10e", v);
  return buf;
}

bool ieq(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower((unsigned char)a[i]) != b[i]) return false;
  return true;
}
}  // namespace

// Only the text before the first "tc1=", "tc2=" or "m=" is tokenized. Braces there become blanks,
// and tokens are rejoined with single blanks.
std::string expr_for_numparam(std::string& text) {
  size_t stop = text.size();
  for (size_t i = 0; i < text.size(); ++i) {
    if (ciprefix("tc1=", text.c_str() + i) || ciprefix("tc2=", text.c_str() + i) || ciprefix("m=", text.c_str() + i)) {
      stop = i;
      break;
    }
  }
  for (size_t i = 0; i < stop; ++i)
    if (text[i] == '{' || text[i] == '}') text[i] = ' ';
  std::vector<std::string> toks;
  const char* s = text.c_str();
  while (true) {
    s = itok_skip_ws(s);
    if (!*s) break;
    char c = *s;
    if (c == '(' || c == ',') {
      toks.emplace_back(1, c);
      ++s;
      unary_minus_ok = true;
    } else if (std::strchr("+/:?^)", c)) {
      toks.emplace_back(1, c);
      ++s;
      unary_minus_ok = true;
    } else if (c == '*') {
      if (s[1] == '*') {
        toks.emplace_back("**");
        s += 2;
      } else {
        toks.emplace_back("*");
        ++s;
      }
      unary_minus_ok = true;
    } else if (c == '-') {
      // In operand position, the minus and the digits are read as one literal. If that parse
      // fails, a lone "-" token is kept.
      if (unary_minus_ok) {
        const char* q = s;
        int err = 0;
        double v = inp_parse_number(&q, &err, 0);
        if (!err) {
          toks.push_back(fmt_num(v));
          while (std::isalpha((unsigned char)*q)) ++q;
          s = q;
          // A literal is an operand, yet the flag is not cleared here.
          continue;  // flag stays set
        }
        toks.emplace_back("-");
        ++s;
      } else {
        toks.emplace_back("-");
        ++s;
        unary_minus_ok = true;
      }
    } else if (std::strchr("!<=>", c)) {
      if (s[1] && std::strchr("<=>", s[1])) {
        toks.emplace_back(s, 2);
        s += 2;
      } else {
        toks.emplace_back(1, c);
        ++s;
      }
      unary_minus_ok = false;
    } else if (c == '&' || c == '|') {
      if (s[1] == '&' || s[1] == '|') {
        toks.emplace_back(s, 2);
        s += 2;
      } else {
        toks.emplace_back(1, c);
        ++s;
      }
      unary_minus_ok = false;
    } else if (std::isdigit((unsigned char)c) || c == '.') {
      const char* q = s;
      int err = 0;
      double v = inp_parse_number(&q, &err, 0);
      if (err) {
        toks.emplace_back(1, c);
        ++s;
      } else {
        toks.push_back(fmt_num(v));
        while (std::isalpha((unsigned char)*q)) ++q;
        s = q;
      }
      unary_minus_ok = false;
    } else if ((c == 'v' || c == 'i') && s[1] == '(') {
      const char* rp = std::strchr(s, ')');
      const char* e = rp ? rp + 1 : s + std::strlen(s);
      toks.emplace_back(s, e);
      s = e;
      unary_minus_ok = false;
    } else if (std::isalpha((unsigned char)c) || c == '_') {
      const char* q = s;
      while (*q && (std::isalnum((unsigned char)*q) || std::strchr("!#$%[]_", *q))) ++q;
      std::string id(s, q);
      unary_minus_ok = false;
      // Function calls and the built-in names are passed through for the runtime evaluator.
      if (*q == '(' || ieq(id, "hertz") || ieq(id, "temper") || ieq(id, "time") || ieq(id, "pi") || ieq(id, "e") ||
          ieq(id, "pwl")) {
        toks.push_back(id);
        s = q;
        continue;
      }
      if (*q == '=') {
        if (ieq(id, "dtemp") || ieq(id, "temp")) {
          toks.push_back(id);
          s = q;
          continue;
        }
        // A trailing instance parameter ends the scan: the rest of the line is appended verbatim
        // as the last token.
        if (ieq(id, "tc1") || ieq(id, "tc2") || ieq(id, "reciproctc") || ieq(id, "m") || ieq(id, "reciprocm")) {
          toks.push_back(id + q);
          break;
        }
      }
      // Any other identifier is wrapped as "({name})" so that only it is replaced by its parameter
      // value; "a*2" becomes "({a}) * 2.0000000000e+00" with the padding blanks.
      toks.push_back("({" + id + "})");
      s = q;
    } else {
      fe_out("Preparing expression for numparam\nWhat is this?\n%s\n", s);
      toks.emplace_back(1, c);
      ++s;
      unary_minus_ok = false;
    }
  }
  std::string out;
  for (size_t i = 0; i < toks.size(); ++i) {
    if (i) out += ' ';
    out += toks[i];
  }
  return out;
}

// Lines inside .control blocks are skipped, and so are B lines already in the "=pwl(" form. The
// original card becomes a comment, and the rewritten line is inserted after it.
void inp_bsource_prepare(card* deck) {
  int control = 0;
  for (card* c = deck; c; c = c->next) {
    if (ciprefix(".control", c->line)) ++control;
    else if (ciprefix(".endc", c->line)) --control;
    if (control > 0 || c->line.empty() || c->line[0] != 'b') continue;
    inp_squeeze_blanks(c->line);
    if (c->line.find("=pwl(") != std::string::npos) continue;
    size_t eq = c->line.find('=');
    // A B line with no '=' stops the program.
    if (eq == std::string::npos) {
      fe_err("ERROR: mal formed B source instance: %s\n", c->line.c_str());
      fe_err("    in line no. %d of file %s\n", (int)c->file_linenum, c->source_file ? c->source_file : "");
      fe_terminate(1);
    }
    std::string e = c->line.substr(eq + 1);
    std::string text = c->line.substr(0, eq + 1) + " " + expr_for_numparam(e);
    c->make_comment();
    // c moves to the inserted card, so the loop goes on after it and never rewrites it a second
    // time.
    c = card_insert_after(c, std::move(text), c->linenum, c->file_linenum, c->source_file);
  }
}

// Returns 1 if at least one card was rewritten, else 0. Comments, source and B lines, and dot
// cards other than .model are left alone.
int inp_temper_device_exprs(card* deck) {
  int found = 0, control = 0;
  for (card* c = deck; c; c = c->next) {
    std::string& s = c->line;
    if (ciprefix(".control", s)) ++control;
    else if (ciprefix(".endc", s)) --control;
    if (control > 0 || s.empty() || std::strchr("*vbiegfhVBIEGFH", s[0])) continue;
    if (s[0] == '.' && !prefix(".model", s)) continue;
    if (s.find("temper") == std::string::npos) continue;
    inp_squeeze_blanks(s);
    std::string out;
    size_t pos = 0;
    bool any = false;
    while (true) {
      const char* ref = find_param_ref(s.c_str() + pos, "temper", s.c_str());
      if (!ref) break;
      size_t at = (size_t)(ref - s.c_str());
      size_t ob = s.rfind('{', at);
      // A "temper" with no '{' between the scan position and it is copied as is; 6 is the length
      // of "temper".
      if (ob == std::string::npos || ob < pos) {
        // no brace around it: keep the text and go on after it
        out += s.substr(pos, at + 6 - pos);
        pos = at + 6;
        continue;
      }
      const char* cur = s.c_str() + ob;
      std::string braced;
      if (!itok_get_token_until(&cur, '}', true, true, &braced)) break;
      // The braced text, from '{' to '}', is rewritten by expr_for_numparam, which turns the
      // braces into blanks.
      std::string prepared = expr_for_numparam(braced);
      out += s.substr(pos, ob - pos);
      out += prepared;
      out += ' ';
      // Scanning resumes after the blanks that follow the closing brace.
      pos = (size_t)(itok_skip_ws(cur) - s.c_str());
      any = true;
    }
    if (!any) continue;
    out += s.substr(pos);
    inp_squeeze_blanks(out);
    s = out;
    found = 1;
  }
  return found;
}
