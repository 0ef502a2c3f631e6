// Behavioural rewrites: R, L and C lines whose value depends on circuit quantities, par() in
// output lines, controlled sources with value/table/temper forms, coupled inductors with more
// than two inductors, and multi-input and frequency-response sources (code-model instances).

#include <cctype>
#include <cstdarg>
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

// Formats printf-style into a std::string. The first vsnprintf, given a null buffer, only measures
// the length n. The second writes into n+1 bytes, and the resize drops the terminating zero. The
// va_copy is needed because the first pass consumes AP.
std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
  va_list ap;
  va_start(ap, f);
  va_list ap2;
  va_copy(ap2, ap);
  int n = std::vsnprintf(nullptr, 0, f, ap);
  va_end(ap);
  std::string s((size_t)n + 1, '\0');
  std::vsnprintf(s.data(), s.size(), f, ap2);
  va_end(ap2);
  s.resize((size_t)n);
  return s;
}

// Braced text from the first '{' of S to its matching '}' (braces included); empty if none.
std::string braced_expr(const std::string& s) {
  size_t ob = s.find('{');
  if (ob == std::string::npos) return {};
  // Depth counting keeps nested braces in the result. In "x {a{b}c} y" the '}' after b only brings
  // D back to 1, so "{a{b}c}" is returned. A '{' that is never closed gives the empty string.
  int d = 0;
  for (size_t i = ob; i < s.size(); ++i) {
    if (s[i] == '{') ++d;
    else if (s[i] == '}' && --d == 0) return s.substr(ob, i - ob + 1);
  }
  return {};
}

// Number or braced value after KEY in REST: "num" formatted, braced kept, else warning.
std::string value_after(const std::string& rest, const std::string& line, const char* key, const char* label,
                        const char* numfmt, const char* bracefmt, bool* present) {
  // Besides a formatted value there are three outcomes. An absent key gives " " with *present
  // false. A key followed only by blanks gives "". Anything that is neither a number nor non-empty
  // braced text gives the warning and " ".
  size_t p = rest.find(key);
  *present = p != std::string::npos;
  if (!*present) return " ";
  const char* q = rest.c_str() + p + std::strlen(key);
  if (!*itok_skip_ws(q)) return "";
  const char* t = q;
  int err = 0;
  // Parsing from the copy T leaves Q just after the key, so a failed parse can still look for a
  // brace there. With numfmt "%15.8e", " m=2" yields " 2.00000000e+00".
  double v = inp_parse_number(&t, &err, 1);
  if (!err) return fmt(numfmt, v);
  q = itok_skip_ws(q);
  // An empty pair "{}" is refused here, so it ends in the warning instead of being copied.
  if (*q == '{' && q[1] != '}') {
    std::string b = braced_expr(q);
    if (!b.empty()) return fmt(bracefmt, b.c_str());
  }
  fe_err("Warning: Cannot copy %s in line\n   %s\n   ignored\n", label, line.c_str());
  return " ";
}

}  // namespace

// Gives "1" when the line has no " m=" at all; otherwise it returns whatever value_after produced,
// which is " " or "" when the value could not be taken. The leading blank in the key stops a word
// that merely ends in "m=" from matching.
std::string m_value_copy(const std::string& rest, const std::string& line) {
  bool present;
  std::string v = value_after(rest, line, " m=", "m", "%15.8e", "%s", &present);
  if (!present) return "1";
  return v;
}

// Both coefficients keep their key, so the result can be appended to a B line as it is. An absent
// one contributes " ", so a line with only tc1=1e-3 gives "tc1= 1.00000000e-03  ".
std::string tc_values_copy(const std::string& rest, const std::string& line) {
  bool p1, p2;
  std::string t1 = value_after(rest, line, "tc1=", "tc1", "tc1=%15.8e", "tc1=%s", &p1);
  std::string t2 = value_after(rest, line, "tc2=", "tc2", "tc2=%15.8e", "tc2=%s", &p2);
  return t1 + " " + t2;
}

