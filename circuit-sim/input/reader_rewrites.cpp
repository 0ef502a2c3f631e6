// Rewrites the deck reader makes itself between the passes of the other files: unsupported
// model parameters, params: split off .subckt cards, the top-level .param cards moved and
// ordered, automatic ground, gain lists, current references, .if parentheses, meas
// expressions, the rseries option and the automatic run block.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "compat.h"
#include "frontend_services.h"
#include "inp_number.h"
#include "input_tokens.h"
#include "line_cleanup.h"
#include "preprocess.h"
#include "word_helpers.h"

namespace {

// Tracks .control/.endc nesting in *control. It returns true for the marker cards themselves so
// callers skip them; callers then also skip while the depth is above 0.
bool control_edge(const std::string& s, int* control) {
  if (ciprefix(".control", s)) {
    ++*control;
    return true;
  }
  if (ciprefix(".endc", s)) {
    --*control;
    return true;
  }
  return false;
}

}  // namespace

// Each occurrence of mfg, icrating, vceo or type counts only if no identifier character comes
// before it and '=' comes right after it. From there up to the next token the text is overwritten
// with blanks, or the line is cut if nothing follows. A "type" with a signed or unsigned number,
// such as type=-1, is kept.
void inp_remove_unsupported_model_params(card* deck) {
  for (card* c = deck; c; c = c->next) {
    std::string& s = c->line;
    if (c->is_comment() || !ciprefix(".model", s)) continue;
    for (const char* k : {"mfg", "icrating", "vceo", "type"}) {
      size_t kl = std::strlen(k);
      size_t from = 0;
      while (true) {
        size_t p = s.find(k, from);
        if (p == std::string::npos) break;
        // The search resumes one character past the match, and the blanked text can no longer
        // match the key.
        from = p + 1;
        if ((p > 0 && itok_ident_char(s[p - 1])) || p + kl >= s.size() || s[p + kl] != '=') continue;
        const char* v = s.c_str() + p + kl + 1;
        if (std::strcmp(k, "type") == 0 &&
            (std::isdigit((unsigned char)*v) || ((*v == '+' || *v == '-') && std::isdigit((unsigned char)v[1]))))
          continue;
        const char* nx = itok_next_token(s.c_str() + p);
        size_t e = (size_t)(nx - s.c_str());
        if (!*nx) s.resize(p);
        else
          for (size_t i = p; i < e; ++i) s[i] = ' ';
      }
    }
  }
}

// Splits ".subckt amp in out params: g=2" into ".subckt amp in out" and a new card ".param  g=2"
// placed right after it. The character just before "params:" is dropped too. The loop then
// continues from the new card, so it is not scanned as a .subckt.
void inp_split_subckt_params(card* deck) {
  for (card* c = deck; c; c = c->next) {
    if (c->is_comment() || !ciprefix(".subckt", c->line)) continue;
    size_t p = c->line.find("params:");
    if (p == std::string::npos) continue;
    std::string par = ".param " + c->line.substr(p + 7);
    c->line.resize(p > 0 ? p - 1 : 0);
    c = card_insert_after(c, std::move(par), c->linenum + 1, c->file_linenum, c->source_file);
  }
}

// Unlinks every top-level card that starts with ".para" and chains them in deck order, then hands
// that chain to inp_param_order. Subcircuit bodies are passed to inp_gather_subckt_params, and the
// walk resumes after the card it returns. A stray .ends terminates the program.
void inp_move_top_params(std::vector<std::string>& names, card* title) {
  card* chain = nullptr;
  card* chain_last = nullptr;
  card* prev = title;
  for (card* c = title->next; c;) {
    if (c->is_comment()) {
      prev = c;
      c = c->next;
      continue;
    }
    if (ciprefix(".subckt", c->line)) {
      card* e = inp_gather_subckt_params(names, c);
      prev = e;
      c = e->next;
      continue;
    }
    if (ciprefix(".ends", c->line)) {
      fe_err("Error: Unexpected extra .ends\n    in line no. %d from file %s.\n", (int)c->file_linenum,
             c->source_file ? c->source_file : "");
      fe_terminate(1);
    }
    if (ciprefix(".para", c->line)) {
      // When a card is unlinked, prev stays where it is, because its next is now the following
      // card.
      prev->next = c->next;
      c->next = nullptr;
      if (chain_last) chain_last->next = c;
      else chain = c;
      chain_last = c;
      c = prev->next;
      continue;
    }
    prev = c;
    c = c->next;
  }
  if (chain) inp_param_order(chain, title, title, nullptr);
}

