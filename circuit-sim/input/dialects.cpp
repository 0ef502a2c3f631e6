// The ps and lt dialects: preludes of parameters and functions, AKO models, table functions,
// model levels, temperature coefficients, logic operators, area factors, switch models,
// digital U devices (through the translator hooks), noiseless flags and ideal diodes.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compat.h"
#include "dialect_hooks.h"
#include "udevice.h"
#include "frontend_services.h"
#include "inp_number.h"
#include "input_tokens.h"
#include "line_cleanup.h"
#include "preprocess.h"
#include "word_helpers.h"

// The U-device translator of the card parser is installed from the start.
u_translator_hooks u_translator = udev_hooks();

namespace {

// Every prelude card gets this interned name as its source file, so generated cards can be told
// apart from cards read from the user's files.
const char* internal_name() { return inp_intern_file_name("internal"); }

// Puts LINES in front of FIRST, numbered 1..n; returns the new first card.
card* prepend(card* first, const std::vector<const char*>& lines) {
  // Builds a new chain from the given lines in order, with head holding the first new card and
  // tail the last, so that FIRST can be hung after the tail.
  card* head = nullptr;
  card* tail = nullptr;
  unsigned n = 1;
  for (const char* l : lines) {
    card* c = card_new(l, n++, 0, internal_name());
    if (tail) tail->next = c;
    else head = c;
    tail = c;
  }
  // An empty LINES vector leaves tail null; both callers pass non-empty lists.
  tail->next = first;
  return head;
}

// Works on its own copy, so the caller's string is unchanged; model names are compared through
// this, so lookups ignore case.
std::string lower(std::string s) {
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// Model name and type words of a .model card.
bool model_words(const std::string& s, std::string* name, std::string* type, const char** after_type) {
  // The first word is the keyword (".model"); the name is the next run of non-blanks.
  const char* p = skip_word(s.c_str());
  const char* ne = itok_skip_nonws(p);
  name->assign(p, ne);
  // The type ends at a blank or at '(', so "nmos(vto=1)" gives type "nmos" and leaves after_type
  // pointing at the '('.
  const char* t = itok_skip_ws(ne);
  const char* te = t;
  while (*te && !itok_blank(*te) && *te != '(') ++te;
  type->assign(t, te);
  // after_type points into s's buffer, so it is only valid until s is next modified.
  if (after_type) *after_type = te;
  return !name->empty();
}

// The full .subckt line text serves as the scope key, so two switch or diode models match only
// when they sit under the very same .subckt line text; null maps to "top".
std::string scope_text(const card* sub) { return sub ? sub->line : std::string("top"); }

// ---- ps passes ----------------------------------------------------------------------------

void ps_ako(card* first) {
  // Resolves "ako:" models one card at a time, in list order, by copying the named base model's
  // parameters into this card. Example: ".model n2 ako:n1 nmos(vto=1)" with ".model n1 nmos(kp=2)"
  // becomes ".model n2 nmos (kp=2  vto=1)".
  for (card* c = first; c; c = c->next) {
    std::string& s = c->line;
    if (c->is_comment() || !ciprefix(".model", s)) continue;
    // The leading blank keeps a parameter name that merely ends in "ako" from matching.
    size_t ako = s.find(" ako:");
    if (ako == std::string::npos) continue;
    std::string newname, dummy;
    const char* p = skip_word(s.c_str());
    newname.assign(p, itok_skip_nonws(p));
    // Five characters (" ako:") past the match is where the base model's name starts.
    const char* q = s.c_str() + ako + 5;
    std::string oldname(q, itok_skip_nonws(q));
    q = itok_skip_ws(itok_skip_nonws(q));
    const char* te = q;
    while (*te && !itok_blank(*te) && *te != '(') ++te;
    std::string type(q, te);
    // Everything after the type word on the AKO card (its own parameter list) is appended after
    // the base model's parameters.
    std::string further = te;
    // enclosing .subckt block first, then the top level
    card* found = nullptr;
    card* enclosing = nullptr;
    {
      // Walks only the cards before this one; open records the outermost .subckt that is still
      // open, so a model inside nested blocks is searched in that outermost block.
      int depth = 0;
      card* open = nullptr;
      for (card* d = first; d && d != c; d = d->next) {
        if (ciprefix(".subckt", d->line)) {
          if (depth == 0) open = d;
          ++depth;
        } else if (ciprefix(".ends", d->line)) {
          if (--depth == 0) open = nullptr;
        }
      }
      enclosing = depth > 0 ? open : nullptr;
    }
    // In block mode the scan stops at the .ends that closes the starting block; in both modes,
    // .model cards inside nested subcircuits (depth not zero) and the AKO card itself are skipped.
    auto search = [&](card* from, bool block) -> card* {
      int depth = 0;
      for (card* d = from; d; d = d->next) {
        if (ciprefix(".subckt", d->line)) {
          ++depth;
          continue;
        }
        if (ciprefix(".ends", d->line)) {
          if (block && depth == 0) break;
          --depth;
          continue;
        }
        if (depth != 0 || d == c || d->is_comment() || !ciprefix(".model", d->line)) continue;
        std::string n, t;
        model_words(d->line, &n, &t, nullptr);
        if (lower(n) == lower(oldname)) return d;
      }
      return nullptr;
    };
    // A base model in the same subcircuit takes precedence over one at the top level.
    if (enclosing) found = search(enclosing->next, true);
    if (!found) found = search(first, false);
    // A missing base model or a type mismatch ends the run, since the AKO card cannot be
    // completed.
    if (!found) {
      fe_err("Error: no model found for %s\n", s.c_str());
      fe_terminate(1);
    }
    std::string fn, ft;
    const char* fafter = nullptr;
    model_words(found->line, &fn, &ft, &fafter);
    if (ft != type) {
      fe_err("Error: Original (%s) and new (%s) type for AKO model disagree\n", ft.c_str(), type.c_str());
      fe_terminate(1);
    }
    // Rebuilding from the base model's text after its type word means the base's parameter list,
    // with its own parentheses, comes first.
    std::string r = ".model " + newname + " " + type + " " + std::string(itok_skip_ws(fafter)) + further;
    // Joining two parenthesised lists leaves ")("; turning each into two blanks merges them into a
    // single list.
    for (size_t k = r.find(")("); k != std::string::npos; k = r.find(")(")) r.replace(k, 2, "  ");
    s = r;
  }
}

void ps_tables(card* first) {
  // Static, so table node names stay unique across every call in one run, not just within one card
  // list.
  static int table_counter = 0;
  for (card* c = first; c; c = c->next) {
    std::string& s = c->line;
    if (c->is_comment() || s.empty()) continue;
    // Only E or G sources with a "value" expression, or G sources with "cur", are searched for
    // table() calls.
    bool eg_value = (s[0] == 'e' || s[0] == 'g') && find_whole_word(s.c_str(), "value");
    bool g_cur = s[0] == 'g' && find_whole_word(s.c_str(), "cur");
    if (!eg_value && !g_cur) continue;
    while (true) {
      size_t t = s.find("table(");
      if (t == std::string::npos) break;
      // o is the index of the '(' after "table", so the copied expression keeps its outer
      // parentheses.
      size_t o = t + 5;
      int d = 0;
      size_t e = o;
      for (; e < s.size(); ++e) {
        if (s[e] == '(') ++d;
        else if (s[e] == ')' && --d == 0) break;
      }
      // An unbalanced parenthesis leaves the line as it is and stops the search for this card.
      if (e >= s.size()) break;
      std::string expr = s.substr(o, e - o + 1);
      int n = table_counter++;
      // Each table(...) is replaced by the voltage of a new node. Example: "e1 1 0
      // value={table(v(1),0,0,1,1)}" becomes "e1 1 0 value={ v(table_new_0)}" plus a card
      // "btable_new_0 table_new_0 0 v=pwl(v(1),0,0,1,1)".
      s = s.substr(0, t) + " v(table_new_" + std::to_string(n) + ")" + s.substr(e + 1);
      // The B source is inserted right after the card being rewritten, with its file line number
      // and source file, so messages point at the original line; the loop repeats until no
      // "table(" is left in the line.
      card_insert_after(c, "btable_new_" + std::to_string(n) + " table_new_" + std::to_string(n) + " 0 v=pwl" + expr, 0,
                        c->file_linenum, c->source_file);
    }
  }
}

void ps_subckt_params(card* first) {
  for (card* c = first; c; c = c->next) {
    std::string& s = c->line;
    if (c->is_comment()) continue;
    bool sub = ciprefix(".subckt", s);
    if (sub) {
      // Each subcircuit gets its own temp and vt parameters, where vt follows temper after
      // conversion to kelvin.
      card* a = card_insert_after(c, ".param temp = 'temper'", 0, c->file_linenum, c->source_file);
      card_insert_after(a, ".param vt = '(temper + 273.15) * 8.6173303e-5'", 1, c->file_linenum, c->source_file);
    }
    if (sub || s[0] == 'x') {
      // Commas between parameters become blanks, but commas inside braces are kept, so "params:
      // a=1, b={f(1,2)}" becomes "params: a=1  b={f(1,2)}".
      size_t p = s.find("params:");
      if (p != std::string::npos) {
        int d = 0;
        for (size_t i = p; i < s.size(); ++i) {
          if (s[i] == '{') ++d;
          else if (s[i] == '}') --d;
          else if (s[i] == ',' && d == 0) s[i] = ' ';
        }
      }
    }
    // Steps over the two inserted .param cards so they are not scanned again.
    if (sub) c = c->next->next;
  }
}

void ps_models(card* first) {
  for (card* c = first; c; c = c->next) {
    std::string& s = c->line;
    if (c->is_comment() || !ciprefix(".model", s)) continue;
    // Blanks are squeezed first, so the later "level=" and token searches see single spacing.
    inp_squeeze_blanks(s);
    std::string name, type;
    const char* after = nullptr;
    const char* p = skip_word(s.c_str());
    if (!*p) {
      fe_err("Error: No model name given for %s\n", s.c_str());
      fe_terminate(1);
    }
    model_words(s, &name, &type, &after);
    if (type.empty()) {
      fe_err("Error: No model type given for %s\n", s.c_str());
      fe_terminate(1);
    }
    std::string lt = lower(type);
    const char* lv = std::strstr(s.c_str(), "level=");
    auto osdi_note = []() {
      fe_err("    Please consider using a Verilog-A model, OpenVAF compilation,\n");
      fe_err("    and the Corvane OSDI interface (see Corvane manual chapter 9).\n");
    };
    // MOS levels 6 and 7 are rewritten to level 8 version 3.2.4 and level 8 to level 14 version
    // 4.5.0; the rest of the line after the level value is kept as it is.
    if ((lt == "nmos" || lt == "pmos") && lv) {
      const char* v = lv + 6;
      const char* ve = itok_skip_nonws(v);
      std::string val(v, ve);
      if (val == "5") {
        fe_err("Error: MOS model level 5, EKV 2.6, is not available as an intrinsic model.\n");
        osdi_note();
        fe_terminate(1);
      }
      // ve points into the old s, but the right-hand side is built into a new string before s is
      // assigned, so the pointer is still valid while it is read.
      if (val == "6" || val == "7") s = ".model " + name + " " + type + " level=8 version=3.2.4 " + ve;
      else if (val == "8") s = ".model " + name + " " + type + " level=14 version=4.5.0 " + ve;
    } else if ((lt == "npn" || lt == "pnp") && lv && std::string(lv + 6, itok_skip_nonws(lv + 6)) == "2") {
      fe_err("Error: Bipolar model level 2, MEXTRAM 504.12.1, is not available as an intrinsic model.\n");
      osdi_note();
      fe_terminate(1);
    } else if (lt == "lpnp") {
      // after starts at the '(' or blank that ends the type word, so the original parameters
      // follow the added level and subs settings.
      s = ".model " + name + " PNP level=1 subs=-1 " + std::string(after);
    }
    // dev= and lot= tolerances from the fourth token on
    const char* q = s.c_str();
    // Tolerances are searched only from the fourth token on, so a model name such as "dev=x" in
    // the first three tokens is left alone.
    for (int i = 0; i < 3; ++i) q = itok_next_token(q);
    size_t from = (size_t)(q - s.c_str());
    for (size_t i = from; i < s.size(); ++i) {
      // dev= or lot= counts only at a token start (line start, blank or '('); its whole token, up
      // to a blank or ')', is overwritten with blanks, so the line keeps its length and a closing
      // ')' survives.
      if ((i == 0 || itok_blank(s[i - 1]) || s[i - 1] == '(') &&
          (s.compare(i, 4, "dev=") == 0 || s.compare(i, 4, "lot=") == 0)) {
        size_t e = i;
        while (e < s.size() && !itok_blank(s[e]) && s[e] != ')') ++e;
        for (size_t k = i; k < e; ++k) s[k] = ' ';
      }
    }
  }
}

void ps_tc(card* first) {
  // control counts .control nesting; lines inside control blocks are never rewritten.
  int control = 0;
  for (card* c = first; c; c = c->next) {
    std::string& s = c->line;
    if (ciprefix(".control", s)) ++control;
    else if (ciprefix(".endc", s)) --control;
    if (control > 0 || s.empty() || !(s[0] == 'c' || s[0] == 'l' || s[0] == 'r')) continue;
    const char* p = s.c_str();
    // Skips the element name and both nodes; the value must still follow, or the run ends with an
    // error.
    for (int i = 0; i < 3; ++i) p = skip_word(p);
    if (!*p) {
      fe_err("Error: Missing token in line %d:\n%s\n", (int)c->linenum, s.c_str());
      fe_err("    Please correct the input file\n");
      fe_terminate(1);
    }
    // The search starts at the value, so a node or element called "tc" is not taken for the
    // keyword.
    const char* tc = find_whole_word(p, "tc");
    if (!tc) continue;
    size_t at = (size_t)(tc - s.c_str());
    const char* v = tc + 2;
    const char* eq = std::strchr(v, '=');
    // Handles both "tc=a,b" and "tc a,b"; v is left at the first value.
    v = eq ? itok_skip_ws(eq + 1) : itok_skip_ws(v);
    // One value is either a full brace group such as {x*2}, kept whole with its nested braces, or
    // a run of characters up to a blank or comma.
    auto value = [](const char*& q) -> std::string {
      if (!*q) return {};
      const char* b = q;
      if (*q == '{') {
        int d = 0;
        for (; *q; ++q) {
          if (*q == '{') ++d;
          else if (*q == '}' && --d == 0) {
            ++q;
            break;
          }
        }
      } else {
        while (*q && !itok_blank(*q) && *q != ',') ++q;
      }
      return std::string(b, q);
    };
    // Blanks and commas between the two values are skipped, so "tc=1m,2u", "tc=1m 2u" and "tc=1m,
    // 2u" all yield v1="1m" and v2="2u".
    std::string v1 = value(v);
    while (*v && (itok_blank(*v) || *v == ',')) ++v;
    std::string v2 = value(v);
    // Only the text before "tc" is kept: the line is rebuilt from it, so text that followed the tc
    // values is not carried over.
    std::string head = s.substr(0, at);
    while (!head.empty() && itok_blank(head.back())) head.pop_back();
    if (v1.empty()) {
      s = head;
      fe_err("Warning: tc without parameters removed in line \n   %s\n", s.c_str());
    } else if (v2.empty() || v2.find('=') != std::string::npos) {
      s = head + " tc1=" + v1;
    } else {
      s = head + " tc1=" + v1 + " tc2=" + v2;
    }
  }
}

void ps_operators(card* first) {
  int control = 0;
  for (card* c = first; c; c = c->next) {
    std::string& s = c->line;
    // A comment starting "*#" becomes "* #", so the line remains a plain comment.
    if (ciprefix("*#", s)) {
      s = "* #" + s.substr(2);
      continue;
    }
    if (ciprefix(".control", s)) ++control;
    else if (ciprefix(".endc", s)) --control;
    if (control > 0 || c->is_comment() || s.empty()) continue;
    // Single '&' and '|' are doubled (a&b becomes a&&b); i is advanced past the inserted copy so
    // it is not doubled again.
    for (char op : {'&', '|'}) {
      for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != op) continue;
        if (i + 1 < s.size() && s[i + 1] == op) break;  // stops at the first doubled operator
        s.insert(i, 1, op);
        ++i;
      }
    }
    // '~' becomes '!' everywhere except on include and library lines and on lines starting with
    // 'a'.
    if (!ciprefix(".inc", s) && !ciprefix(".lib", s) && s[0] != 'a')
      for (char& ch : s)
        if (ch == '~') ch = '!';
  }
}