namespace {

// Reports a value that is not braced, with the element letter upper-cased and the file and line,
// then ends the run through fe_terminate(1).
[[noreturn]] void malformed(const char* what, const card* c) {
  fe_err("ERROR: mal formed %s instance %c: %s\n", what, (char)std::toupper((unsigned char)c->line[0]),
         c->line.c_str());
  fe_err("    in line no. %d of file %s\n", (int)c->file_linenum, c->source_file ? c->source_file : "");
  fe_err("    {...} or '...' around equation's right hand side are missing!\n");
  fe_terminate(1);
}

struct words3 {
  std::string name, n1, n2, rest;
};
// Takes the instance name and two nodes; REST is the raw remainder of the line after the second
// node.
words3 split3(const std::string& s) {
  words3 w;
  const char* p = s.c_str();
  itok_get_token(&p, &w.name);
  itok_get_token(&p, &w.n1);
  itok_get_token(&p, &w.n2);
  w.rest = p;
  return w;
}

// Returns the replacement lines of an R, L or C card, or nothing when it stays.
std::vector<std::string> rewrite_rlc(const card* c) {
  const std::string& s = c->line;
  words3 w = split3(s);
  std::vector<std::string> out;
  const char* nm = w.name.c_str();
  if (s[0] == 'c') {
    // A capacitor is rewritten when it has a q= charge form or a value that depends on circuit
    // quantities; in both cases the value must be braced, or malformed() ends the run.
    bool q = s.find("q=") != std::string::npos;
    if (!q && !expr_is_dynamic(w.rest.c_str())) return out;
    if (w.rest.find('{') == std::string::npos) malformed("capacitor", c);
    std::string m = m_value_copy(w.rest, s), tc = tc_values_copy(w.rest, s);
    std::string expr = braced_expr(w.rest);
    // Charge form: the B line drives the charge expression as a current into a 1 H inductor, whose
    // voltage is then its time derivative, and the G line copies that voltage as a current between
    // n1 and n2 scaled by m.
    if (q) {
      out.push_back(fmt("g%s %s %s %s_int1 0 %s", nm, w.n1.c_str(), w.n2.c_str(), nm, m.c_str()));
      out.push_back(fmt("l%s %s_int1 0 1", nm, nm));
      out.push_back(fmt("b%s 0 %s_int1 i = (%s) %s reciproctc=1", nm, nm, expr.c_str(), tc.c_str()));
    } else {
      // Capacitance form: the E line copies v(n2)-v(n1), scaled by m, onto a 1 F capacitor, so the
      // current through E is the time derivative of that voltage. The B line multiplies that
      // current by the capacitance expression between n1 and n2.
      out.push_back(fmt("e%s %s_int1 0 %s %s %s", nm, nm, w.n2.c_str(), w.n1.c_str(), m.c_str()));
      out.push_back(fmt("c%s %s_int1 0 1", nm, nm));
      out.push_back(fmt("b%s %s %s i = i(e%s) * (%s) %s reciproctc=1", nm, w.n1.c_str(), w.n2.c_str(), nm,
                        expr.c_str(), tc.c_str()));
    }
  } else if (s[0] == 'l') {
    if (!expr_is_dynamic(w.rest.c_str())) return out;
    if (w.rest.find('{') == std::string::npos) malformed("inductor", c);
    std::string m = m_value_copy(w.rest, s), tc = tc_values_copy(w.rest, s);
    std::string expr = braced_expr(w.rest);
    // Inductor: the F line mirrors the B line's current, with gain -1, into a 1 H inductor, so
    // v(_int2) is that current's time derivative. The B line sets the voltage across n2 n1 to the
    // derivative times the inductance expression divided by m.
    out.push_back(fmt("f%s %s_int2 0 b%s -1", nm, nm, nm));
    out.push_back(fmt("l%s %s_int2 0 1", nm, nm));
    out.push_back(fmt("b%s %s %s v = v(%s_int2) * (%s) / %s %s reciproctc=0", nm, w.n2.c_str(), w.n1.c_str(), nm,
                      expr.c_str(), m.c_str(), tc.c_str()));
  } else if (s[0] == 'r') {
    if (!expr_is_dynamic(w.rest.c_str())) return out;
    if (w.rest.find('{') == std::string::npos) malformed("resistor", c);
    std::string tc = tc_values_copy(w.rest, s);
    bool present;
    // Unlike C and L, the resistor's m keeps its "m=" key and goes onto the B line itself; when it
    // is absent this is a blank, not 1.
    std::string mt = value_after(w.rest, s, " m=", "m", "m=%15.8e", "m=%s", &present);
    std::string expr = braced_expr(w.rest);
    out.push_back(fmt("b%s %s %s i = v(%s, %s)/(%s) %s %s reciproctc=1 reciprocm=0", nm, w.n1.c_str(), w.n2.c_str(),
                      w.n1.c_str(), w.n2.c_str(), expr.c_str(), tc.c_str(), mt.c_str()));
    bool noisy;
    // noisy=1 or noise=1 turns noise on and is checked before noisy=0. With none of these keys,
    // the enable_noisy_r option decides, unless noise=0 is given.
    if (w.rest.find("noisy=1") != std::string::npos || w.rest.find("noise=1") != std::string::npos) noisy = true;
    else if (w.rest.find("noisy=0") != std::string::npos) noisy = false;
    else noisy = fe_var_bool("enable_noisy_r") && w.rest.find("noise=0") == std::string::npos;
    // Noise lines: a 1 Ω resistor sits at node _3 with a 0 V source measuring its current, and a B
    // line injects that current between n1 and n2, divided by the square root of the resistance
    // expression.
    if (noisy) {
      out.push_back(fmt("b%s_1 %s %s i = i(v%s_3)/sqrt(%s)", nm, w.n1.c_str(), w.n2.c_str(), nm, expr.c_str()));
      out.push_back(fmt("r%s_2 %s_3 0 1.0 %s", nm, nm, tc.c_str()));
      out.push_back(fmt("v%s_3 %s_3 0 0", nm, nm));
    }
  }
  return out;
}

// Extracts "x y" pairs of a table after POS with get_token_sep; returns false on a missing y.
bool read_pairs(const char* p, std::string* xs, std::string* ys, int* npairs, bool braces_as_values) {
  // Each loop takes one x and then one y, and ends when no x is left. An unmatched '{' as x gives
  // an empty x and leaves P where it was, so the y step meets the same '{', gets nothing and
  // returns false.
  std::string x, y;
  *npairs = 0;
  while (true) {
    if (braces_as_values) {
      while (*p && (itok_blank(*p) || *p == ',' || *p == '(' || *p == ')')) ++p;
      if (*p == '{') {
        std::string b = braced_expr(p);
        x = b;
        p += b.size();
      } else if (!itok_get_token_sep(&p, &x)) break;
    } else if (!itok_get_token_sep(&p, &x)) break;
    bool got;
    if (braces_as_values) {
      while (*p && (itok_blank(*p) || *p == ',' || *p == '(' || *p == ')')) ++p;
      if (*p == '{') {
        std::string b = braced_expr(p);
        y = b;
        p += b.size();
        got = !b.empty();
      } else got = itok_get_token_sep(&p, &y);
    } else got = itok_get_token_sep(&p, &y);
    if (!got) return false;
    *xs += x + " ";
    *ys += y + " ";
    ++*npairs;
  }
  return true;
}

std::vector<std::string> rewrite_e_g(card* c) {
  std::string& s = c->line;
  bool is_g = s[0] == 'g';
  // The card's own text is edited here and by the value replacement below; these edits stay on the
  // card even when no replacement lines are returned.
  blank_source_keyword(s, is_g ? "vccs" : "vcvs", 7);
  const char* kw = is_g ? "cur" : "vol";
  std::vector<std::string> out;
  if (const char* v = find_whole_word(s.c_str(), "value")) {
    size_t at = (size_t)(v - s.c_str());
    // "value=" becomes "  cur=" or "  vol=", and a bare "value" becomes " cur=" or " vol=". The
    // line keeps its length, and the value form below then finds KW before '='.
    if (at + 5 < s.size() && s[at + 5] == '=') s.replace(at, 6, std::string("  ") + kw + "=");
    else s.replace(at, 5, std::string(" ") + kw + "=");
  }
  words3 w = split3(s);
  const char* nm = w.name.c_str();
  std::string sname = w.name;
  // In a G name, '%', '[' and ']' become '_' in SNAME, which names the derived node, code-model
  // instance and model; the G line itself keeps NM.
  if (is_g)
    for (char& ch : sname)
      if (ch == '%' || ch == '[' || ch == ']') ch = '_';
  if (find_whole_word(s.c_str(), "table")) {
    const char* r = itok_skip_ws(w.rest.c_str());
    // "table" must open the remainder after the two nodes; a table keyword found anywhere else
    // ends in the syntax error below.
    bool at_pos = ciprefix("table", r);
    std::string m = "1";
    std::string rest = w.rest;
    // For G only, an "m=" value is cut off the remainder and becomes the gain of the rewritten G
    // line; E always gets gain 1.
    if (is_g) {
      size_t mp = rest.find("m=");
      if (mp != std::string::npos) {
        const char* mv = rest.c_str() + mp + 2;
        m = std::string(mv, itok_skip_nonws(mv));
        rest.resize(mp);
      }
    }
    r = itok_skip_ws(rest.c_str());
    // OB is an index into REST, and EXPR was taken from that offset, so REST.substr(OB +
    // EXPR.size()) is exactly the text after the control expression's closing brace.
    size_t ob = at_pos ? rest.find('{') : std::string::npos;
    std::string expr = ob == std::string::npos ? std::string() : braced_expr(rest.c_str() + ob);
    if (!at_pos || expr.empty()) {
      if (is_g)
        fe_err("Error: bad syntax in line %d\n  %s\nfrom file\n  %s\n", (int)c->file_linenum, s.c_str(),
               c->source_file ? c->source_file : "");
      else
        fe_err("Error: bad syntax in line %s\n    line no. %d from file %s\n", s.c_str(), (int)c->file_linenum,
               c->source_file ? c->source_file : "");
      fe_terminate(1);
    }
    std::string ctrl = expr.substr(1, expr.size() - 2);
    std::string after = rest.substr(ob + expr.size());
    // undo what the brace step did to "= (x,y) ...": blank the first '=', '{' and '}'
    for (char ch : {'=', '{', '}'}) {
      size_t k = after.find(ch);
      if (k != std::string::npos) after[k] = ' ';
    }
    std::string xs, ys;
    int np = 0;
    // A missing y is fatal only under strict error handling; otherwise the pairs read before it
    // are used.
    if (!read_pairs(after.c_str(), &xs, &ys, &np, is_g)) {
      if (is_g) fe_err("Error: Missing token in %s\n", s.c_str());
      else
        fe_err("Error: Missing token in line %s\n    line no. %d from file %s\n", s.c_str(), (int)c->file_linenum,
               c->source_file ? c->source_file : "");
      if (fe_flags.strict_errorhandling) fe_terminate(1);
    }
    const char* sn = is_g ? sname.c_str() : nm;
    if (is_g) out.push_back(fmt("%s %s %s %s_int1 0 %s", nm, w.n1.c_str(), w.n2.c_str(), sn, m.c_str()));
    else out.push_back(fmt("%s %s %s %s_int1 0 1", nm, w.n1.c_str(), w.n2.c_str(), nm));
    // One pair makes the output constant: a plain V source at _int1 with that y, trailing blank
    // removed. With more pairs, the B line puts CTRL on _int2, and the pwl code model maps
    // v(_int2) to v(_int1) through the x and y arrays; the E or G line copies that to the output.
    if (np == 1) {
      std::string y = ys.substr(0, ys.size() - 1);
      out.push_back(fmt("v%s %s_int1 0 %s", nm, sn, y.c_str()));
    } else {
      out.push_back(fmt("b%s %s_int2 0 v = %s", nm, sn, ctrl.c_str()));
      out.push_back(fmt("a%s %%v(%s_int2) %%v(%s_int1) xfer_%s", sn, sn, sn, sn));
      out.push_back(fmt(".model xfer_%s pwl(x_array=[%s] y_array=[%s] input_domain=0.1 fraction=TRUE limit=TRUE)", sn,
                        xs.c_str(), ys.c_str()));
    }
    return out;
  }
  // Non-table form: the word just before the first '=' must start with KW, as it does after a
  // value= replacement; otherwise the line is left as it is.
  const char* eq = std::strchr(s.c_str(), '=');
  if (eq) {
    const char* p = eq;
    while (p > s.c_str() && itok_blank(p[-1])) --p;
    const char* b = p;
    while (b > s.c_str() && !itok_blank(b[-1])) --b;
    if (std::strncmp(b, kw, 3) == 0) {
      size_t ob = w.rest.find('{');
      if (ob == std::string::npos) {
        fe_err("ERROR: mal formed %c source instance: %s\n", is_g ? 'G' : 'E', s.c_str());
        fe_err("    in line no. %d of file %s\n", (int)c->file_linenum, c->source_file ? c->source_file : "");
        fe_terminate(1);
      }
      std::string rest = w.rest;
      std::string m = "1";
      if (is_g) {
        size_t mp = rest.find("m=");
        if (mp != std::string::npos) {
          const char* mv = rest.c_str() + mp + 2;
          m = std::string(mv, itok_skip_nonws(mv));
          rest.resize(mp);
        }
      }
      // E runs from the first '{' of the remainder to the end of the line, so text after the
      // closing brace goes into the B line too. "g1 1 0 cur={v(2)*2}" becomes "g1 1 0 g1_int1 0 1"
      // and "bg1 g1_int1 0 v = {v(2)*2}".
      std::string e = rest.substr(ob);
      while (!e.empty() && itok_blank(e.back())) e.pop_back();
      out.push_back(fmt("%s %s %s %s_int1 0 %s", nm, w.n1.c_str(), w.n2.c_str(), nm, is_g ? m.c_str() : "1"));
      out.push_back(fmt("b%s %s_int1 0 v = %s", nm, nm, e.c_str()));
    }
  }
  return out;
}

std::vector<std::string> rewrite_f_h(card* c) {
  std::string& s = c->line;
  blank_source_keyword(s, s[0] == 'f' ? "cccs" : "ccvs", 6);
  std::vector<std::string> out;
  // Only a line that refers to temper is rewritten. Tokens after the gain are dropped.
  if (!find_param_ref(s.c_str(), "temper", s.c_str())) return out;
  const char* p = s.c_str();
  std::string name, n1, n2, vctrl, gain;
  itok_get_token(&p, &name);
  itok_get_token(&p, &n1);
  itok_get_token(&p, &n2);
  itok_get_token(&p, &vctrl);
  itok_get_token(&p, &gain);
  const char* nm = name.c_str();
  // The F or H line keeps its name but is now controlled by the 0 V source vb<name> with gain -1.
  // The B line drives i(vctrl) times the gain expression through that source, so a gain that uses
  // temper is evaluated as a B expression.
  out.push_back(fmt("%s %s %s vb%s -1", nm, n1.c_str(), n2.c_str(), nm));
  out.push_back(fmt("b%s %s_int1 0 i = i(%s) * (%s)", nm, nm, vctrl.c_str(), gain.c_str()));
  out.push_back(fmt("vb%s %s_int1 0 dc 0", nm, nm));
  return out;
}

std::vector<std::string> rewrite_k(card* c) {
  std::vector<std::string> out;
  std::vector<std::string> w;
  const char* p = c->line.c_str();
  std::string t;
  while (itok_get_token(&p, &t)) w.push_back(t);
  // Fewer than five words means at most two inductors, and the line stays. For "k1 l1 l2 l3 0.9",
  // N is 3 and the loops emit k1_1_2 l1 l2 0.9, k1_1_3 l1 l3 0.9 and k1_2_3 l2 l3 0.9: one line
  // per pair, N(N-1)/2 in all.
  if (w.size() < 5) return out;
  size_t n = w.size() - 2;
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = i + 1; j <= n; ++j)
      out.push_back(fmt("%s_%d_%d %s %s %s", w[0].c_str(), (int)i, (int)j, w[i].c_str(), w[j].c_str(),
                        w.back().c_str()));
  return out;
}