// A "gnd" becomes " 0 " only when a blank, '(' or ',' comes before it and a blank, ',' or ')'
// comes after it. For example, "r1 a gnd 1k" becomes "r1 a  0  1k" and then has its blanks
// squeezed. A match at the start of the line is never replaced.
void inp_auto_gnd(card* deck) {
  for (card* c = deck; c; c = c->next) {
    std::string& s = c->line;
    if (c->is_comment() || s.find("gnd") == std::string::npos) continue;
    for (size_t p = s.find("gnd"); p != std::string::npos; p = s.find("gnd", p + 1)) {
      if (p == 0) continue;
      char b = s[p - 1];
      char a = p + 3 < s.size() ? s[p + 3] : '\0';
      if ((b == ' ' || b == '(' || b == ',') && (a == ' ' || a == ',' || a == ')')) s.replace(p, 3, " 0 ");
    }
    inp_squeeze_blanks(s);
  }
}

// Outside control blocks and after the title card, this looks at e/f/g/h cards whose gain part
// holds more than one item. Here the first letter must be lowercase. It inserts " poly(1) " after
// the output nodes. For example, "e1 1 0 2 0 1 0.5" becomes "e1 1 0 poly(1) 2 0 1 0.5". Too few
// fields is an error: the function returns false, and it terminates when strict error handling is
// on.
bool inp_gain_lists(card* deck) {
  int control = 0;
  for (card* c = deck ? deck->next : nullptr; c; c = c->next) {
    std::string& s = c->line;
    if (control_edge(s, &control) || control > 0 || s.empty()) continue;
    char f = s[0];
    if (f != 'e' && f != 'f' && f != 'g' && f != 'h') continue;
    const char* p = s.c_str();
    for (int i = 0; i < 3; ++i) p = skip_word(p);
    const char* err = nullptr;
    if (!*p) err = "Error: bad syntax of line\n   %s\n";
    else {
      bool keep = false;
      for (const char* k : {"poly", "value", "vol", "table", "laplace", "cur", "vccs", "vcvs", "ccvs", "cccs"})
        if (ciprefix(k, p)) keep = true;
      // Cards already written in one of these keyword forms are left unchanged.
      if (keep) continue;
      const char* ctrl = p;
      // e and g cards have two controlling nodes. f and h cards have one controlling source name.
      int skip = (f == 'e' || f == 'g') ? 2 : 1;
      for (int i = 0; i < skip; ++i) p = skip_word(p);
      if (!*p) err = "Error: not enough parameters in line\n   %s\n";
      else {
        // A braced gain is skipped as one item by matching nested braces, so blanks inside the
        // expression do not count as extra fields.
        if (*p == '{') {
          int d = 0;
          for (; *p; ++p) {
            if (*p == '{') ++d;
            else if (*p == '}' && --d == 0) {
              ++p;
              break;
            }
          }
          p = itok_skip_ws(p);
        } else {
          p = skip_word(p);
        }
        // Only a trailing ic= or m= is allowed after the single gain. Anything else means a
        // coefficient list, which needs the poly(1) form.
        if (*p && !ciprefix("ic=", p) && !ciprefix("m=", p)) {
          const char* nodes_end = ctrl;
          while (nodes_end > s.c_str() && itok_blank(nodes_end[-1])) --nodes_end;
          s = std::string(s.c_str(), nodes_end) + " poly(1) " + ctrl;
        }
        continue;
      }
    }
    if (err) {
      fe_err(err, s.c_str());
      fe_err("    line no %d, file %s\n", (int)c->file_linenum, c->source_file ? c->source_file : "");
      fe_err("No circuit loaded!\n");
      if (fe_flags.strict_errorhandling) fe_terminate(1);
      return false;
    }
  }
  return true;
}