void ps_model_temps(card* first) {
  for (card* c = first; c; c = c->next) {
    std::string& s = c->line;
    if (c->is_comment() || !ciprefix(".model", s)) continue;
    // Each replacement has the same length as the text it replaces, so the line's other positions
    // are unchanged; only the first of the three names found, in this order, is rewritten on a
    // card.
    size_t p;
    if ((p = s.find("t_abs")) != std::string::npos) s.replace(p, 5, " temp");
    else if ((p = s.find("t_rel_global")) != std::string::npos) s.replace(p, 12, "       dtemp");
    else if ((p = s.find("t_measured")) != std::string::npos) s.replace(p, 10, "      tnom");
  }
}

void ps_area(card* first) {
  int control = 0;
  for (card* c = first; c; c = c->next) {
    std::string& s = c->line;
    if (ciprefix(".control", s)) ++control;
    else if (ciprefix(".endc", s)) --control;
    if (control > 0 || s.empty() || !(s[0] == 'q' || s[0] == 'd')) continue;
    const char* p = s.c_str();
    // A BJT line has three nodes before the model and a diode two; skipping the name plus the
    // nodes leaves p at the next token.
    int nodes = s[0] == 'q' ? 3 : 2;
    for (int i = 0; i <= nodes; ++i) p = skip_word(p);
    if (s[0] == 'q' && *p) {
      // A bracketed substrate node "[sub]" has its brackets blanked and is skipped, so p lands on
      // the model name.
      if (*p == '[') {
        size_t o = (size_t)(p - s.c_str());
        size_t e = s.find(']', o);
        if (e != std::string::npos) {
          s[o] = ' ';
          s[e] = ' ';
          p = skip_word(s.c_str() + o);
        }
      } else {
        // An all-digit fourth token followed by a token that does not start with a digit is taken
        // as the substrate node: "q1 c b e 4 mod 2" moves p to "mod", while in "q1 c b e mod 2" p
        // stays at "mod".
        const char* e = itok_skip_nonws(p);
        bool digits = e > p;
        for (const char* k = p; k < e; ++k)
          if (!std::isdigit((unsigned char)*k)) digits = false;
        if (digits) {
          // a fourth node made of digits is a substrate node only when a model name follows
          const char* nx = itok_skip_ws(e);
          if (*nx && !std::isdigit((unsigned char)*nx)) p = nx;
        }
      }
    }
    if (!*p) {
      fe_err("Line no. %d, %s, missing tokens\n", (int)c->file_linenum, s.c_str());
      if (fe_flags.strict_errorhandling) fe_terminate(1);
      continue;
    }
    // after is the token following the model name, the place of an unnamed area value.
    const char* after = skip_word(p);
    if (!*after) continue;
    size_t at = (size_t)(after - s.c_str());
    // A brace expression is copied whole, with nested braces, and prefixed with "area=".
    if (*after == '{') {
      int d = 0;
      const char* q = after;
      for (; *q; ++q) {
        if (*q == '{') ++d;
        else if (*q == '}' && --d == 0) {
          ++q;
          break;
        }
      }
      std::string expr(after, q);
      s = s.substr(0, at) + "area=" + expr + " " + std::string(itok_skip_ws(q));
      continue;
    }
    // A plain token gets "area=" only if it parses as a number without error and is positive, so
    // "q1 c b e mod 2" becomes "q1 c b e mod area=2" while a named parameter such as "off" is left
    // alone.
    const char* t = after;
    int err = 0;
    double v = inp_parse_number(&t, &err, 1);
    if (!err && v > 0) s.insert(at, "area=");
  }
}

