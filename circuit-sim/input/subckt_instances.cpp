// Subcircuit instance lines: geometry of X lines, the multiplier m given to a subcircuit's
// body, and instance parameters rewritten into the positional form the expansion reads.

#include <cctype>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "compat.h"
#include "frontend_services.h"
#include "inp_number.h"
#include "input_tokens.h"
#include "preprocess.h"
#include "word_helpers.h"

// Collects the name=value pairs of a line into names and values and returns how many it found. A
// name is the word just before its '=', found by stepping back over blanks and then over the word,
// never before text. A value is a brace-balanced group when it starts with '{', else the run up to
// the next blank. Values are normalised: "w=wid" is stored as {wid}, while "w=1u", "w=.5", "w={a}"
// and quoted values keep their text.
int line_param_pairs(const char* text, std::vector<std::string>& names, std::vector<std::string>& values) {
  int count = 0;
  const char* from = text;
  while (const char* eq = locate_equals(from)) {
    const char* ne = eq;
    while (ne > text && itok_blank(ne[-1])) --ne;
    const char* nb = ne;
    while (nb > text && !itok_blank(nb[-1])) --nb;
    if (count >= 10000) {
      fe_err("Error: to many params in a line, max is %d\n", 10000);
      fe_terminate(1);
    }
    const char* v = itok_skip_ws(eq + 1);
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
        fe_err("Error: Missing } in %s\n", from);
        fe_terminate(1);
      }
    } else {
      ve = itok_skip_nonws(v);
    }
    std::string val(v, ve);
    if (!(val[0] == '"' || std::isdigit((unsigned char)val[0]) || val[0] == '{' ||
          (val[0] == '.' && std::isdigit((unsigned char)val[1]))))
      val = "{" + val + "}";
    names.emplace_back(nb, ne);
    values.push_back(std::move(val));
    ++count;
    // Scanning resumes after the value, so an '=' inside a braced value such as {a=b} is not read
    // as a further pair.
    from = ve;
    if (!*from) break;
  }
  return count;
}

// Every card is reset to w=0, l=0, nf=1, and only x lines in hs or spe mode that are not incpslt
// get other values. " w=" must parse and " l=" must be present, though an unreadable l is kept as
// 0. An unreadable " nf=" keeps the reset values, and a missing nf gives 1. Example: "x1 a b sub
// w=2u l=1u" yields w=2e-06, l=1e-06, nf=1, while "x1 a b sub w=2u" stays 0, 0, 1.
void inp_xcall_geometry(card* deck) {
  for (card* c = deck; c; c = c->next) {
    c->w = c->l = 0.0f;
    c->nf = 1.0f;
    const std::string& s = c->line;
    if (s.empty() || s[0] != 'x' || !(newcompat.hs || newcompat.spe) || c->incpslt) continue;
    auto read = [&](const char* key, float* out) -> int {  // 0 absent, 1 ok, -1 unreadable
      size_t p = s.find(key);
      if (p == std::string::npos) return 0;
      const char* q = s.c_str() + p + std::strlen(key);
      int err = 0;
      double v = inp_parse_number(&q, &err, 0);
      if (err) return -1;
      *out = (float)v;
      return 1;
    };
    float w = 0, l = 0, nf = 1;
    if (read(" w=", &w) != 1) continue;
    int rl = read(" l=", &l);
    if (rl == 0) continue;
    if (rl < 0) l = 0;
    int rn = read(" nf=", &nf);
    if (rn < 0) continue;
    c->w = w;
    c->l = l;
    c->nf = rn == 1 ? nf : 1.0f;
  }
}

namespace {

// Searches the card's own scope first and then each parent, so the nearest enclosing definition
// wins; returns nullptr when no scope has the name or the card has no scope.
subckt_def* find_def(const card* c, const std::string& name) {
  for (subckt_scope* sc = c->scope; sc; sc = sc->parent) {
    auto it = sc->def_index.find(name);
    if (it != sc->def_index.end()) return it->second;
  }
  return nullptr;
}

}  // namespace