void inp_dc_temper_sweep(card* deck) {
  for (card* c = deck; c; c = c->next) {
    if (!ciprefix(".dc", c->line)) continue;
    // "(temper)" and "temp    " are both 8 characters long, so positions stay valid. The search
    // resumes at p, which now holds "temp" and cannot match again.
    for (size_t p = c->line.find("(temper)"); p != std::string::npos; p = c->line.find("(temper)", p))
      c->line.replace(p, 8, "temp    ");
  }
}

namespace {

// One recorded i() reference. subckt is the enclosing .subckt card, or null at top level. where is
// the card that held the reference. name is the referenced device name.
struct current_ref {
  card* subckt = nullptr;
  card* where = nullptr;
  std::string name;
};

}  // namespace

// The first phase rewrites i(x) to i(v_x) in non-dot cards outside control blocks. Names starting
// with 'v' are left alone. The second phase indexes instance cards. The third makes v_x exist: it
// moves the device's first node to a new node and adds a zero-volt source "v_x" between the old
// and new node. Plain e/h devices get their reference turned back to i(x) instead.
void inp_current_refs(card* deck) {
  std::vector<current_ref> refs;
  int control = 0;
  card* cur_sub = nullptr;
  for (card* c = deck ? deck->next : nullptr; c; c = c->next) {
    std::string& s = c->line;
    if (control_edge(s, &control) || control > 0 || c->is_comment()) continue;
    if (ciprefix(".subckt", s)) {
      cur_sub = c;
      continue;
    }
    if (ciprefix(".ends", s)) {
      cur_sub = nullptr;
      continue;
    }
    if (s[0] == '.' || s.find("i(") == std::string::npos) continue;
    // Positions are found in the copy with spaces inside parentheses stripped. That is why the
    // card is replaced by the whole copy rather than edited in place.
    std::string t = itok_strip_spaces_in_parens(s.c_str());
    bool changed = false;
    // The search starts at index 1 so t[p - 1] is always valid. A match counts only when an
    // operator, bracket or blank comes before it. In 'a' cards, '%' does not count.
    for (size_t p = t.find("i(", 1); p != std::string::npos; p = t.find("i(", p + 2)) {
      char b = t[p - 1];
      bool ref = std::strchr("+-*/()<>?:|&^!%\\{= ", b) != nullptr;
      if (s[0] == 'a' && b == '%') ref = false;
      if (!ref) continue;
      size_t e = t.find(')', p);
      if (e == std::string::npos) continue;
      std::string name = t.substr(p + 2, e - p - 2);
      if (name.empty() || name[0] == 'v') continue;
      refs.push_back({cur_sub, c, name});
      t.insert(p + 2, "v_");
      changed = true;
    }
    if (changed) {
      // Only the last recorded name is printed, even when the card held several references.
      if (fe_flags.cvdebug) fe_out("i(%s) found in\n%s\n\n", refs.back().name.c_str(), s.c_str());
      s = t;
      if (fe_flags.cvdebug) fe_out("converted to\n%s\n\n", s.c_str());
    }
  }
  if (refs.empty()) return;
  // index of instance cards by (enclosing .subckt card, first token): one walk
  std::unordered_map<std::string, card*> top;
  std::unordered_map<card*, std::unordered_map<std::string, card*>> in_sub;
  {
    int ctl = 0;
    std::vector<card*> stack;
    for (card* c = deck ? deck->next : nullptr; c; c = c->next) {
      const std::string& s = c->line;
      if (control_edge(s, &ctl) || ctl > 0 || c->is_comment()) continue;
      if (ciprefix(".subckt", s)) {
        stack.push_back(c);
        continue;
      }
      if (ciprefix(".ends", s)) {
        if (!stack.empty()) stack.pop_back();
        continue;
      }
      std::string tok(s.c_str(), itok_skip_nonws(s.c_str()));
      // For a duplicate first token, emplace keeps the earliest card. Cards in nested subcircuits
      // are filed under the innermost open .subckt.
      if (stack.empty()) top.emplace(tok, c);
      else in_sub[stack.back()].emplace(tok, c);
    }
  }
  int counter = 0;
  for (const current_ref& r : refs) {
    card* inst = nullptr;
    if (r.subckt) {
      auto it = in_sub.find(r.subckt);
      if (it != in_sub.end()) {
        auto jt = it->second.find(r.name);
        if (jt != it->second.end()) inst = jt->second;
      }
    } else {
      auto it = top.find(r.name);
      if (it != top.end()) inst = it->second;
    }
    if (!inst) continue;
    std::string& s = inst->line;
    const char* p = s.c_str();
    std::string name, node1;
    itok_get_token(&p, &name);
    const char* after_first_node = p;
    itok_get_token(&after_first_node, &node1);
    const char* fourth = s.c_str();
    for (int i = 0; i < 3; ++i) fourth = itok_next_token(fourth);
    // Plain e/h cards are those with no '=' and no poly as the fourth token. They keep the
    // original i(name), so no measuring source is added for them.
    bool plain_eh = (name[0] == 'e' || name[0] == 'h') && s.find('=') == std::string::npos &&
                    !ciprefix("poly", fourth);
    if (!plain_eh) {
      std::string vname = "v_" + name;
      // Both checks keep repeated references to one device from splitting it twice or adding a
      // second source. These are a node that already holds "_vmeas" and a next card that already
      // starts with the source name.
      bool exists = inst->next && inst->next->line.compare(0, vname.size(), vname) == 0;
      if (node1.find("_vmeas") == std::string::npos) {
        std::string n = std::to_string(counter);
        // For example, "r1 a b 1k" with counter 0 becomes "r1 a_vmeas_0 b 1k", and the card "v_r1
        // a a_vmeas_0 0" is inserted after it.
        s = name + " " + node1 + "_vmeas_" + n + std::string(itok_skip_nonws(itok_skip_ws(itok_skip_nonws(s.c_str()))));
        if (!exists) {
          card_insert_after(inst, vname + " " + node1 + " " + node1 + "_vmeas_" + n + " 0", inst->linenum + 1,
                            inst->file_linenum, inst->source_file);
        }
        ++counter;
      }
    } else {
      std::string pat = "i(v_" + r.name + ")";
      std::string& w = r.where->line;
      for (size_t p2 = w.find(pat); p2 != std::string::npos; p2 = w.find(pat, p2 + 1)) {
        // Four characters "i(v_" become "  i(", which restores i(name) with two padding blanks.
        w.replace(p2, 4, "  i(");
        if (fe_flags.cvdebug) fe_out("i(%s) moved back to i(%s) in\n%s\n\n", r.name.c_str(), r.name.c_str(), w.c_str());
      }
    }
  }
}