// Switch models of the dialect and their instances.
void ps_switches(card* first) {
  struct rec {
    std::string name, scope;
  };
  // Records of rewritten switch models, by name and scope, tell the instance pass which instances
  // need rewriting.
  std::vector<rec> vrec, irec;
  // Pass 0 handles voltage switches (vswitch model, S instances); pass 1 handles current switches
  // (iswitch model, W instances).
  for (int pass = 0; pass < 2; ++pass) {
    bool vs = pass == 0;
    const char* kind = vs ? "vswitch" : "iswitch";
    const char* t_on = vs ? "vt=" : "it=";
    const char* t_h = vs ? "vh=" : "ih=";
    const char* on = vs ? "von" : "ion";
    const char* off = vs ? "voff" : "ioff";
    card* sub = nullptr;
    for (card* c = first; c; c = c->next) {
      std::string& s = c->line;
      if (ciprefix(".subckt", s)) sub = c;
      else if (ciprefix(".ends", s)) sub = nullptr;
      if (c->is_comment() || !ciprefix(".model", s) || s.find(kind) == std::string::npos) continue;
      inp_squeeze_blanks(s);
      std::string name, type;
      const char* after = nullptr;
      model_words(s, &name, &type, &after);
      if (type != kind) continue;
      // The parameter list's enclosing parentheses are stripped while it is edited and restored
      // when the line is rebuilt.
      std::string params = itok_skip_ws(after);
      bool paren = !params.empty() && params[0] == '(';
      if (paren) params = params.substr(1);
      bool ends_paren = !params.empty() && params.back() == ')';
      if (ends_paren) params.pop_back();
      // Threshold or hysteresis form: becomes an sw or csw model under the same name, with
      // ron=1.0, roff=1.0e12 and zero threshold or hysteresis prepended for each one not given.
      if (params.find(t_on) != std::string::npos || params.find(t_h) != std::string::npos) {
        std::string pre;
        if (params.find("ron=") == std::string::npos) pre += "ron=1.0 ";
        if (params.find("roff=") == std::string::npos) pre += "roff=1.0e12 ";
        if (params.find(t_on) == std::string::npos) pre += std::string(t_on) + "0 ";
        if (params.find(t_h) == std::string::npos) pre += std::string(t_h) + "0 ";
        s = ".model " + name + (vs ? " sw " : " csw ") + (ends_paren ? "( " : "") + pre + params + (ends_paren ? ")" : "");
      } else if (params.find(std::string(on) + "=") != std::string::npos ||
                 params.find(std::string(off) + "=") != std::string::npos) {
        // Renames a parameter found at the list start or after a blank, so "voff=" is not found
        // inside "xvoff="; only the name is replaced, keeping "=value". If it is absent, the
        // default assignment is put in front of the list.
        auto ren = [&](const char* from, const char* to, const char* dflt) {
          std::string f = std::string(from) + "=";
          size_t p = std::string::npos;
          for (size_t k = params.find(f); k != std::string::npos; k = params.find(f, k + 1))
            if (k == 0 || itok_blank(params[k - 1])) {
              p = k;
              break;
            }
          if (p == std::string::npos) params = std::string(dflt) + " " + params;
          else params.replace(p, std::strlen(from), to);
        };
        ren("ron", "r_on", "r_on=1.0");
        ren("roff", "r_off", "r_off=1.0e6");
        ren(on, "cntl_on", "cntl_on=1");
        ren(off, "cntl_off", "cntl_off=0");
        // on/off form: becomes a code model named "a" + the old name, so its instances must be
        // rewritten as well; its scope is recorded for that.
        const char* extra = vs ? " log=TRUE" : " log=TRUE limit=TRUE";
        const char* cm = vs ? "pswitch" : "aswitch";
        // With parentheses the extra flags go first; without them they are appended.
        if (ends_paren) s = ".model a" + name + " " + cm + "(" + extra + " " + params + ")";
        else s = ".model a" + name + " " + cm + "(" + params + extra + ")";
        (vs ? vrec : irec).push_back({name, scope_text(sub)});
      } else {
        fe_err("Error: Bad switch model in line %s\n", s.c_str());
      }
    }
    // Passes whose model scan rewrote no on/off model skip the instance scan.
    std::vector<rec>& recs = vs ? vrec : irec;
    if (recs.empty()) continue;
    int control = 0;
    sub = nullptr;
    for (card* c = first; c; c = c->next) {
      std::string& s = c->line;
      if (ciprefix(".control", s)) ++control;
      else if (ciprefix(".endc", s)) --control;
      if (ciprefix(".subckt", s)) sub = c;
      else if (ciprefix(".ends", s)) sub = nullptr;
      if (control > 0 || s.empty() || s[0] != (vs ? 's' : 'w')) continue;
      const char* p = s.c_str();
      std::vector<std::string> w;
      std::string t;
      // A voltage switch line needs name, two nodes, two control nodes and model (6 tokens); a
      // current switch needs name, two nodes, controlling source and model (5).
      int need = vs ? 6 : 5;
      while ((int)w.size() < need && itok_get_token(&p, &t)) w.push_back(t);
      if ((int)w.size() < need) {
        fe_err("Error: bad syntax in line %d\n  %s\nfrom file\n  %s\n", (int)c->file_linenum, s.c_str(),
               c->source_file ? c->source_file : "");
        continue;
      }
      const std::string& model = w[(size_t)need - 1];
      bool hit = false;
      // The model must be recorded under this instance's subcircuit or at the top level.
      for (const rec& r : recs)
        if (r.name == model && (r.scope == scope_text(sub) || r.scope == "top")) hit = true;
      if (!hit) continue;
      // Example: "s1 1 2 3 4 sm" becomes "as1 %gd(3 4) %gd(1 2) asm"; for "w1 1 2 vc wm" the
      // control is "%vnam(vc)".
      if (vs)
        s = "a" + w[0] + " %gd(" + w[3] + " " + w[4] + ") %gd(" + w[1] + " " + w[2] + ") a" + model;
      else
        s = "a" + w[0] + " %vnam(" + w[3] + ") %gd(" + w[1] + " " + w[2] + ") a" + model;
    }
  }
}