// Number of par() calls turned into B lines in the current pass; it numbers the pa_NN names.
int g_par_count = 0;

// par() calls of output lines; returns the new B lines.
std::vector<std::string> rewrite_par(std::string& s) {
  std::vector<std::string> out;
  bool meas = ciprefix(".meas", s);
  bool other = ciprefix(".save", s) || ciprefix(".four", s) || ciprefix(".print", s) || ciprefix(".plot", s);
  if (!(meas || other) || s.find("par(") == std::string::npos) return out;
  size_t from = 0;
  while (true) {
    size_t p = s.find("par({", from);
    if (p == std::string::npos) break;
    // form1 means "par({" follows a blank, as in a .meas or .print argument. form2 means "={"
    // directly precedes it, as in name={par({...})}. Any other occurrence is skipped by moving
    // FROM past it.
    bool form1 = p > 0 && s[p - 1] == ' ';
    bool form2 = p >= 3 && s.compare(p - 3, 3, "={") == 0 ? false : (p >= 2 && s[p - 1] == '{' && s[p - 2] == '=');
    if (!form1 && !form2) {
      from = p + 4;
      continue;
    }
    size_t close = s.find("})", p);
    if (close == std::string::npos) break;
    std::string expr = s.substr(p + 5, close - p - 5);
    // The run ends at 100 calls, so pa_ numbers never exceed two digits.
    if (g_par_count >= 100) {
      fe_err("ERROR: More than 99 function calls to par()\n");
      fe_err("  Limited to 99 per input file\n");
      fe_terminate(1);
    }
    // B and E bound the text that is replaced: "par({...})" for form1, or "{par({...})}" for
    // form2, whose last character must be the outer '}'.
    size_t b = form1 ? p : p - 1;
    size_t e = form1 ? close + 2 : close + 3;  // form2 includes the closing '}'
    if (form2 && (e > s.size() || s[e - 1] != '}')) {
      from = p + 4;
      continue;
    }
    std::string name;
    size_t wb = b;
    // In .meas lines and form1, the B line is named pa_NN. The first call in ".meas tran x max
    // par({v(1)*2})" gives "bpa_00 pa_00 0 v = v(1)*2".
    if (meas || form1) {
      name = fmt("pa_%02d", g_par_count);
      out.push_back(fmt("b%s %s 0 v = %s", name.c_str(), name.c_str(), expr.c_str()));
    } else {
      // name={par({expr})}: the word before '=' names the B line
      size_t eqp = b - 1;
      wb = eqp;
      while (wb > 0 && !itok_blank(s[wb - 1])) --wb;
      name = s.substr(wb, eqp - wb);
      out.push_back(fmt("b%s %s 0 v = %s", name.c_str(), name.c_str(), expr.c_str()));
    }
    ++g_par_count;
    // A .meas line reads the new node as v(pa_NN); other lines use the name alone. The replacement
    // is padded with blanks to the replaced length, so "par({v(1)*2})" (13 characters) becomes
    // "v(pa_00)" plus 5 blanks, and FROM continues after it.
    std::string repl = meas ? fmt("v(%s)", name.c_str()) : name;
    size_t rb = (meas || form1) ? b : wb;
    size_t len = e - rb;
    if (repl.size() < len) repl += std::string(len - repl.size(), ' ');
    s.replace(rb, len, repl);
    from = rb + repl.size();
  }
  // The blank runs left by padding are squeezed only when something was replaced.
  if (!out.empty()) inp_squeeze_blanks(s);
  return out;
}

}  // namespace

