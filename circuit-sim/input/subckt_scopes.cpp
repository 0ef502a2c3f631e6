// Subcircuit scope tree, the params: lists of .subckt cards, and removal of subcircuit
// definitions that nothing instantiates.

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "compat.h"
#include "frontend_services.h"
#include "input_tokens.h"
#include "line_cleanup.h"
#include "preprocess.h"
#include "word_helpers.h"

namespace {

// First word after the keyword of a .subckt card, ending at a blank or a quote.
std::string subckt_name(const std::string& line) {
  const char* s = itok_skip_ws(itok_skip_nonws(line.c_str()));
  const char* b = s;
  while (*s && !itok_blank(*s) && *s != '"' && *s != '\'') ++s;
  return std::string(b, s);
}

void add_name(std::vector<std::string>& names, const std::string& n) {
  if ((int)names.size() >= N_SUBCKT_W_PARMS) subckt_overflow_exit();
  names.push_back(n);
}

// A "params:" counts only when a blank precedes it; one at position 0 or glued to a word does not.
bool params_after_blank(const std::string& s) {
  for (size_t p = s.find("params:"); p != std::string::npos; p = s.find("params:", p + 1))
    if (p > 0 && itok_blank(s[p - 1])) return true;
  return false;
}

}  // namespace

// Top-level cards get the root scope. Each .subckt card gets a new child scope, which its body
// cards and its .ends share, and .ends returns to the parent. Cards inside .control sections get
// no scope. An .ends at the root ends the run, while an unclosed .subckt only prints a message and
// the tree is still returned.
subckt_scope* inp_build_scopes(card* deck) {
  subckt_scope* root = new subckt_scope;
  subckt_scope* cur = root;
  int control = 0;
  for (card* c = deck; c; c = c->next) {
    if (ciprefix(".control", c->line)) ++control;
    if (control > 0) {
      if (ciprefix(".endc", c->line)) --control;
      continue;
    }
    if (c->line.empty() || c->line[0] != '.') {
      c->scope = cur;
      continue;
    }
    if (ciprefix(".subckt", c->line)) {
      std::string name = subckt_name(c->line);
      bool redefined = cur->def_index.count(name) != 0;
      // A second definition of a name in the same scope is still built, but its card is renamed by
      // turning the name's first letter into '_' (".subckt amp" becomes ".subckt _mp"), and
      // def_index keeps the first one.
      if (redefined) {
        fe_err("Warning: redefinition of .subckt %s, ignored\n", name.c_str());
        size_t at = (size_t)(itok_skip_ws(itok_skip_nonws(c->line.c_str())) - c->line.c_str());
        if (at < c->line.size()) c->line[at] = '_';
      }
      subckt_def* d = new subckt_def;
      d->name = name;
      d->subckt_card = c;
      d->next = cur->defs;
      cur->defs = d;
      if (!redefined) cur->def_index.emplace(name, d);
      subckt_scope* child = new subckt_scope;
      child->parent = cur;
      c->scope = child;
      cur = child;
      continue;
    }
    if (ciprefix(".ends", c->line)) {
      if (cur == root) {
        fe_err("Error: .subckt/.ends not balanced\n");
        fe_terminate(1);
      }
      c->scope = cur;
      cur = cur->parent;
      continue;
    }
    c->scope = cur;
  }
  if (cur != root) fe_err("nesting error\n");
  return root;
}

// Frees a scope with its defs and model_refs, recursing into each def's child scope through its
// .subckt card. Cards are not freed, and they are read here, so this must run while the deck still
// exists.
void inp_free_scopes(subckt_scope* root) {
  if (!root) return;
  for (subckt_def* d = root->defs; d;) {
    subckt_def* n = d->next;
    if (d->subckt_card && d->subckt_card->scope && d->subckt_card->scope != root)
      inp_free_scopes(d->subckt_card->scope);
    delete d;
    d = n;
  }
  for (model_ref* m = root->models; m;) {
    model_ref* n = m->next;
    delete m;
    m = n;
  }
  delete root;
}