// Subcircuits made only of digital U devices go to the translator (when one is installed).
void ps_udevices(card* first) {
  // With no translator installed, all subcircuits are left unchanged.
  if (!u_translator.begin) return;
  int g = 0;
  // In global mode the translator first sees, in a global context, the ports of every .subckt line
  // and every top-level .model card.
  if (fe_var_int("ps_global_tmodels", &g) && g != 0) {
    u_translator.begin(nullptr);
    int depth = 0;
    for (card* c = first; c; c = c->next) {
      if (ciprefix(".subckt", c->line)) {
        u_translator.add_subckt_ports(c->line.c_str());
        ++depth;
      } else if (ciprefix(".ends", c->line)) {
        --depth;
      } else if (depth == 0 && ciprefix(".model", c->line)) {
        u_translator.add_model(c->line.c_str(), true);
      }
    }
  }
  // For each subcircuit, the current context is ended and a new one begun with its .subckt line;
  // at every exit below the context is ended with end(0).
  for (card* c = first; c; c = c->next) {
    if (!ciprefix(".subckt", c->line)) continue;
    card* sub = c;
    u_translator.end(0);
    u_translator.begin(sub->line.c_str());
    // The body is counted up to the first .ends: instances the translator accepts, other lines,
    // and .model cards it refuses. Comment lines and empty lines are not counted.
    int others = 0, insts = 0, unknown = 0;
    card* ends = nullptr;
    for (card* d = sub->next; d; d = d->next) {
      const std::string& s = d->line;
      if (ciprefix(".ends", s)) {
        ends = d;
        break;
      }
      if (s.empty() || s[0] == '*') continue;
      if (s[0] == 'u' || s[0] == 'x') {
        if (u_translator.check_instance(s.c_str())) ++insts;
        else ++others;
      } else if (ciprefix(".model", s)) {
        if (!u_translator.add_model(s.c_str(), false)) ++unknown;
      } else {
        ++others;
      }
    }
    if (!ends) break;
    // Only subcircuits whose every counted line is an accepted instance or model, with at least
    // one instance, are translated.
    if (others || unknown || !insts) {
      u_translator.end(0);
      c = ends;
      continue;
    }
    // Every u or x instance must translate; the first failure leaves the subcircuit as written.
    bool ok = true;
    for (card* d = sub->next; d != ends; d = d->next) {
      if (d->line.empty() || (d->line[0] != 'u' && d->line[0] != 'x')) continue;
      if (!u_translator.translate_instance(d->line.c_str())) {
        ok = false;
        break;
      }
    }
    if (!ok) {
      u_translator.end(0);
      c = ends;
      continue;
    }
    // The returned list belongs to this function; its cards are linked into the deck below.
    card* gen = u_translator.translated_cards();
    if (!gen) {
      // Nothing came back (the translation found errors): the subcircuit stays as written.
      u_translator.end(0);
      c = ends;
      continue;
    }
    while (sub->next != ends) card_delete_after(sub);
    // Deletes the old body and splices the generated cards in between the .subckt and .ends cards
    // in their returned order, each taking the subcircuit's file line number, source file and
    // scope.
    card* at = sub;
    for (card* gcard = gen; gcard;) {
      card* n = gcard->next;
      gcard->file_linenum = sub->file_linenum;
      gcard->source_file = sub->source_file;
      gcard->scope = sub->scope;
      gcard->next = at->next;
      at->next = gcard;
      at = gcard;
      if (fe_flags.cvdebug) fe_out("%s %s\n", "Replacement:", gcard->line.c_str());
      gcard = n;
    }
    // On the rewritten .subckt line the "optional:" section is removed up to "params:", or to the
    // end of the line if no "params:" follows it.
    size_t op = sub->line.find("optional:");
    if (op != std::string::npos) {
      size_t pp = sub->line.find("params:", op);
      sub->line = sub->line.substr(0, op) + (pp == std::string::npos ? std::string() : sub->line.substr(pp));
    }
    if (fe_flags.cvdebug) fe_out("%s\n", sub->line.c_str());
    u_translator.end(0);
    c = ends;
  }
  // end(1) is the final call, made once after all subcircuits, including when a .subckt without
  // .ends stops the scan.
  u_translator.end(1);
}

}  // namespace