void inp_behavioural_rewrite(card* deck) {
  g_par_count = 0;  // par() calls are numbered per pass
  int control = 0;
  for (card* c = deck; c; c = c->next) {
    std::string& s = c->line;
    if (ciprefix(".control", s)) ++control;
    else if (ciprefix(".endc", s)) --control;
    // Nothing is rewritten inside .control ... .endc blocks, nor on an empty line or a '*'
    // comment.
    if (control > 0 || s.empty() || s[0] == '*') continue;
    std::vector<std::string> repl;
    bool comment_old = true;
    switch (s[0]) {
      case '.': {
        size_t pr = s.find(".probe");
        // ".probe" becomes ".save " of the same length before par() handling, so par() calls in a
        // .probe line are treated like those in .save.
        if (pr != std::string::npos) s.replace(pr, 6, ".save ");
        repl = rewrite_par(s);
        // Dot lines are edited in place, so the original line stays live and the new B lines are
        // added after it.
        comment_old = false;
        break;
      }
      case 'c': case 'l': case 'r': repl = rewrite_rlc(c); break;
      case 'e': case 'g': repl = rewrite_e_g(c); break;
      case 'f': case 'h': repl = rewrite_f_h(c); break;
      case 'k': repl = rewrite_k(c); break;
      default: break;
    }
    if (repl.empty()) continue;
    // The replaced card becomes a comment, and the new cards follow it, numbered 1, 2, ... and
    // carrying the original file line and source. C then jumps to the last new card, so the new
    // cards are not rewritten again.
    if (comment_old) c->make_comment();
    card* at = c;
    unsigned k = 1;
    for (std::string& t : repl) at = card_insert_after(at, std::move(t), k++, c->file_linenum, c->source_file);
    c = at;
  }
}