// Rewrites the plain name=value list of a .subckt card into "params:" form, ordered by
// inp_param_order, and records the subcircuit in names. Outside hs and s3 modes, or for incpslt
// cards, an existing "params:" on .subckt and x lines is blanked first, so those cards are rebuilt
// as well. In hs or s3 mode a card that already has "params:" is left as it is.
void inp_collect_subckt_params(std::vector<std::string>& names, card* deck) {
  int control = 0;
  for (card* c = deck; c; c = c->next) {
    if (ciprefix(".control", c->line)) ++control;
    else if (ciprefix(".endc", c->line)) --control;
    if (control > 0 || c->is_comment() || ciprefix(".lib", c->line)) continue;
    std::string& s = c->line;
    bool open = true;
    // Quotes alternate between '{' and '}', so w='a+b' becomes w={a+b}.
    for (char& ch : s) {
      if (ch == '\'') {
        ch = open ? '{' : '}';
        open = !open;
      }
    }
    bool is_subckt = ciprefix(".subckt", s);
    if ((!(newcompat.hs || newcompat.s3) || c->incpslt) && (is_subckt || s[0] == 'x')) {
      for (size_t p = s.find("params:"); p != std::string::npos; p = s.find("params:", p + 1)) {
        if (p > 0 && itok_blank(s[p - 1])) s.replace(p, 7, "       ");
      }
    }
    if (!is_subckt || s.find('=') == std::string::npos || params_after_blank(s)) continue;
    add_name(names, subckt_name(s));
    const char* base = s.c_str();
    const char* eq = locate_equals(base);
    if (!eq) continue;
    const char* p = eq;
    while (p > base && itok_blank(p[-1])) --p;
    while (p > base && !itok_blank(p[-1])) --p;
    // head is the text before the first assignment's name, with trailing blanks removed: ".subckt
    // sub a b" for ".subckt sub a b w=1 l=2".
    std::string head(base, p);
    while (!head.empty() && itok_blank(head.back())) head.pop_back();
    // the assignments
    card* chain = nullptr;
    card* chain_last = nullptr;
    const char* q = p;
    // Each assignment becomes a temporary card "name=value", with the value kept as written, so
    // the orderer can treat it like a .param card.
    while (*q) {
      const char* e = std::strchr(q, '=');
      if (!e) break;
      const char* nb = e;
      while (nb > q && itok_blank(nb[-1])) --nb;
      const char* na = nb;
      while (na > q && !itok_blank(na[-1])) --na;
      const char* v = itok_skip_ws(e + 1);
      const char* ve = v;
      if (*v == '{') {
        int depth = 0;
        for (; *ve; ++ve) {
          if (*ve == '{') ++depth;
          else if (*ve == '}' && --depth == 0) {
            ++ve;
            break;
          }
        }
        if (depth != 0) {
          fe_err("Error: Missing } in line %s\n", s.c_str());
          fe_terminate(1);
        }
      } else {
        ve = itok_skip_nonws(v);
      }
      std::string text = std::string(na, nb) + "=" + std::string(v, ve);
      card* t = card_new(std::move(text), 0, 0, inp_intern_file_name("internal"));
      if (chain_last) chain_last->next = t;
      else chain = t;
      chain_last = t;
      q = itok_skip_ws(ve);
    }
    // order the assignments by dependency (device-line pass off: no region)
    card anchor;
    inp_param_order(chain, &anchor, nullptr, nullptr);
    std::string list;
    for (card* t = anchor.next; t; t = t->next) {
      if (!list.empty()) list += ' ';
      list += t->line;
    }
    // The ordered cards are freed once joined, and clearing anchor.next leaves the local anchor
    // holding no freed pointer.
    card_free_list(anchor.next);
    anchor.next = nullptr;
    s = head + " params: " + list;
  }
}