// Inside subcircuits and on .model and .param cards, braces nested within an outer brace pair
// become parentheses, so "{a*{b+1}}" becomes "{a*(b+1)}"; the outermost pair stays.
void inp_braces_to_parens(card* first) {
  int depth = 0;
  for (card* c = first; c; c = c->next) {
    std::string& s = c->line;
    if (ciprefix(".subckt", s)) ++depth;
    else if (ciprefix(".ends", s)) --depth;
    if (c->is_comment()) continue;
    // Depth is counted on every card before this test, so a card inside a subcircuit body
    // qualifies regardless of its keyword.
    if (!(depth > 0 || ciprefix(".model", s) || ciprefix(".param", s))) continue;
    size_t ob = s.find('{');
    if (ob == std::string::npos) continue;
    int d = 0;
    for (size_t i = ob; i < s.size(); ++i) {
      if (s[i] == '{') {
        if (++d > 1) s[i] = '(';
      } else if (s[i] == '}') {
        if (d > 1) s[i] = ')';
        // Guarding the decrement keeps an unmatched '}' from making the depth negative.
        if (d > 0) --d;
      }
    }
  }
}

// Runs the ps dialect rewrite and returns the new first card, which is the first prelude card.
card* inp_ps_rewrite(card* first) {
  // AKO models are resolved first, while base models still have their original types and levels.
  ps_ako(first);
  for (card* c = first; c; c = c->next)
    if (ciprefix(".distribution", c->line)) c->make_comment();
  // Tables are split out before brace conversion, so the inserted B source cards are scanned by
  // that conversion too.
  ps_tables(first);
  inp_braces_to_parens(first);
  // The prelude goes in front of the deck, so its parameters and functions come before every card
  // that uses them.
  card* head = prepend(first, {".param temp = 'temper'", ".param vt = '(temper + 273.15) * 8.6173303e-5'",
                               ".param gmin = 1e-12",
                               ".func limit(x, a, b) { ternary_fcn(a > b, max(min(x, a), b), max(min(x, b), a)) }",
                               ".func pwr(x, a) { pow(x, a) }", ".func pwrs(x, a) { sgn(x) * pow(x, a) }",
                               ".func stp(x) { u(x) }", ".func if(a, b, c) {ternary_fcn( a , b , c )}",
                               ".func int(x) { sgn(x)*floor(abs(x)) }"});
  // Runs before ps_subckt_params: the .param cards that pass adds to each subcircuit would count
  // as other lines and block translation.
  ps_udevices(head);
  ps_subckt_params(head);
  ps_models(head);
  ps_tc(head);
  ps_operators(head);
  ps_model_temps(head);
  ps_area(head);
  ps_switches(head);
  return head;
}