// The first pass gives m (default 1) to the subcircuit of any x line that passes m=, and scales
// each body line by it. The second pass rewrites every instance of a subcircuit listed in names
// into positional values.
void inp_subckt_m(std::vector<std::string>& names, card* deck) {
  for (card* c = deck; c; c = c->next) {
    if (c->line.empty() || c->line[0] != 'x') continue;
    std::vector<std::string> pn, pv;
    line_param_pairs(c->line.c_str(), pn, pv);
    bool has_m = false;
    for (auto& n : pn)
      if (n == "m") has_m = true;
    if (!has_m) continue;
    subckt_def* d = find_def(c, xcall_subckt_name(c->line.c_str()));
    if (!d || !d->subckt_card) continue;
    card* sc = d->subckt_card;
    std::vector<std::string> dn, dv;
    line_param_pairs(sc->line.c_str(), dn, dv);
    bool def_m = false;
    for (auto& n : dn)
      if (n == "m") def_m = true;
    // A definition that already has m is skipped, so its body is scaled only once even when
    // several instances pass m.
    if (def_m) continue;
    size_t pp = sc->line.find("params:");
    if (pp != std::string::npos && pp > 0 && itok_blank(sc->line[pp - 1])) {
      sc->line += " m=1";
    } else {
      sc->line += " params: m=1";
      if ((int)names.size() >= N_SUBCKT_W_PARMS) subckt_overflow_exit();
      const char* nb = skip_word(sc->line.c_str());
      names.emplace_back(nb, itok_skip_nonws(nb));
    }
    for (card* b = sc->next; b && !ciprefix(".ends", b->line); b = b->next) {
      std::string& s = b->line;
      // Lines starting with *, v, e, h, a, k, n, o, p, s, t, u, w or y, and .model cards, get no
      // m.
      if (s.empty() || std::strchr("*vehaknopstuwy", s[0]) || ciprefix(".model", s)) continue;
      if (s[0] == 'b') {
        const char* p = s.c_str();
        // Three steps skip the name and two nodes, which leaves p on the fourth word.
        for (int i = 0; i < 3; ++i) p = itok_next_token(p);
        if (std::strncmp(p, "v=", 2) == 0) continue;
      }
      size_t mp = s.find(" m=");
      if (newcompat.hs && !b->incpslt && mp != std::string::npos) {
        const char* q = s.c_str() + mp + 3;
        std::string w;
        itok_get_token(&q, &w);
        // In hs mode an existing value is multiplied: " m=2" becomes " m={m*2}", and " m='k'" or "
        // m={k}" becomes " m={m*(k)}".
        if (!w.empty() && (w[0] == '{' || w[0] == '\'')) w[0] = '(';
        size_t cb = w.find('}');
        if (cb != std::string::npos) w[cb] = ')';
        size_t sq = w.find('\'');
        if (sq != std::string::npos) w[sq] = ')';
        s = s.substr(0, mp) + " m={m*" + w + "} " + q;
      } else {
        s += " m={m}";
      }
    }
  }
  if (names.empty()) return;
  std::unordered_set<std::string> with_params(names.begin(), names.end());
  for (card* c = deck; c; c = c->next) {
    if (c->line.empty() || c->line[0] != 'x') continue;
    std::string sub = xcall_subckt_name(c->line.c_str());
    if (!with_params.count(sub)) continue;
    subckt_def* d = find_def(c, sub);
    if (!d || !d->subckt_card) continue;
    std::vector<std::string> dn, dv, in, iv;
    const char* after_kw = itok_skip_nonws(d->subckt_card->line.c_str());
    line_param_pairs(after_kw, dn, dv);
    line_param_pairs(c->line.c_str(), in, iv);
    const char* base = c->line.c_str();
    // The instance is cut before its first assignment by stepping back over blanks, the name and
    // the blanks before it.
    const char* eq = locate_equals(base);
    std::string cut = c->line;
    if (eq) {
      const char* p = eq;
      while (p > base && itok_blank(p[-1])) --p;
      while (p > base && !itok_blank(p[-1])) --p;
      while (p > base && itok_blank(p[-1])) --p;
      cut.assign(base, p);
    }
    // Values follow the definition's order, with an instance value replacing the default. With
    // ".subckt sub a b params: w=1 l=2", the line "x1 a b sub l=5" becomes "x1 a b sub 1 5".
    for (size_t k = 0; k < dn.size(); ++k) {
      std::string v = dv[k];
      for (size_t j = 0; j < in.size(); ++j)
        if (in[j] == dn[k]) v = iv[j];
      cut += " " + v;
    }
    c->line = cut;
  }
}