// Takes a .subckt card and returns its .ends card. .para cards of the body are unlinked into a
// chain; nested definitions go through the recursive call, so their .para cards stay with them. At
// .ends the chain is ordered against sc, and the .para cards now following sc join sc's params
// list and become comments. For example, ".subckt s a" with body ".param k=2" becomes ".subckt s a
// params: k=2". A missing .ends ends the run.
card* inp_gather_subckt_params(std::vector<std::string>& names, card* sc) {
  card* chain = nullptr;
  card* chain_last = nullptr;
  card* prev = sc;
  for (card* c = sc->next; c;) {
    if (c->is_comment()) {
      prev = c;
      c = c->next;
      continue;
    }
    if (ciprefix(".subckt", c->line)) {
      card* ends = inp_gather_subckt_params(names, c);
      prev = ends;
      c = ends->next;
      continue;
    }
    if (ciprefix(".ends", c->line)) {
      if (!chain) return c;
      inp_param_order(chain, sc, nullptr, nullptr);
      for (card* p = sc->next; p && ciprefix(".para", p->line); p = p->next) {
        const char* t = itok_skip_ws(itok_skip_nonws(p->line.c_str()));
        if (sc->line.find("params:") != std::string::npos) {
          sc->line += ' ';
          sc->line += t;
        } else {
          sc->line += " params: ";
          sc->line += t;
          add_name(names, subckt_name(sc->line));
        }
        p->make_comment();
      }
      return c;
    }
    if (ciprefix(".para", c->line)) {
      // prev skips c, c is cut loose and appended to the chain, and the walk continues at the card
      // that followed c.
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
  fe_err("Error: Missing .ends statement\n    for line no. %d from file %s\n", (int)sc->file_linenum,
         sc->source_file ? sc->source_file : "");
  fe_terminate(1);
}

// ---- unused subcircuits --------------------------------------------------------------------

namespace {

bool skip_for_uses(const std::string& s) {
  return s.empty() || std::strchr("*vibefghkt", s[0]) != nullptr;
}

std::string def_name(const std::string& line) {
  const char* s = itok_skip_ws(itok_skip_nonws(line.c_str()));
  return std::string(s, itok_skip_nonws(s));
}

}  // namespace

// Comments out each outermost .subckt or .macro definition whose name no x line reaches, either
// from the top level or through the bodies of used definitions. First, .para cards without '=' are
// commented out.
void inp_unused_subckt_drop(card* deck) {
  for (card* c = deck; c; c = c->next) {
    if (ciprefix(".para", c->line) && c->line.find('=') == std::string::npos) c->make_comment();
  }
  name_set used;
  bool in_def = false;
  int control = 0;
  for (card* c = deck; c; c = c->next) {
    const std::string& s = c->line;
    if (ciprefix(".control", s)) ++control;
    else if (ciprefix(".endc", s)) --control;
    if (control > 0 || skip_for_uses(s)) continue;
    if (ciprefix(".subckt", s) || ciprefix(".macro", s)) {
      in_def = true;
      continue;
    }
    if (ciprefix(".ends", s) || ciprefix(".eom", s)) {
      in_def = false;
      continue;
    }
    if (in_def || s[0] == '.') continue;
    if (s[0] == 'x') name_set_add(used, xcall_subckt_name(s.c_str()));
  }
  // Definitions by name: the first one of each name, with the X names it uses.
  std::unordered_map<std::string, std::vector<std::string>> uses;
  {
    std::string cur;
    bool inside = false;
    for (card* c = deck; c; c = c->next) {
      const std::string& s = c->line;
      if (skip_for_uses(s)) continue;
      if (!inside && (ciprefix(".subckt", s) || ciprefix(".macro", s))) {
        cur = def_name(s);
        // Only the first definition of a name is scanned for uses; later ones with the same name
        // add none.
        inside = !uses.count(cur);
        if (inside) uses[cur];
        continue;
      }
      if (!inside) continue;
      if (ciprefix(".ends", s) || ciprefix(".eom", s)) {
        inside = false;
        continue;
      }
      if (s[0] == 'x') uses[cur].push_back(xcall_subckt_name(s.c_str()));
    }
  }
  // used.items is re-read on each pass, so added names are expanded too. If the top level uses a
  // and a's body uses b, then b is added and b's own uses are followed.
  for (size_t i = 0; i < used.items.size(); ++i) {
    auto it = uses.find(used.items[i]);
    if (it == uses.end()) continue;
    for (const std::string& n : it->second) name_set_add(used, n);
  }
  int depth = 0;
  bool unused = false;
  for (card* c = deck; c; c = c->next) {
    std::string& s = c->line;
    if (s.empty() || s[0] == '*') continue;
    bool open = ciprefix(".subckt", s) || ciprefix(".macro", s);
    bool close = ciprefix(".ends", s) || ciprefix(".eom", s);
    if (open) {
      // The decision is made only at depth 0, so nested definitions and the closing card share the
      // fate of their outermost definition.
      if (depth == 0) unused = !name_set_has(used, def_name(s));
      ++depth;
    }
    if (unused) c->make_comment();
    if (close) {
      --depth;
      if (depth <= 0) {
        depth = 0;
        unused = false;
      }
    }
  }
}