// The title card stays first; the rewritten list, with its prelude, is hung right after it.
void inp_ps_rewrite_after(card* title) {
  card* n = inp_ps_rewrite(title->next);
  title->next = n;
}

// Runs the lt dialect rewrite and returns the new first card, which is the first prelude card;
// later passes scan from the first original card.
card* inp_lt_rewrite(card* first) {
  if (!newcompat.ps) inp_braces_to_parens(first);
  // The limiting functions have a soft knee of width z.
  card* head = prepend(first, {
      ".func uplim(x, pos, z) { min(x, pos - z) + (1 - (min(max(0, x - pos + z), 2 * z) / 2 / z - 1)**2)*z }",
      ".func dnlim(x, neg, z) { max(x, neg + z) - (1 - (min(max(0, -x + neg + z), 2 * z) / 2 / z - 1)**2)*z }",
      ".func uplim_tanh(x, pos, z) { min(x, pos - z) + tanh(max(0, x - pos + z) / z)*z }",
      ".func dnlim_tanh(x, neg, z) { max(x, neg + z) - tanh(max(0, neg + z - x) / z)*z }"});
  for (card* c = first; c; c = c->next) {
    std::string& s = c->line;
    // .backanno cards become comments.
    if (ciprefix(".backanno", s)) {
      c->make_comment();
      continue;
    }
    // On resistor lines, "noiseless" as a whole word (after a blank, then a blank or the line end)
    // becomes "noisy=0  ", which has the same nine characters.
    if (!s.empty() && s[0] == 'r') {
      for (size_t p = s.find("noiseless"); p != std::string::npos; p = s.find("noiseless", p + 1)) {
        if (p == 0 || s[p - 1] != ' ') continue;
        char a = p + 9 < s.size() ? s[p + 9] : '\0';
        if (a == ' ' || !std::isprint((unsigned char)a)) s.replace(p, 9, "noisy=0  ");
      }
    }
  }
  struct rec {
    std::string name, scope;
  };
  std::vector<rec> diodes;
  card* sub = nullptr;
  for (card* c = first; c; c = c->next) {
    std::string& s = c->line;
    if (ciprefix(".subckt", s)) sub = c;
    else if (ciprefix(".ends", s)) sub = nullptr;
    // A diode .model counts as ideal if any of the listed parameter names appears as a whole word.
    if (c->is_comment() || !ciprefix(".model", s) || !find_whole_word(s.c_str(), "d")) continue;
    bool ideal = false;
    for (const char* k : {"roff", "ron", "rrev", "vfwd", "vrev", "revepsilon", "epsilon", "revilimit", "ilimit"})
      if (find_whole_word(s.c_str(), k)) ideal = true;
    if (!ideal) continue;
    // A noiseless flag is blanked out, since the rewritten model does not take it.
    if (const char* nl = find_whole_word(s.c_str(), "noiseless")) {
      size_t at = (size_t)(nl - s.c_str());
      for (size_t k = 0; k < 9; ++k) s[at + k] = ' ';
    }
    inp_squeeze_blanks(s);
    std::string name, type;
    const char* after = nullptr;
    model_words(s, &name, &type, &after);
    if (type.empty() || type[0] != 'd') continue;
    const char* td = itok_skip_ws(skip_word(s.c_str()));
    // td + 1 skips the type word's leading 'd', so ".model dx d(ron=1 roff=1e6)" becomes ".model
    // adx sidiode(ron=1 roff=1e6)".
    td = itok_skip_ws(itok_skip_nonws(td));  // at the type word
    s = ".model a" + name + " sidiode" + std::string(td + 1);
    diodes.push_back({name, scope_text(sub)});
  }
  // Diode instances are rewritten only when at least one ideal diode model was converted.
  if (!diodes.empty()) {
    int control = 0;
    sub = nullptr;
    for (card* c = first; c; c = c->next) {
      std::string& s = c->line;
      if (ciprefix(".control", s)) ++control;
      else if (ciprefix(".endc", s)) --control;
      if (ciprefix(".subckt", s)) sub = c;
      else if (ciprefix(".ends", s)) sub = nullptr;
      if (control > 0 || s.empty() || s[0] != 'd') continue;
      const char* p = s.c_str();
      // A diode line needs name, two nodes and model; fewer than four tokens ends the run.
      std::string w[4];
      int n = 0;
      while (n < 4 && itok_get_token(&p, &w[n])) ++n;
      if (n < 4) {
        fe_err("Error in line %d: buggy diode instance line\n    %s\n", (int)c->file_linenum, s.c_str());
        fe_err("At least 'Dxx n1 n2 d' is required.\n");
        fe_terminate(1);
      }
      // A model in the instance's own subcircuit is looked for first, then one at the top level.
      bool hit = false;
      for (const rec& r : diodes)
        if (r.name == w[3] && r.scope == scope_text(sub)) hit = true;
      if (!hit)
        for (const rec& r : diodes)
          if (r.name == w[3] && r.scope == "top") hit = true;
      // Example: "d1 a k dx" becomes "ad1 a k adx"; tokens after the model are not kept.
      if (hit) s = "a" + w[0] + " " + w[1] + " " + w[2] + " a" + w[3];
    }
  }
  return head;
}

// Like the ps form: the title card keeps its place and the rewritten list follows it.
void inp_lt_rewrite_after(card* title) {
  card* n = inp_lt_rewrite(title->next);
  title->next = n;
}