// The first '(' and the last ')' on an .if/.elseif card become braces, so ".if (a == 1)" becomes
// ".if {a == 1}". A card missing either one terminates the program.
void inp_if_parens(card* deck) {
  for (card* c = deck ? deck->next : nullptr; c; c = c->next) {
    std::string& s = c->line;
    if (c->is_comment() || !(ciprefix(".if", s) || ciprefix(".elseif", s))) continue;
    size_t o = s.find('('), e = s.rfind(')');
    if (o == std::string::npos || e == std::string::npos) {
      fe_err("Error: Bad sytax in netlist line %s\n", s.c_str());
      print_line_no(c);
      fe_terminate(1);
    }
    s[o] = '{';
    s[e] = '}';
  }
}

// Works only inside control blocks, on lines starting with "meas". If the single token after an
// '=' contains an operator, it is moved into a new vector vexprintN. A "let" card for it goes
// before the meas card and an "unlet" card after it. The counter is static, so names stay unique
// across calls.
void inp_meas_exprs(card* deck) {
  static int vexprint = 1;
  int control = 0;
  card* prev = deck;
  for (card* c = deck ? deck->next : nullptr; c; prev = c, c = c->next) {
    if (control_edge(c->line, &control) || control == 0) continue;
    const char* b = itok_skip_ws(c->line.c_str());
    if (std::strncmp(b, "meas", 4) != 0) continue;
    size_t from = 0;
    while (true) {
      const char* eq = locate_equals(c->line.c_str() + from);
      if (!eq) break;
      size_t eq_at = (size_t)(eq - c->line.c_str());
      const char* t = eq + 1;
      std::string tok;
      const char* after = t;
      // Only the one token after '=' is taken, and whatever follows it is kept after the new name.
      if (!*t || !itok_get_token(&after, &tok)) break;
      bool op = false;
      for (char ch : tok)
        if (itok_is_operator(ch)) op = true;
      if (!op) {
        from = eq_at + 1;
        continue;
      }
      std::string vn = "vexprint" + std::to_string(vexprint++);
      std::string rest(after);
      c->line = c->line.substr(0, eq_at) + "=" + vn + (rest.empty() ? std::string() : " " + rest);
      card* let = card_new("let " + vn + "=" + tok, 0, c->file_linenum, c->source_file);
      // The let card inherits the meas card's scope and is linked in by hand between prev and c.
      let->scope = c->scope;
      let->next = c;
      prev->next = let;
      card_insert_after(c, "unlet " + vn, 0, c->file_linenum, c->source_file);
      from = eq_at + 1;
    }
  }
}