// ---- multi-input and frequency-response sources ----------------------------------------------

int inp_multi_input_vcvs(card* c, unsigned* next_linenum) {
  // Works on a copy of the line, so make_comment() at the end does not touch the text BASE points
  // into.
  const std::string s = c->line;
  // nand( is tried before and(, and nor( before or(, because each longer keyword contains the
  // shorter one. The keyword found must follow a blank, or the line is left alone and 0 is
  // returned.
  const char* kws[] = {"nand(", "and(", "nor(", "or("};
  size_t kp = std::string::npos;
  const char* kw = nullptr;
  for (const char* k : kws) {
    kp = s.find(k);
    if (kp != std::string::npos) {
      kw = k;
      break;
    }
  }
  if (!kw || kp == 0 || !itok_blank(s[kp - 1])) return 0;
  auto malformed_line = [&]() {
    fe_err("ERROR: malformed line: %s\n", s.c_str());
    fe_err("    line no. %d of file %s\n", (int)c->file_linenum, c->source_file ? c->source_file : "");
    fe_terminate(1);
  };
  const char* base = s.c_str();
  const char* name_end = itok_skip_nonws(base);
  // The output nodes are all the text between the instance name and the keyword, trimmed, so "out
  // 0" stays as two words.
  std::string outn(itok_skip_ws(name_end), base + kp);
  while (!outn.empty() && itok_blank(outn.back())) outn.pop_back();
  if (outn.empty()) malformed_line();
  size_t rp = s.find(')', kp);
  if (rp == std::string::npos) malformed_line();
  const char* ctrl = itok_skip_ws(base + rp + 1);
  const char* comma = std::strchr(ctrl, ',');
  if (!comma) malformed_line();
  // x1: word before the comma (or braced text)
  const char* xe = comma;
  while (xe > ctrl && itok_blank(xe[-1])) --xe;
  const char* xb = xe;
  if (xb > ctrl && xb[-1] == '}') {
    while (xb > ctrl && *xb != '{') --xb;
    if (*xb != '{') malformed_line();
  } else {
    while (xb > ctrl && !itok_blank(xb[-1])) --xb;
  }
  std::string x1(xb, xe);
  const char* ce = xb;
  while (ce > ctrl && itok_blank(ce[-1])) --ce;
  std::string ctrl_nodes(ctrl, ce);
  if (ctrl_nodes.empty()) malformed_line();
  const char* y = itok_skip_ws(comma + 1);
  const char* ye = y;
  if (*y == '{') {
    std::string b = braced_expr(y);
    if (b.empty()) malformed_line();
    ye = y + b.size();
  } else {
    ye = itok_skip_nonws(y);
  }
  std::string y1(y, ye);
  std::string pair2 = itok_skip_ws(ye);
  while (!pair2.empty() && itok_blank(pair2.back())) pair2.pop_back();
  size_t c2 = pair2.find(',');
  if (x1.empty() || y1.empty() || c2 == std::string::npos || pair2.find(',', c2 + 1) != std::string::npos) {
    fe_err("ERROR: only expecting 2 pair values for multi-input vcvs!\n");
    malformed_line();
  }
  std::string x2 = pair2.substr(0, c2), y2 = pair2.substr(c2 + 1);
  auto trim = [](std::string& t) {
    while (!t.empty() && itok_blank(t.back())) t.pop_back();
    size_t b = 0;
    while (b < t.size() && itok_blank(t[b])) ++b;
    t.erase(0, b);
  };
  trim(x2);
  trim(y2);
  if (x2.empty() || y2.empty()) malformed_line();
  std::string name(base, name_end);
  // The instance takes the E name with its first letter replaced by 'a' ("e1" becomes "a1") and
  // uses the unchanged name as its model. The model's gate type is the keyword without '(', for
  // example "and".
  std::string inst = fmt("%s %%vd[ %s ] %%vd( %s ) %s", name.c_str(), ctrl_nodes.c_str(), outn.c_str(), name.c_str());
  inst[0] = 'a';
  std::string model(kw, std::strlen(kw) - 1);
  std::string mcard = fmt(".model %s multi_input_pwl ( x = [%s %s] y = [%s %s] model = \"%s\" )", name.c_str(),
                          x1.c_str(), x2.c_str(), y1.c_str(), y2.c_str(), model.c_str());
  c->make_comment();
  // Both new cards follow the commented original and are numbered from *NEXT_LINENUM, which is
  // advanced for each.
  card* a = card_insert_after(c, std::move(inst), (*next_linenum)++, c->file_linenum, c->source_file);
  card_insert_after(a, std::move(mcard), (*next_linenum)++, c->file_linenum, c->source_file);
  return 1;
}

