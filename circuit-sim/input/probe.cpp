// .probe cards: terminal currents through 0-V sources, differential voltages through unity
// controlled sources, terminal powers through behavioural sources, and the .save cards for
// the resulting vectors.

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "frontend_services.h"
#include "input_tokens.h"
#include "preprocess.h"
#include "word_helpers.h"

namespace {

// Lower-cased copy, byte by byte.
std::string lc(std::string s) {
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// Terminal number of a designator ("0": none).
std::string pin_number(char dev, const std::string& d0) {
  std::string d = lc(d0);
  // The device letter selects the mapping from a letter or number designator to a node position.
  // Diodes take a and c or k; j and z take d g s; MOSFETs also take b, positions 5 to 7, tc and
  // tj; bipolars take c b e s and t. Letters in the list at 'e' accept only designators starting
  // with a digit, returned as written. Unknown designators give "0", except for q, where they give
  // "nn".
  switch (dev) {
    case 'd':
      if (d == "1" || d == "a") return "1";
      if (d == "2" || d == "c" || d == "k") return "2";
      return "0";
    case 'j': case 'z':
      if (d == "1" || d == "d") return "1";
      if (d == "2" || d == "g") return "2";
      if (d == "3" || d == "s") return "3";
      return "0";
    case 'm':
      if (d == "1" || d == "d") return "1";
      if (d == "2" || d == "g") return "2";
      if (d == "3" || d == "s") return "3";
      if (d == "4" || d == "b") return "4";
      if (d == "5" || d == "6" || d == "7") return d;
      if (d == "tc") return "5";
      if (d == "tj") return "4";
      return "0";
    case 'q':
      if (d == "1" || d == "c") return "1";
      if (d == "2" || d == "b") return "2";
      if (d == "3" || d == "e") return "3";
      if (d == "4" || d == "s") return "4";
      if (d == "t") return "5";
      return "nn";
    case 'e': case 'g': case 'o': case 'p': case 's': case 't': case 'u': case 'w': case 'x': case 'y':
      if (!d.empty() && std::isdigit((unsigned char)d[0])) return d;
      return "0";
    default:
      return "0";
  }
}

// Splits a line with itok_get_token: index 0 is the instance name, and indices from 1 upward are
// the nodes.
std::vector<std::string> words_of(const std::string& s) {
  std::vector<std::string> w;
  const char* p = s.c_str();
  std::string t;
  while (itok_get_token(&p, &t)) w.push_back(t);
  return w;
}

// Name of terminal DESIG (number or letter) of the instance in generated names.
bool pin_name(const card* inst, const std::string& desig, std::string* out) {
  // The first character of the line selects the table, matched against the lower-cased designator.
  // For table devices an unmatched designator gives "nn". Every path returns true.
  char dev = inst->line[0];
  std::string d = lc(desig);
  auto pick = [&](std::initializer_list<std::pair<const char*, const char*>> t) {
    for (auto& e : t)
      if (d == e.first) {
        *out = e.second;
        return true;
      }
    *out = "nn";
    return true;
  };
  switch (dev) {
    case 'd': return pick({{"1", "a"}, {"a", "a"}, {"2", "c"}, {"c", "c"}, {"k", "c"}});
    case 'j': case 'z': return pick({{"1", "d"}, {"d", "d"}, {"2", "g"}, {"g", "g"}, {"3", "s"}, {"s", "s"}});
    case 'm':
      return pick({{"1", "d"}, {"d", "d"}, {"2", "g"}, {"g", "g"}, {"3", "s"}, {"s", "s"}, {"4", "b_tj"},
                   {"b", "b_tj"}, {"5", "tc"}, {"6", "n6"}, {"7", "n7"}});
    case 'q':
      return pick({{"1", "c"}, {"c", "c"}, {"2", "b"}, {"b", "b"}, {"3", "e"}, {"e", "e"}, {"4", "s"}, {"s", "s"},
                   {"5", "t"}});
    // For a subcircuit instance, the name is port word K of the matching .subckt card, which is
    // word K+1 past ".subckt" and the subcircuit name. Only the definition that the scope's
    // def_index maps the name to is used. A missing scope or definition, or an out-of-range
    // number, gives "n" + DESIG.
    case 'x': {
      std::vector<std::string> w = words_of(inst->line);
      std::string sub = xcall_subckt_name(inst->line.c_str());
      subckt_scope* sc = inst->scope;
      if (!sc || !sc->defs) {
        fe_err("Instance '%s' does not have an corresponding subcircuit '%s'!\n", w[0].c_str(), sub.c_str());
        fe_err("    Is the model missing? .probe cannot determine subcircuit pin names.\n");
        *out = "n" + desig;
        return true;
      }
      for (subckt_def* def = sc->defs; def; def = def->next) {
        if (def->name != sub || sc->def_index[sub] != def) continue;
        std::vector<std::string> sw = words_of(def->subckt_card->line);
        // A non-numeric designator gives k = 0 and therefore the fallback name.
        int k = std::atoi(desig.c_str());
        if (k >= 1 && (size_t)k + 1 < sw.size()) {
          *out = sw[(size_t)k + 1];
          return true;
        }
      }
      *out = "n" + desig;
      return true;
    }
    default:
      *out = "n" + desig;
      return true;
  }
}

// table maps top-level instance names to their cards. saves gathers the vectors for the final
// .save card. counter numbers the requests so each ediff source gets a distinct name.
struct probe_state {
  std::unordered_map<std::string, card*> table;
  std::vector<std::string> saves;
  int counter = 0;
  unsigned runner = 0;
};

// f, g, s and w lines count only their first two nodes as probe terminals; other devices use
// device_terminal_count.
int terminal_count(const card* c) {
  char f = c->line[0];
  if (f == 'f' || f == 'g' || f == 's' || f == 'w') return 2;
  return device_terminal_count(c->line.c_str());
}

// Replaces word K (1-based node index) of the instance; returns the old node.
std::string replace_node(card* c, int k, const std::string& repl) {
  std::vector<std::string> w = words_of(c->line);
  if ((size_t)k >= w.size()) return {};
  std::string old = w[(size_t)k];
  // The text position of word K is found by stepping tokens, and exactly the old node's length is
  // replaced there, so the rest of the line keeps its spacing. An out-of-range K leaves the line
  // as it was and returns an empty string.
  const char* p = c->line.c_str();
  for (int i = 0; i < k; ++i) p = itok_next_token(p);
  size_t at = (size_t)(p - c->line.c_str());
  c->line.replace(at, old.size(), repl);
  return old;
}

// Current probe on node K of the instance; returns the card inserted, or nullptr.
card* probe_node(card* inst, int k, bool two_terminal_form, std::vector<std::string>* saves, card** after) {
  // Splices a 0-V source between the original node and a new probe_int_ node and records its
  // branch for .save. For "r1 a b 1k" with K=2 in the two-terminal form, it inserts "vcurr_r1:n2_b
  // b probe_int_b_r1 0" and the line becomes "r1 a probe_int_b_r1 1k". The other form adds the
  // position to both names. *AFTER moves to the new card, so successive probes stay in order.
  std::vector<std::string> w = words_of(inst->line);
  const std::string& name = w[0];
  if ((size_t)k >= w.size()) {
    fe_err("Warning: Cannot read node %d in line %s\n", k, inst->line.c_str());
    fe_err("    Instance not ready for .probe command\n");
    return nullptr;
  }
  std::string node = w[(size_t)k];
  std::string pname;
  pin_name(inst, std::to_string(k), &pname);
  std::string vline, newnode;
  if (two_terminal_form) {
    newnode = "probe_int_" + node + "_" + name;
    vline = "vcurr_" + name + ":" + pname + "_" + node + " " + node + " " + newnode + " 0";
    saves->push_back(name + "#branch");
  } else {
    newnode = "probe_int_" + node + "_" + name + "_" + std::to_string(k);
    vline = "vcurr_" + name + ":" + pname + ":" + node + "_" + std::to_string(k) + " " + node + " " + newnode + " 0";
    saves->push_back(name + ":" + pname + "#branch");
  }
  replace_node(inst, k, newnode);
  *after = card_insert_after(*after, std::move(vline), 0, inst->file_linenum, inst->source_file);
  return *after;
}

// Inserts one .save card listing NAMES after AFTER; nothing is inserted for an empty list.
void add_save(card* after, const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::string s = ".save";
  for (auto& n : names) s += " " + n;
  card_insert_after(after, std::move(s), 0, after->file_linenum, after->source_file);
}

// Splices a 0-V source on each of the first N nodes, as probe_node does. One behavioural source
// then sets a reference node to the mean of the new node voltages, for example "v =
// 1/2*(v(x)+v(y))" for N=2. A second source sets node N:power to the sum of (v(node) - v(ref)) *
// i(source). Returns 3 when the line has fewer than N nodes, and 0 otherwise.
int add_power(card* inst, int n) {
  std::vector<std::string> w = words_of(inst->line);
  const std::string N = w[0];
  std::vector<std::string> newnodes, vnames;
  card* after = inst;
  for (int k = 1; k <= n; ++k) {
    // The line is split again on each pass because replace_node has just changed an earlier word.
    w = words_of(inst->line);
    if ((size_t)k >= w.size()) return 3;
    std::string node = w[(size_t)k];
    std::string pname;
    pin_name(inst, std::to_string(k), &pname);
    std::string nn = "probe_int_" + node + "_" + N + "_" + std::to_string(k);
    std::string vn = "vcurr_" + N + ":probe_int_" + pname + ":" + std::to_string(k) + "_" + node;
    replace_node(inst, k, nn);
    after = card_insert_after(after, vn + " " + node + " " + nn + " 0", 0, inst->file_linenum, inst->source_file);
    newnodes.push_back(nn);
    vnames.push_back(vn);
  }
  std::string mean = "bprobe_int_" + N + "vref " + N + "probe_int_vref 0 v = 1/" + std::to_string(n) + "*(";
  for (int k = 0; k < n; ++k) mean += (k ? "+v(" : "v(") + newnodes[(size_t)k] + ")";
  mean += ")";
  std::string pw = "bprobe_int_" + N + "power " + N + ":power 0 v = 0+";
  for (int k = 0; k < n; ++k) {
    if (k) pw += "+";
    pw += "(v(" + newnodes[(size_t)k] + ")-v(" + N + "probe_int_vref))*i(" + vnames[(size_t)k] + ")";
  }
  after = card_insert_after(after, std::move(mean), 0, inst->file_linenum, inst->source_file);
  after = card_insert_after(after, std::move(pw), 0, inst->file_linenum, inst->source_file);
  std::vector<std::string> sv;
  // The .save card lists N:power once for each terminal.
  for (int k = 0; k < n; ++k) sv.push_back(N + ":power");
  add_save(after, sv);
  return 0;
}

}  // namespace

// Works in three stages. First it collects every .probe card and comments it out. Then it indexes
// top-level instances by name. Finally it adds probes for alli and for each v(), vd(), i() and p()
// request. Cards inside .control blocks and .subckt definitions are neither indexed nor probed.
// The saves from requests end up in one .save card near the top.
void inp_probe(card* deck) {
  if (!deck) return;
  std::vector<std::string> texts;
  bool has_save = false;
  int control = 0;
  for (card* c = deck; c; c = c->next) {
    // control tracks .control nesting, so a "save " command counts as a save only inside a control
    // block.
    if (ciprefix(".control", c->line)) ++control;
    else if (ciprefix(".endc", c->line)) --control;
    if (ciprefix(".probe", c->line)) {
      texts.push_back(c->line);
      c->make_comment();
    }
    if (ciprefix(".save", c->line) || (control > 0 && ciprefix("save ", c->line))) has_save = true;
  }
  if (texts.empty()) return;
  // When the deck had no save of its own, ".save all" is inserted after the first card.
  if (!has_save) card_insert_after(deck, ".save all", 0, 0, inp_intern_file_name("internal"));
  fe_set_bool("probe_is_given", true);
  bool alli = false;
  std::vector<std::string> requests;
  for (std::string t : texts) {
    // Skips the .probe word and the blanks after it.
    const char* p = itok_skip_ws(itok_skip_nonws(t.c_str()));
    if (!*p) {
      fe_out("Note: Empty .probe command, treated as .probe alli\n");
      alli = true;
      continue;
    }
    std::string rest = p;
    // alli as a whole word anywhere turns on probing of all currents. It is overwritten with four
    // spaces so the remaining text still splits into requests.
    if (const char* a = find_whole_word(rest.c_str(), "alli")) {
      size_t at = (size_t)(a - rest.c_str());
      rest.replace(at, 4, "    ");
      alli = true;
    }
    const char* r = itok_skip_ws(rest.c_str());
    // A first word that does not start with v, i or p is reported and skipped.
    if (*r && !std::strchr("vipVIP", *r)) {
      fe_err("Warning: Strange parameter in line %s, ingnored\n", t.c_str());
      r = skip_word(r);
    }
    bool any = false;
    // Each request runs from the current position through the next ')'. So ".probe v(a) i(r1)"
    // gives "v(a)" and "i(r1)", and any text after the last ')' is dropped.
    while (*r) {
      r = itok_skip_ws(r);
      const char* e = std::strchr(r, ')');
      if (!e) break;
      requests.emplace_back(r, e + 1);
      any = true;
      r = e + 1;
    }
    if (!any && !alli) {
      fe_err("Warning: Strange parameter in line %s, ingnored\n", t.c_str());
      alli = false;
    }
  }
  probe_state st;
  {
    int ctl = 0, depth = 0;
    for (card* c = deck; c; c = c->next) {
      const std::string& s = c->line;
      if (ciprefix(".control", s)) ++ctl;
      else if (ciprefix(".endc", s)) --ctl;
      if (ciprefix(".subckt", s)) ++depth;
      else if (ciprefix(".ends", s)) --depth;
      if (ctl > 0 || depth > 0 || s.empty() || s[0] == '*' || s[0] == '.') continue;
      // Instances are keyed by their first word, case preserved. emplace keeps the first card when
      // a name repeats.
      st.table.emplace(std::string(s.c_str(), itok_skip_nonws(s.c_str())), c);
    }
  }
  // With alli, or with no request at all, every terminal of every top-level instance is probed.
  // The exceptions are e, h, v, k and a lines, x lines when probe_alli_nox is set, and vcurr_
  // sources.
  if (alli || requests.empty()) {
    bool nox = fe_var_bool("probe_alli_nox");
    int ctl = 0, depth = 0;
    int unconnected = 0;
    for (card* c = deck; c; c = c->next) {
      const std::string& s = c->line;
      if (ciprefix(".control", s)) ++ctl;
      else if (ciprefix(".endc", s)) --ctl;
      if (ciprefix(".subckt", s)) ++depth;
      else if (ciprefix(".ends", s)) --depth;
      if (ctl > 0 || depth > 0 || s.empty() || s[0] == '*' || s[0] == '.') continue;
      if (std::strchr("ehvka", s[0]) || (nox && s[0] == 'x')) continue;
      if (s.compare(0, 6, "vcurr_") == 0) continue;
      int n = terminal_count(c);
      if (n <= 0) continue;
      std::vector<std::string> w = words_of(s);
      // The line must hold more words than terminals (the name plus N nodes); fewer ends the
      // program.
      if ((int)w.size() <= n) {
        fe_err("Error: Not enough tokens in line %d\n%s\n", (int)c->file_linenum, s.c_str());
        fe_err("    Please correct your input file\n");
        fe_terminate(1);
      }
      std::vector<std::string> saves;
      card* after = c;
      // Two-terminal devices get one source on their second node; other devices get one per
      // terminal.
      if (n == 2) {
        probe_node(c, 2, true, &saves, &after);
      } else {
        for (int k = 1; k <= n; ++k) {
          std::string node = words_of(c->line)[(size_t)k];
          probe_node(c, k, false, &saves, &after);
          // On x instances, a node whose name contains "unconnected" also gets a resistor to
          // ground. The names are numbered by a running count, so each is unique.
          if (s[0] == 'x' && node.find("unconnected") != std::string::npos)
            after = card_insert_after(after, "r" + node + std::to_string(unconnected++) + " " + node + " 0 1e15", 0,
                                      c->file_linenum, c->source_file);
        }
      }
      add_save(after, saves);
      // probe_node always succeeds here, so after->next is the new .save card. The for-step then
      // resumes past everything generated for this instance.
      c = after->next ? after->next : after;
    }
  }
  // Each request bumps counter, so ediff names from different requests never clash.
  for (const std::string& req : requests) {
    ++st.counter;
    std::string r = req;
    std::string low = lc(r);
    size_t lp = r.find('(');
    // inside is the text between the first '(' and the final ')', trimmed of blanks.
    std::string inside = r.substr(lp + 1, r.size() - lp - 2);
    auto trim = [](std::string x) {
      size_t b = x.find_first_not_of(" \t"), e = x.find_last_not_of(" \t");
      return b == std::string::npos ? std::string() : x.substr(b, e - b + 1);
    };
    inside = trim(inside);
    // A v(...) request adds no cards; its text is saved exactly as written.
    if (low.compare(0, 2, "v(") == 0) {
      st.saves.push_back(r);
      continue;
    }
    if (low.compare(0, 3, "vd(") == 0) {
      size_t comma = inside.find(',');
      size_t colon = inside.find(':');
      // For vd(n1,n2), a unity-gain e source drives the new node vd_n1:n2 and is placed after the
      // first card. As the third request, vd(a,b) gives "ediff3_nodes vd_a:b 0 a b 1".
      if (comma != std::string::npos && colon == std::string::npos) {
        std::string n1 = trim(inside.substr(0, comma)), n2 = trim(inside.substr(comma + 1));
        card_insert_after(deck,
                          "ediff" + std::to_string(st.counter) + "_nodes vd_" + n1 + ":" + n2 + " 0 " + n1 + " " + n2 + " 1",
                          0, 0, inp_intern_file_name("internal"));
        st.saves.push_back("vd_" + n1 + ":" + n2);
        continue;
      }
      // For vd(inst), the voltage across a two-terminal instance is taken between its first two
      // nodes.
      if (colon == std::string::npos) {
        auto it = st.table.find(inside);
        if (it == st.table.end()) {
          fe_err("Warning: Could not find the instance line for %s,\n   .probe %s will be ignored\n", inside.c_str(),
                 r.c_str());
          continue;
        }
        card* inst = it->second;
        if (terminal_count(inst) != 2) {
          fe_err("Warning: Instance %s has more than 2 nodes,\n   .probe %s will be ignored\n", inside.c_str(), r.c_str());
          continue;
        }
        std::vector<std::string> w = words_of(inst->line);
        if (w.size() < 3) {
          fe_err("Warning: Instance %s has too few nodes,\n   .probe %s will be ignored\n", inside.c_str(), r.c_str());
          continue;
        }
        card_insert_after(inst,
                          "ediff" + std::to_string(st.counter) + "_" + inside + " vd_" + inside + " 0 " + w[1] + " " +
                              w[2] + " 1",
                          0, inst->file_linenum, inst->source_file);
        st.saves.push_back("vd_" + inside);
        continue;
      }
      // vd(inst:t1[:t2]) measures between two terminals of one instance. A missing t2 means
      // ground, and so does a designator that maps to "0", so at least one end must be a real
      // terminal.
      if (comma == std::string::npos) {
        // instance:t1:t2
        std::string inst_name = inside.substr(0, colon);
        size_t c2 = inside.find(':', colon + 1);
        std::string t1 = inside.substr(colon + 1, c2 == std::string::npos ? std::string::npos : c2 - colon - 1);
        std::string t2 = c2 == std::string::npos ? "0" : inside.substr(c2 + 1);
        auto it = st.table.find(inst_name);
        if (it == st.table.end()) {
          fe_err("Warning: Could not find the instance line for %s,\n   .probe %s will be ignored\n", inst_name.c_str(),
                 r.c_str());
          continue;
        }
        card* inst = it->second;
        std::string p1 = pin_number(inst->line[0], t1), p2 = pin_number(inst->line[0], t2);
        if (p1 == "0" && p2 == "0") {
          fe_err("Warning: Either first or second node have to be non-zero,\n   .probe %s will be ignored\n", r.c_str());
          continue;
        }
        if (p1 == p2) {
          fe_err("Warning: Duplicate node numbers,\n   .probe %s will be ignored!\n", r.c_str());
          continue;
        }
        int n = terminal_count(inst);
        int i1 = std::atoi(p1.c_str()), i2 = std::atoi(p2.c_str());
        if (i1 > n || i2 > n) {
          fe_err("Warning: There are only %d nodes available for %s,\n   .probe %s will be ignored!\n", n,
                 inst_name.c_str(), r.c_str());
          continue;
        }
        std::vector<std::string> w = words_of(inst->line);
        if ((size_t)std::max(i1, i2) >= w.size()) {
          fe_err("Warning: node number %d not available for instance %s, ignored!\n", std::max(i1, i2),
                 inst_name.c_str());
          continue;
        }
        // A ground end keeps node "0", and "0" also stands for it in the vd_ vector name.
        std::string nd1 = i1 ? w[(size_t)i1] : "0", nd2 = i2 ? w[(size_t)i2] : "0";
        std::string pn1, pn2;
        pin_name(inst, p1, &pn1);
        pin_name(inst, p2, &pn2);
        if (!i1) pn1 = "0";
        if (!i2) pn2 = "0";
        card_insert_after(inst,
                          "ediff" + std::to_string(st.counter) + "_" + inst_name + " vd_" + inst_name + ":" + pn1 + ":" +
                              pn2 + " 0 " + nd1 + " " + nd2 + " 1",
                          0, inst->file_linenum, inst->source_file);
        st.saves.push_back("vd_" + inst_name + ":" + pn1 + ":" + pn2);
        continue;
      }
      // inst1:t1,inst2:t2
      std::string a = trim(inside.substr(0, comma)), b = trim(inside.substr(comma + 1));
      // For vd(inst1:t1,inst2:t2), both ends must name real terminals, and the same terminal of
      // the same instance is refused. The source goes after the first instance.
      size_t ca = a.find(':'), cb = b.find(':');
      if (ca == std::string::npos || cb == std::string::npos) {
        fe_err("Warning: unknown .probe parameter %s,\n   .probe %s will be ignored!\n", r.c_str(), r.c_str());
        continue;
      }
      std::string i1n = a.substr(0, ca), t1 = a.substr(ca + 1), i2n = b.substr(0, cb), t2 = b.substr(cb + 1);
      auto it1 = st.table.find(i1n), it2 = st.table.find(i2n);
      if (it1 == st.table.end() || it2 == st.table.end()) {
        fe_err("Warning: Could not find the instance line for %s,\n   .probe %s will be ignored\n",
               (it1 == st.table.end() ? i1n : i2n).c_str(), r.c_str());
        continue;
      }
      std::string p1 = pin_number(it1->second->line[0], t1), p2 = pin_number(it2->second->line[0], t2);
      if (p1 == "0" || p2 == "0") {
        fe_err("Warning: Node %s is not available for device %s,\n   .probe %s will be ignored\n",
               (p1 == "0" ? t1 : t2).c_str(), (p1 == "0" ? i1n : i2n).c_str(), r.c_str());
        continue;
      }
      if (i1n == i2n && p1 == p2) {
        fe_err("Warning: Duplicate node numbers and instances,\n   .probe %s will be ignored!\n", r.c_str());
        continue;
      }
      std::vector<std::string> w1 = words_of(it1->second->line), w2 = words_of(it2->second->line);
      int k1 = std::atoi(p1.c_str()), k2 = std::atoi(p2.c_str());
      if ((size_t)k1 >= w1.size() || (size_t)k2 >= w2.size()) {
        fe_err("Warning: node number %d not available for instance %s, ignored!\n",
               (size_t)k1 >= w1.size() ? k1 : k2, ((size_t)k1 >= w1.size() ? i1n : i2n).c_str());
        continue;
      }
      std::string pn1, pn2;
      pin_name(it1->second, p1, &pn1);
      pin_name(it2->second, p2, &pn2);
      card_insert_after(it1->second,
                        "ediff" + std::to_string(st.counter) + "_" + i1n + "_" + i2n + " vd_" + i1n + ":" + pn1 + "_" +
                            i2n + ":" + pn2 + " 0 " + w1[(size_t)k1] + " " + w2[(size_t)k2] + " 1",
                        0, it1->second->file_linenum, it1->second->source_file);
      st.saves.push_back("vd_" + i1n + ":" + pn1 + "_" + i2n + ":" + pn2);
      continue;
    }
    if (low.compare(0, 2, "i(") == 0 && !alli) {
      size_t colon = inside.find(':');
      std::string inst_name = colon == std::string::npos ? inside : inside.substr(0, colon);
      auto it = st.table.find(inst_name);
      if (inst_name.empty()) {
        fe_err("Warning: Cannot read instance name in %s, ignored\n", r.c_str());
        continue;
      }
      if (it == st.table.end()) {
        fe_err("Warning: Could not find the instance line for %s,\n   .probe %s will be ignored\n", inst_name.c_str(),
               r.c_str());
        continue;
      }
      card* inst = it->second;
      std::vector<std::string> saves;
      card* after = inst;
      // i(inst:t) probes one terminal. The designator goes through pin_number, so a letter such as
      // d or a digit selects the node, and the source and saved names include the pin name and
      // position.
      if (colon != std::string::npos) {
        std::string desig = inside.substr(colon + 1);
        std::string num = pin_number(inst->line[0], desig);
        int k = std::atoi(num.c_str());
        std::vector<std::string> w = words_of(inst->line);
        if (k <= 0 || (size_t)k >= w.size()) {
          fe_err("Warning: node number %d not available for instance %s!\n", k, inst_name.c_str());
          continue;
        }
        std::string node = w[(size_t)k];
        std::string pname;
        pin_name(inst, num, &pname);
        std::string nn = "probe_int_" + node + "_" + inst_name + "_" + std::to_string(k);
        replace_node(inst, k, nn);
        after = card_insert_after(after,
                                  "vcurr_" + inst_name + ":" + pname + ":" + std::to_string(k) + "_" + node + " " + node +
                                      " " + nn + " 0",
                                  0, inst->file_linenum, inst->source_file);
        st.saves.push_back(inst_name + ":" + pname + "#branch");
        continue;
      }
      // i(inst) probes the second node of a two-terminal instance, or every terminal when there
      // are three or more.
      int n = terminal_count(inst);
      if (n == 2) {
        std::vector<std::string> w = words_of(inst->line);
        if (w.size() < 3) {
          fe_err("Warning: Cannot set zero voltage sources,\n   .probe %s will be ignored\n", r.c_str());
          continue;
        }
        std::string node = w[2];
        std::string pname;
        pin_name(inst, "2", &pname);
        std::string nn = "probe_int_" + node + "_" + inst_name + "_2";
        replace_node(inst, 2, nn);
        card_insert_after(inst, "vcurr_" + inst_name + ":" + pname + "_" + node + " " + node + " " + nn + " 0", 0,
                          inst->file_linenum, inst->source_file);
        st.saves.push_back(inst_name + "#branch");
      } else if (n >= 3) {
        for (int k = 1; k <= n; ++k) probe_node(inst, k, false, &st.saves, &after);
      } else {
        fe_err("Warning: Cannot set zero voltage sources,\n   .probe %s will be ignored\n", r.c_str());
      }
      continue;
    }
    if (low.compare(0, 2, "p(") == 0) {
      auto it = st.table.find(inside);
      if (it == st.table.end()) {
        fe_err("Warning: Could not find the instance line for %s,\n   .probe %s will be ignored\n", inside.c_str(),
               r.c_str());
        continue;
      }
      card* inst = it->second;
      int n = terminal_count(inst);
      // For power, a MOSFET uses 3 terminals when its line contains "thermal" and at most 5
      // otherwise; a diode always uses 2.
      if (inst->line[0] == 'm') n = inst->line.find("thermal") != std::string::npos ? 3 : std::min(n, 5);
      if (inst->line[0] == 'd') n = 2;
      if (n < 2) {
        fe_err("Warning: Power mesasurement not available,\n   .probe %s will be ignored\n", r.c_str());
        continue;
      }
      if (add_power(inst, n) != 0)
        fe_err("Warning: Number of nodes mismatch,\n   .probe %s will be ignored\n", r.c_str());
      continue;
    }
    // Any other request form only produces a warning.
    fe_err("Warning: unknown .probe parameter %s,\n   .probe %s will be ignored!\n", r.c_str(), r.c_str());
  }
  // All request saves go into one .save card after the deck's second card, or after the first when
  // the deck has only one.
  if (!st.saves.empty()) {
    card* second = deck->next ? deck->next : deck;
    std::string s = ".save";
    for (auto& n : st.saves) s += " " + n;
    card_insert_after(second, std::move(s), 0, 0, inp_intern_file_name("internal"));
  }
}