// Any non-comment card containing "option" and "rseries" enables the option. The value defaults to
// 1e-3 and takes the token after '=' when one is given; the last such card wins. Outside control
// blocks, each card starting with lowercase 'l' is commented out and replaced. For example, "l1 a
// b 1u" becomes "l1 a l1_intern__ 1u" plus "Rl1_intern__ l1_intern__ b 1e-3".
void inp_option_rseries(card* deck) {
  std::string value;
  bool given = false;
  for (card* c = deck; c; c = c->next) {
    const std::string& s = c->line;
    if (c->is_comment() || s.find("option") == std::string::npos) continue;
    size_t r = s.find("rseries");
    if (r == std::string::npos) continue;
    given = true;
    const char* p = itok_skip_ws(s.c_str() + r + 7);
    value = "1e-3";
    if (*p == '=') {
      p = itok_skip_ws(p + 1);
      std::string t;
      if (itok_get_token(&p, &t) && !t.empty()) value = t;
    }
  }
  if (!given) return;
  fe_out("\nOption rseries given: \nresistor %s Ohms added in series to each inductor L\n\n", value.c_str());
  int control = 0;
  for (card* c = deck ? deck->next : nullptr; c; c = c->next) {
    if (control_edge(c->line, &control) || control > 0) continue;
    if (c->line.empty() || c->line[0] != 'l') continue;
    const char* p = c->line.c_str();
    std::string name, n1, n2;
    itok_get_token(&p, &name);
    itok_get_token(&p, &n1);
    itok_get_token(&p, &n2);
    std::string l1 = name + " " + n1 + " " + name + "_intern__ " + p;
    std::string r1 = "R" + name + "_intern__ " + name + "_intern__ " + n2 + " " + value;
    c->make_comment();
    card* a = card_insert_after(c, std::move(l1), 1, c->file_linenum, c->source_file);
    // c moves onto the inserted resistor card so the new inductor card, which also starts with
    // 'l', is not split again.
    c = card_insert_after(a, std::move(r1), 2, c->file_linenum, c->source_file);
  }
}

// Inserts a control block that runs the analysis only when $curplot compares equal to "const". It
// writes the rawfile when that variable is set, with the name cut to 1000 characters. The block
// goes just before the last card beginning with ".end", or at the end of the deck if there is
// none. Line numbers are taken from *next_linenum, and the inserted .endc card is returned.
card* inp_append_run_block(card* deck, unsigned* next_linenum) {
  card* before_end = nullptr;
  card* last = deck;
  card* prev = nullptr;
  for (card* c = deck; c; prev = c, c = c->next) {
    // prev is null for the first card, so a leading .end card falls back to appending at the end
    // of the deck.
    if (ciprefix(".end", c->line) && prev) before_end = prev;
    last = c;
  }
  card* at = before_end ? before_end : last;
  std::vector<std::string> lines = {".control", "strcmp __flag $curplot const", "if $__flag eq 0", "  run", "end"};
  std::string raw;
  if (fe_var_string("rawfile", &raw)) {
    if (raw.size() > 1000) raw.resize(1000);
    lines.push_back("write " + raw);
  }
  lines.push_back(".endc");
  const char* internal = inp_intern_file_name("internal");
  for (std::string& l : lines) at = card_insert_after(at, std::move(l), (*next_linenum)++, 0, internal);
  return at;
}