void inp_freq_response(card* c, unsigned* next_linenum) {
  const std::string s = c->line;
  const char* base = s.c_str();
  const char* p = itok_skip_nonws(base);
  std::string name(base, p);
  std::string n1, n2;
  const char* q = p;
  itok_get_token_nopar(&q, &n1);
  const char* after1 = q;
  bool two = false;
  // Accepts one output node followed by the word freq, or two; anything else leaves the line
  // untouched.
  if (std::strncmp(after1, "freq", 4) != 0 || !itok_blank(after1[4])) {
    itok_get_token_nopar(&q, &n2);
    if (std::strncmp(q, "freq", 4) != 0 || !itok_blank(q[4])) return;
    two = true;
  }
  const char* f = two ? q : after1;
  const char* r = itok_skip_ws(f + 4);
  if (*r != '{') return;
  // The control text ends at the first '}' after its '{'.
  const char* rb = std::strchr(r, '}');
  if (!rb) return;
  std::string ctl(itok_skip_ws(r + 1), rb);
  while (!ctl.empty() && itok_blank(ctl.back())) ctl.pop_back();
  enum { EXPR, VOLT, DIFF, NODE } kind = EXPR;
  // v(x) is a node voltage and v(x,y) a difference. A word of lower-case letters, digits and '_'
  // that does not start with a digit is taken as a node. Anything else is an expression that gets
  // its own B line. "v(in)" is VOLT with node "in".
  if (ctl.size() > 3 && ctl.compare(0, 2, "v(") == 0 && ctl.back() == ')') kind = ctl.find(',') != std::string::npos ? DIFF : VOLT;
  else if (!ctl.empty() && !std::isdigit((unsigned char)ctl[0])) {
    bool node = true;
    for (char ch : ctl)
      if (!(std::islower((unsigned char)ch) || std::isdigit((unsigned char)ch) || ch == '_')) node = false;
    if (node) kind = NODE;
  }
  const char* t = itok_skip_ws(rb + 1);
  if (*t == '=') t = itok_skip_ws(t + 1);
  bool mag = false, rad = false, ri = false;
  // Option words of up to four characters, each possibly braced, are read until one is not an
  // option, and later ones override earlier ones. A three-letter option whose closing brace is
  // followed directly by text makes the line unrecognised.
  while (*t) {
    const char* w = t;
    if (*w == '{') ++w;
    const char* we = w;
    while (*we && !itok_blank(*we) && *we != '}' && we - w < 4) ++we;
    std::string word(w, we);
    bool is_opt = word == "mag" || word == "db" || word == "rad" || word == "deg" || word == "r_i";
    if (!is_opt) break;
    if (*we == '}') ++we;
    if (word.size() == 3 && *we && !itok_blank(*we)) return;
    if (word == "mag") mag = true;
    else if (word == "db") mag = false;
    else if (word == "rad") rad = true;
    else if (word == "deg") rad = false;
    else ri = true;
    t = itok_skip_ws(we);
  }
  std::string table(t);
  // The table is the rest of the line minus its last character; if only that one character is
  // left, the line stays.
  if (table.size() <= 1) return;
  table.pop_back();
  std::string nm = name.substr(1);
  char k = s[0] == 'e' ? 'v' : 'i';
  std::string outp = two ? fmt("%%%cd(%s %s)", k, n1.c_str(), n2.c_str()) : fmt("%%%c(%s)", k, n1.c_str());
  const char* sep = two ? "  " : " ";
  std::vector<std::string> lines;
  if (kind == EXPR) {
    lines.push_back(fmt("b_gen_%s gen_node_%s 0 v=%s", nm.c_str(), nm.c_str(), ctl.c_str()));
    lines.push_back(fmt("a_gen_%s gen_node_%s%s%s gen_model_%s", nm.c_str(), nm.c_str(), sep, outp.c_str(), nm.c_str()));
  } else if (kind == DIFF) {
    std::string inner = ctl.substr(2, ctl.size() - 3);
    lines.push_back(fmt("a_gen_%s %%vd(%s) %s gen_model_%s", nm.c_str(), inner.c_str(), outp.c_str(), nm.c_str()));
  } else {
    std::string node = kind == VOLT ? ctl.substr(2, ctl.size() - 3) : ctl;
    lines.push_back(fmt("a_gen_%s %s%s%s gen_model_%s", nm.c_str(), node.c_str(), sep, outp.c_str(), nm.c_str()));
  }
  // At most one option reaches the model, with r_i taking precedence over rad and rad over mag; db
  // and deg add nothing.
  std::string opts = ri ? "r_i=true" : rad ? "rad=true" : mag ? "db=false" : "";
  lines.push_back(fmt(".model gen_model_%s xfer %s table = [%s]", nm.c_str(), opts.c_str(), table.c_str()));
  c->make_comment();
  card* at = c;
  for (std::string& l : lines) at = card_insert_after(at, std::move(l), (*next_linenum)++, c->file_linenum, c->source_file);
}
