// Subcircuit expansion: levels of definitions, passes over instance lines, and the renaming
// of nodes, instances and models in each copied body.

#include "subckt_expand.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compat.h"
#include "frontend_services.h"
#include "inp_number.h"
#include "numparam.h"
#include "word_helpers.h"

namespace {

// Names of every model known to the expansion, with hashed exact and binned lookups.
struct model_names {
  // Names in insertion order. truncate uses it to drop the most recent names when a level ends.
  std::vector<std::string> order;
  // Counts, so that a name added twice stays known until both copies are truncated.
  std::unordered_map<std::string, int> exact;
  std::unordered_map<std::string, int> bin_base;  // "name" for every "name.<digits>"

  // "nch.12" gives base "nch". "nch." and "nch.a" are not bin names.
  static bool bin_split(const std::string& s, std::string* base) {
    size_t dot = s.rfind('.');
    if (dot == std::string::npos || dot + 1 >= s.size()) return false;
    for (size_t i = dot + 1; i < s.size(); ++i)
      if (!std::isdigit((unsigned char)s[i])) return false;
    *base = s.substr(0, dot);
    return true;
  }
  void add(const std::string& s) {
    order.push_back(s);
    ++exact[s];
    std::string b;
    if (bin_split(s, &b)) ++bin_base[b];
  }
  void truncate(size_t n) {
    while (order.size() > n) {
      const std::string& s = order.back();
      if (--exact[s] == 0) exact.erase(s);
      std::string b;
      if (bin_split(s, &b) && --bin_base[b] == 0) bin_base.erase(b);
      order.pop_back();
    }
  }
  // An instance that names only the base of a binned model, "nch" for "nch.3", also counts as a
  // model reference.
  bool matches(const std::string& w) const { return exact.count(w) || bin_base.count(w); }
  bool empty() const { return order.empty(); }
};

// One .subckt definition: name, formal node text and its words, and the body list up to its
// commented .ends.
struct subckt_def_rec {
  std::string name, formals;
  std::vector<std::string> formal_words;
  card* body = nullptr;
};

// Keywords may be overridden by the front-end variables. Global node names are never prefixed with
// the instance name.
struct expand_ctx {
  std::string start_kw = ".subckt", end_kw = ".ends", invoke = "x", model_kw = ".model";
  std::unordered_set<std::string> globals;
  model_names models;
  bool error = false;
};

// Set by inp_expand_subckts for the whole expansion; every helper here reads it.
expand_ctx* g_ctx = nullptr;

bool blank(char c) { return c == ' ' || c == '\t'; }

void err_line(const card* c) {
  fe_err("    line no. %d from file %s\n", (int)c->file_linenum, c->source_file ? c->source_file : "");
}

// Trailing blanks are ignored: "x1 a b sub " gives "sub".
std::string last_word(const std::string& s) {
  size_t e = s.size();
  while (e > 0 && blank(s[e - 1])) --e;
  size_t b = e;
  while (b > 0 && !blank(s[b - 1])) --b;
  return s.substr(b, e - b);
}

std::vector<std::string> split_blank(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && blank(s[i])) ++i;
    size_t b = i;
    while (i < s.size() && !blank(s[i])) ++i;
    if (i > b) out.emplace_back(s.substr(b, i - b));
  }
  return out;
}

// Node word: blanks, commas and parentheses around it skipped; ends at blank, comma, paren.
bool next_node_word(const char*& p, std::string* w) {
  while (*p && (blank(*p) || *p == ',' || *p == '(' || *p == ')')) ++p;
  if (!*p) return false;
  const char* b = p;
  while (*p && !blank(*p) && *p != ',' && *p != '(' && *p != ')') ++p;
  w->assign(b, p);
  while (*p && (blank(*p) || *p == ',' || *p == '(' || *p == ')')) ++p;
  return true;
}

// Other words: end at a blank or a comma outside parentheses; blanks and commas after skipped.
bool next_word(const char*& p, std::string* w) {
  while (*p && (blank(*p) || *p == ',')) ++p;
  if (!*p) return false;
  const char* b = p;
  int depth = 0;
  while (*p && !blank(*p) && !(*p == ',' && depth == 0)) {
    if (*p == '(') ++depth;
    else if (*p == ')' && depth > 0) --depth;
    ++p;
  }
  w->assign(b, p);
  while (*p && (blank(*p) || *p == ',')) ++p;
  return true;
}

using node_table = std::unordered_map<std::string, std::string>;

// Globals are kept, formals map to their actual node, and any other node gets the instance prefix:
// "n3" in "x1" becomes "x1.n3".
void node_name(std::string& out, const std::string& inst, const std::string& n, const node_table& table) {
  if (g_ctx->globals.count(n)) {
    out += n;
    return;
  }
  auto it = table.find(n);
  if (it != table.end()) {
    out += it->second;
    return;
  }
  out += inst;
  out += '.';
  out += n;
}

// A nested instance name gets the prefix: "x2" becomes "x1.x2". Other names keep their device
// letter first: "r5" becomes "r.x1.r5", so the type is still known.
void inst_name(std::string& out, const std::string& inst, const std::string& n) {
  if (!n.empty() && (n[0] == 'x' || n[0] == 'X')) {
    out += inst;
    out += '.';
    out += n;
    return;
  }
  if (!n.empty()) out += n[0];
  out += '.';
  out += inst;
  out += '.';
  out += n;
}

// Copies REST, translating v(...) and i(...) references.
void finish_line(std::string& out, const char* p, const std::string& inst, const node_table& table) {
  // Other text is copied unchanged. A v(...) or i(...) not preceded by a letter has its names
  // translated: "v(a,b)" gives "v(x1.a,x1.b)" when a and b are not formals.
  while (*p) {
    char c = *p;
    bool ref_letter = (c == 'v' || c == 'V' || c == 'i' || c == 'I');
    bool prev_letter = !out.empty() && std::isalpha((unsigned char)out.back());
    if (ref_letter && !prev_letter) {
      const char* q = p + 1;
      while (blank(*q)) ++q;
      if (*q == '(') {
        out += c;
        out += '(';
        ++q;
        while (blank(*q)) ++q;
        const char* b = q;
        while (*q && !blank(*q) && *q != ',' && *q != ')') ++q;
        if (!*q && b == q) return;
        std::string name(b, q);
        if (c == 'v' || c == 'V') {
          node_name(out, inst, name, table);
          while (blank(*q) || *q == ',') ++q;
          if (*q && *q != ')') {
            const char* b2 = q;
            while (*q && !blank(*q) && *q != ')') ++q;
            out += ',';
            node_name(out, inst, std::string(b2, q), table);
          }
        } else {
          inst_name(out, inst, name);
        }
        if (!*q) return;
        // Resuming at q copies the closing ')' through the plain-character path.
        p = q;
        continue;
      }
    }
    out += c;
    ++p;
  }
}

// Number of names after the nodes that name controlling nodes or devices: 2 for e, g and k, 1 for
// f, h and w.
int dev_count_of(const char* line) {
  while (blank(*line)) ++line;
  switch (std::tolower((unsigned char)*line)) {
    case 'e': case 'g': case 'k': return 2;
    case 'f': case 'h': case 'w': return 1;
    default: return 0;
  }
}

// An instance uses the formal count of its definition, or its word count minus the name and the
// subcircuit. Devices with optional nodes are counted up to their model name.
int node_count(const char* line, const std::vector<subckt_def_rec>& defs) {
  while (blank(*line)) ++line;
  char c = (char)std::tolower((unsigned char)*line);
  if (c == 'x') {
    std::string last = last_word(line);
    for (const auto& d : defs)
      if (d.name == last) return (int)d.formal_words.size();
    return (int)split_blank(line).size() - 2;
  }
  if (c == 'm' && fe_flags.skywaterpdk) return 4;
  int max;
  switch (c) {
    case '\t': case ' ': case '$': case '*': case '.': case 'x': case 'k': case '\0': return 0;
    case 'b': case 'c': case 'e': case 'f': case 'g': case 'h': case 'i': case 'l': case 'r': case 'v': case 'w':
      return 2;
    case 'd': max = 3; break;
    case 'j': case 'u': case 'z': return 3;
    case 'o': case 's': case 't': case 'y': return 4;
    case 'q': max = 5; break;
    case 'm': max = 7; break;
    case 'p': max = 18; break;
    default:
      fe_err("Warning: unknown device type: %c\n", c);
      return 2;
  }
  const char* p = line;
  std::string w;
  next_word(p, &w);  // instance name
  int pos = 0, examined = 0;
  bool hit = false;
  // At most max+1 words are scanned: "q1 c b e mod" hits the model at position 4, giving 3 nodes.
  // Without a hit, all examined words but one are nodes.
  while (examined < max + 1 && next_word(p, &w)) {
    ++examined;
    ++pos;
    if (g_ctx->models.matches(w)) {
      hit = true;
      break;
    }
  }
  int count = hit ? pos - 1 : examined - 1;
  int position = hit ? pos : examined;
  // A model name in the first three words of an m or q line means too few nodes.
  if ((c == 'm' || c == 'q') && position <= 3 && hit) {
    fe_err("Error: too few nodes for MOS or BJT: %s\n", line);
    return 0;
  }
  if (c == 'p' && position <= 4 && hit) {
    fe_err("Error: too few nodes for CPL: %s\n", line);
    return 0;
  }
  return count;
}

// Translates one copied card; false on an error (messages written).
bool translate_line(card* c, const std::string& inst, const node_table& table,
                    const std::vector<subckt_def_rec>& defs) {
  const std::string& s = c->line;
  // Comments are never translated.
  if (s.empty() || s[0] == '*' || s[0] == '$') return true;
  char first = (char)std::tolower((unsigned char)s[0]);
  std::string out;
  out.reserve(s.size() + 32);
  if (first == '.') {
    if (ciprefix(".save", s)) {
      size_t i = 0;
      while (true) {
        size_t lp = s.find('(', i);
        if (lp == std::string::npos) break;
        size_t rp = s.find(')', lp);
        if (rp == std::string::npos) {
          fe_err("Error: missing closing ')' for .save statement %s\n", s.c_str());
          err_line(c);
          return false;
        }
        out.append(s, i, lp + 1 - i);
        std::string inner = s.substr(lp + 1, rp - lp - 1);
        // An "i(" after a blank names a device current, so its content is an instance name. Any
        // other group holds one node or a node pair.
        bool current = lp >= 2 && (s[lp - 1] == 'i' || s[lp - 1] == 'I') && blank(s[lp - 2]);
        if (current) {
          inst_name(out, inst, inner);
        } else {
          size_t comma = inner.find(',');
          if (comma == std::string::npos) {
            node_name(out, inst, inner, table);
          } else {
            node_name(out, inst, inner.substr(0, comma), table);
            out += ',';
            node_name(out, inst, inner.substr(comma + 1), table);
          }
        }
        out += ')';
        i = rp + 1;
      }
      out.append(s, i, std::string::npos);
      c->line = std::move(out);
      return true;
    }
    // Each parenthesized group is translated as one node name.
    if (ciprefix(".ic", s) || ciprefix(".nodeset", s)) {
      size_t i = 0;
      while (true) {
        size_t lp = s.find('(', i);
        if (lp == std::string::npos) break;
        size_t rp = s.find(')', lp);
        if (rp == std::string::npos) {
          fe_err("Error: missing closing ')' for .ic|.nodeset statement %s\n", s.c_str());
          err_line(c);
          return false;
        }
        out.append(s, i, lp + 1 - i);
        node_name(out, inst, s.substr(lp + 1, rp - lp - 1), table);
        out += ')';
        i = rp + 1;
      }
      out.append(s, i, std::string::npos);
      c->line = std::move(out);
      return true;
    }
    // Other dot cards are copied unchanged.
    return true;
  }
  const char* p = s.c_str();
  std::string w;
  if (first == 'a') {
    // Code-model line: brackets, '~', '%' and parentheses are words of their own.
    std::vector<std::string> words;
    const char* q = p;
    while (*q) {
      while (*q && (blank(*q) || *q == ',')) ++q;
      if (!*q) break;
      if (std::strchr("[]~%()", *q)) {
        words.emplace_back(1, *q);
        ++q;
        continue;
      }
      const char* b = q;
      while (*q && !blank(*q) && *q != ',' && !std::strchr("[]~%()", *q)) ++q;
      words.emplace_back(b, q);
    }
    if (words.empty()) return true;
    // The last word, the model name, is copied as is. A '%' marker keeps its type word, and a
    // "vnam" type is followed by an instance name.
    inst_name(out, inst, words[0]);
    out += ' ';
    for (size_t k = 1; k < words.size(); ++k) {
      const std::string& x = words[k];
      if (k + 1 == words.size()) {
        out += x;
        break;
      }
      if (x == "[" || x == "]" || x == "~" || x == "(" || x == ")") {
        out += x;
        out += ' ';
      } else if (x == "%") {
        out += x;
        if (k + 1 < words.size() - 1) {
          const std::string& type = words[++k];
          out += type;
          out += ' ';
          if (type == "vnam" && k + 1 < words.size() - 1) {
            inst_name(out, inst, words[++k]);
            out += ' ';
          }
        }
      } else {
        node_name(out, inst, x, table);
        out += ' ';
      }
    }
    c->line = std::move(out);
    return true;
  }
  next_word(p, &w);
  inst_name(out, inst, w);
  out += ' ';
  // Controlled sources: two output nodes, then an optional POLY(dim) rewritten as "POLY( dim ) ".
  // Then dim times dev_count_of controlling words follow: nodes for e and g, source names for f
  // and h. "e1 o 0 poly(2) a b c d" reads 4 nodes.
  if (first == 'e' || first == 'f' || first == 'g' || first == 'h') {
    for (int k = 0; k < 2; ++k) {
      if (!next_node_word(p, &w)) {
        fe_err("Error: too few nodes: %s\n", s.c_str());
        err_line(c);
        return false;
      }
      node_name(out, inst, w, table);
      out += ' ';
    }
    int dim = 1;
    const char* save = p;
    std::string kw;
    if (next_word(save, &kw) && (kw.compare(0, 4, "POLY") == 0 || kw.compare(0, 4, "poly") == 0)) {
      const char* lp = std::strchr(p, '(');
      if (!lp) {
        fe_err("Error: no left paren after POLY %s\n", s.c_str());
        err_line(c);
        return false;
      }
      dim = std::atoi(lp + 1);
      const char* rp = std::strchr(lp, ')');
      if (!rp) {
        fe_err("Error: no right paren after POLY %s\n", s.c_str());
        err_line(c);
        return false;
      }
      p = rp + 1;
      char buf[32];
      std::snprintf(buf, sizeof buf, "POLY( %d ) ", dim);
      out += buf;
    }
    int n = dim * dev_count_of(s.c_str());
    for (int k = 0; k < n; ++k) {
      if (!next_node_word(p, &w)) {
        fe_err("Error: too few devs: %s\n", s.c_str());
        err_line(c);
        return false;
      }
      if (first == 'e' || first == 'g') node_name(out, inst, w, table);
      else inst_name(out, inst, w);
      out += ' ';
    }
    finish_line(out, p, inst, table);
    c->line = std::move(out);
    return true;
  }
  int nodes;
  // Without known models, MOS terminals are counted by device_terminal_count rather than by
  // searching for a model word.
  if (first == 'n' || (first == 'm' && g_ctx->models.empty())) nodes = device_terminal_count(s.c_str());
  else nodes = node_count(s.c_str(), defs);
  for (int k = 0; k < nodes; ++k) {
    if (!next_node_word(p, &w)) {
      fe_err("Error: too few nodes: %s\n", s.c_str());
      err_line(c);
      return false;
    }
    node_name(out, inst, w, table);
    out += ' ';
  }
  // Extra names such as the inductors of a k line are instance names.
  int devs = dev_count_of(s.c_str());
  for (int k = 0; k < devs; ++k) {
    if (!next_node_word(p, &w)) {
      fe_err("Error: too few devs: %s\n", s.c_str());
      err_line(c);
      return false;
    }
    inst_name(out, inst, w);
    out += ' ';
  }
  // The remaining text keeps its values; only its v(...) and i(...) references are translated.
  finish_line(out, p, inst, table);
  c->line = std::move(out);
  return true;
}

// Rewrites the model word(s) of a copied device line that name a local model.
void rename_model_refs(card* c, const std::string& inst, const std::unordered_set<std::string>& local) {
  // A local model word becomes "inst:name", matching the renamed .model cards of the copy. Word
  // positions depend on the device letter; the line is rejoined with single blanks.
  const std::string& s = c->line;
  if (s.empty()) return;
  char first = (char)std::tolower((unsigned char)s[0]);
  std::vector<std::string> words = split_blank(s);
  auto local_name = [&](std::string& w) {
    if (local.count(w)) w = inst + ":" + w;
  };
  auto first_local_after = [&](size_t from) {
    for (size_t k = from; k < words.size(); ++k)
      if (local.count(words[k])) {
        local_name(words[k]);
        return;
      }
  };
  switch (first) {
    case 'a':
      if (!words.empty()) local_name(words.back());
      break;
    case 'r': case 'c': case 'l':
      if (words.size() > 3) local_name(words[3]);
      if (words.size() > 4) local_name(words[4]);
      break;
    case 'd': first_local_after(3); break;
    case 'q': first_local_after(4); break;
    case 'm':
      // A MOS line with no word after its four nodes is left unchanged.
      if (words.size() <= 4) return;
      first_local_after(4);
      break;
    case 'n': first_local_after(2); break;
    case 'o': case 's': case 'y':
      if (words.size() > 5) local_name(words[5]);
      break;
    case 'j': case 'u': case 'w': case 'z':
      if (words.size() > 4) local_name(words[4]);
      break;
    case 'p':
      // For p lines, the word before the first one containing "len" is taken as the model.
      for (size_t k = 1; k < words.size(); ++k)
        if (words[k].find("len") != std::string::npos) {
          if (k >= 2) local_name(words[k - 1]);
          break;
        }
      break;
    default: return;
  }
  std::string out;
  for (size_t k = 0; k < words.size(); ++k) {
    if (k) out += ' ';
    out += words[k];
  }
  c->line = std::move(out);
}

// Keeps a size-binned model card of the copy when the instance's geometry is in its bin.
bool model_in_bin(const card* m, const card* inst, double scale) {
  // Each key is 6 characters long, so the value starts right after it. A missing key or a bad
  // number keeps the card.
  const char* keys[4] = {" wmin=", " wmax=", " lmin=", " lmax="};
  float v[4];
  for (int k = 0; k < 4; ++k) {
    size_t at = m->line.find(keys[k]);
    if (at == std::string::npos) return true;
    const char* p = m->line.c_str() + at + 6;
    int err = 0;
    v[k] = (float)inp_parse_number(&p, &err, 0);
    if (err) return true;
  }
  float l = (float)(inst->l * scale);
  // Width is per finger, with nf of 0 taken as 1. Both ranges are half-open: lmin <= l < lmax and
  // wmin <= w < wmax.
  float w = (float)(scale * inst->w / (inst->nf != 0 ? inst->nf : 1.0f));
  return v[2] <= l && l < v[3] && v[0] <= w && w < v[1];
}

card* expand_level(card* deck);

// Expands one instance card C against DEFS; returns the last card of the inserted copy (or C).
card* expand_instance(card* c, const std::vector<subckt_def_rec>& defs, double scale, bool* found) {
  // The instance name is the first word with leading blanks and colons skipped, and the subcircuit
  // name is the last word. Definitions are searched in order, so the first match wins.
  const std::string& s = c->line;
  size_t b = 0;
  while (b < s.size() && (blank(s[b]) || s[b] == ':')) ++b;
  size_t e = b;
  while (e < s.size() && !blank(s[e])) ++e;
  std::string inst = s.substr(b, e - b);
  std::string sub = last_word(s);
  const subckt_def_rec* def = nullptr;
  for (const auto& d : defs)
    if (d.name == sub) {
      def = &d;
      break;
    }
  *found = def != nullptr;
  if (!def) return c;
  card* copy = inp_deck_copy(def->body);
  // Under the hs or spe compatibility modes, and when the instance has w and l, binned .model
  // cards whose ranges do not hold that geometry are removed from the copy.
  if ((newcompat.hs || newcompat.spe) && c->w > 0 && c->l > 0) {
    card head;
    head.next = copy;
    for (card* prev = &head; prev->next;) {
      card* m = prev->next;
      if (ciprefix(".model", m->line) && m->line.find(" wmin=") != std::string::npos &&
          m->line.find(" wmax=") != std::string::npos && m->line.find(" lmin=") != std::string::npos &&
          m->line.find(" lmax=") != std::string::npos && !model_in_bin(m, c, scale)) {
        prev->next = m->next;
        card_free(m);
      } else {
        prev = m;
      }
    }
    copy = head.next;
    head.next = nullptr;
  }
  // A copy left empty by that filtering stops the program.
  if (!copy) {
    std::fprintf(stderr, "\nError: Could not find a model for device %s in subcircuit %s\n", inst.c_str(),
                 sub.c_str());
    fe_terminate(1);
  }
  // Per-instance model names.
  std::unordered_set<std::string> local;
  // Each .model of the copy becomes "inst:name". It is registered so node_count recognizes it as a
  // model word until its level truncates the list.
  for (card* m = copy; m; m = m->next) {
    if (!ciprefix(".model", m->line)) continue;
    const char* p = m->line.c_str();
    std::string kw, name;
    next_word(p, &kw);
    const char* name_start = p;
    (void)name_start;
    while (blank(*p)) ++p;
    const char* nb = p;
    while (*p && !blank(*p)) ++p;
    name.assign(nb, p);
    while (blank(*p)) ++p;
    std::string nn = inst + ":" + name;
    m->line = ".model " + nn + " " + p;
    local.insert(name);
    g_ctx->models.add(nn);
  }
  if (!local.empty())
    for (card* d = copy; d; d = d->next)
      if (!d->line.empty() && d->line[0] != '.' && d->line[0] != '*') rename_model_refs(d, inst, local);
  // The translation table: formal nodes to actual nodes.
  node_table table;
  {
    // Exactly one actual node per formal must follow the instance name, then the subcircuit name.
    // Too few or too many only flag the error, so cards are still spliced in for the caller to
    // free.
    const char* p = s.c_str() + e;
    std::string w;
    bool bad = false;
    size_t n = def->formal_words.size();
    for (size_t k = 0; k <= n; ++k) {
      bool have = next_node_word(p, &w);
      if (!have) {
        fe_err("Too few parameters for subcircuit type \"%s\" (instance: x%s)\n", sub.c_str(), inst.c_str());
        bad = true;
        break;
      }
      if (k == n) {
        if (w != sub) {
          fe_err("Too many parameters for subcircuit type \"%s\" (instance: x%s)\n", sub.c_str(), inst.c_str());
          bad = true;
        }
        break;
      }
      table.emplace(def->formal_words[k], w);
    }
    if (bad) g_ctx->error = true;
  }
  if (!g_ctx->error) {
    for (card* d = copy; d; d = d->next)
      if (!translate_line(d, inst, table, defs)) {
        g_ctx->error = true;
        break;
      }
  }
  // The instance becomes a comment, and the translated copy follows it. Returning the last card
  // makes the pass skip the copy; its own instance lines wait for the next pass.
  c->line[0] = '*';
  card* last = card_last(copy);
  last->next = c->next;
  c->next = copy;
  return last;
}

// Returns the expanded list, or nullptr after an error, with the list freed. Model names
// registered while expanding this level are removed again before returning.
card* expand_level(card* deck) {
  std::vector<subckt_def_rec> defs;
  size_t models_before = g_ctx->models.order.size();
  const std::string& start_kw = g_ctx->start_kw;
  const std::string& end_kw = g_ctx->end_kw;
  auto cleanup = [&]() {
    g_ctx->models.truncate(models_before);
    for (auto& d : defs) card_free_list(d.body);
  };
  // 1. Collect the definitions of this level.
  card head;
  head.next = deck;
  for (card* prev = &head; prev->next;) {
    card* c = prev->next;
    // An end keyword outside any definition of this level is an error.
    if (ciprefix(end_kw.c_str(), c->line)) {
      fe_err("Error: misplaced %s line: %s\n", end_kw.c_str(), c->line.c_str());
      fe_err("    line no. %d from file %s \n", (int)c->file_linenum, c->source_file ? c->source_file : "");
      card_free_list(head.next);
      head.next = nullptr;
      cleanup();
      return nullptr;
    }
    if (!ciprefix(start_kw.c_str(), c->line)) {
      prev = c;
      continue;
    }
    // Nested definitions are matched by depth and stay inside the outer body, to be collected by
    // the recursive call on that body.
    int nest = 1;
    card* endc = c->next;
    card* before_end = c;
    for (; endc; before_end = endc, endc = endc->next) {
      if (ciprefix(start_kw.c_str(), endc->line)) ++nest;
      else if (ciprefix(end_kw.c_str(), endc->line) && --nest == 0) break;
    }
    (void)before_end;
    if (!endc) {
      fe_err("Error: no %s line.\n", end_kw.c_str());
      fe_err("    in file %s \n", c->source_file ? c->source_file : "");
      card_free_list(head.next);
      head.next = nullptr;
      cleanup();
      return nullptr;
    }
    subckt_def_rec d;
    const char* p = c->line.c_str();
    std::string kw;
    next_word(p, &kw);
    while (blank(*p)) ++p;
    const char* nb = p;
    while (*p && !blank(*p)) ++p;
    d.name.assign(nb, p);
    while (blank(*p)) ++p;
    d.formals = p;
    d.formal_words = split_blank(d.formals);
    d.body = c->next;
    // The .ends stays as the commented last card of the body. The .subckt card is freed, and the
    // whole definition leaves the deck.
    endc->line[0] = '*';
    prev->next = endc->next;
    endc->next = nullptr;
    c->next = nullptr;
    card_free(c);
    defs.push_back(std::move(d));
  }
  deck = head.next;
  head.next = nullptr;
  if (defs.empty()) return deck;
  // The list is newest first: lookups find the last definition of a name first.
  std::vector<subckt_def_rec> ordered(std::make_move_iterator(defs.rbegin()), std::make_move_iterator(defs.rend()));
  defs = std::move(ordered);
  // 2. Expand every body.
  for (auto& d : defs) {
    card* b = expand_level(d.body);
    // nullptr from a non-empty body means an error below.
    if (!b && d.body) {
      d.body = nullptr;
      card_free_list(deck);
      cleanup();
      return nullptr;
    }
    d.body = b;
  }
  // A definition that instantiates itself, directly or through others of this level, would
  // grow the deck on every pass (exponentially with two such calls): refuse it at once.
  {
    std::unordered_map<std::string, size_t> by_name;
    for (size_t i = 0; i < defs.size(); ++i) by_name.emplace(defs[i].name, i);
    std::vector<std::vector<size_t>> calls(defs.size());
    for (size_t i = 0; i < defs.size(); ++i)
      for (card* c = defs[i].body; c; c = c->next)
        if (ciprefix(g_ctx->invoke.c_str(), c->line)) {
          auto it = by_name.find(last_word(c->line));
          if (it != by_name.end()) calls[i].push_back(it->second);
        }
    std::vector<int> state(defs.size(), 0);  // 0 new, 1 on the path, 2 done
    bool cycle = false;
    // Depth-first search: reaching a definition already on the current path is a cycle.
    std::function<void(size_t)> visit = [&](size_t i) {
      state[i] = 1;
      for (size_t j : calls[i]) {
        if (state[j] == 1) cycle = true;
        else if (state[j] == 0) visit(j);
        if (cycle) return;
      }
      state[i] = 2;
    };
    for (size_t i = 0; i < defs.size() && !cycle; ++i)
      if (state[i] == 0) visit(i);
    if (cycle) {
      fe_err("Error: infinite subckt recursion\n");
      card_free_list(deck);
      cleanup();
      return nullptr;
    }
  }
  // 3. scale
  std::string sv;
  double scale = 1.0;
  if (fe_var_string("scale", &sv)) scale = std::atof(sv.c_str());
  // 4. Passes.
  for (int budget = 21; budget >= 0; --budget) {
    if (!deck) {
      cleanup();
      return nullptr;
    }
    bool met = false;
    for (card* c = deck; c; c = c->next) {
      if (!ciprefix(g_ctx->invoke.c_str(), c->line)) continue;
      met = true;
      bool found = false;
      c = expand_instance(c, defs, scale, &found);
    }
    if (g_ctx->error) {
      card_free_list(deck);
      cleanup();
      return nullptr;
    }
    if (!met) break;
  }
  cleanup();
  return deck;
}

// Blanks out the first matching parenthesis pair around node lists: a .subckt line's first '(' or
// a device's second word. "x1 (a b) sub" becomes "x1  a b  sub".
void strip_node_parens(card* c) {
  std::string& s = c->line;
  if (s.empty() || s[0] == '*') return;
  size_t lp;
  if (ciprefix(g_ctx->start_kw.c_str(), s)) {
    lp = s.find('(');
  } else if (s[0] == '.') {
    return;
  } else {
    size_t i = 0;
    while (i < s.size() && !blank(s[i])) ++i;
    while (i < s.size() && blank(s[i])) ++i;
    if (i >= s.size() || s[i] != '(') return;
    lp = i;
  }
  if (lp == std::string::npos) return;
  int depth = 0;
  for (size_t k = lp; k < s.size(); ++k) {
    if (s[k] == '(') ++depth;
    else if (s[k] == ')' && --depth == 0) {
      s[lp] = ' ';
      s[k] = ' ';
      return;
    }
  }
}

}  // namespace

std::string subckt_inst_name_of(const std::string& instance, const std::string& name) {
  std::string out;
  inst_name(out, instance, name);
  return out;
}

int subckt_dev_count(const char* line) { return dev_count_of(line); }

// Deep copy, including each card's actual list, keeping line numbers and geometry.
card* inp_deck_copy(const card* deck) {
  card head;
  card* tail = &head;
  for (const card* c = deck; c; c = c->next) {
    card* n = card_new(c->line, c->linenum, c->file_linenum, c->source_file);
    n->error = c->error;
    n->w = c->w;
    n->l = c->l;
    n->nf = c->nf;
    n->incpslt = c->incpslt;
    n->actual = c->actual ? inp_deck_copy(c->actual) : nullptr;
    tail->next = n;
    tail = n;
  }
  card* r = head.next;
  head.next = nullptr;
  return r;
}

// Copies without .control blocks and without the comment cards that follow each copied card. Line
// numbers are renumbered from 0, and actual lists are not copied.
card* inp_deck_copy_circuit(const card* deck) {
  card head;
  card* tail = &head;
  int nest = 0;
  unsigned n = 0;
  for (const card* c = deck; c; c = c->next) {
    if (ciprefix(".control", c->line)) {
      ++nest;
      continue;
    }
    if (ciprefix(".endc", c->line)) {
      if (nest > 0) --nest;
      continue;
    }
    if (nest > 0) continue;
    card* k = card_new(c->line, n++, c->file_linenum, c->source_file);
    k->error = c->error;
    k->w = c->w;
    k->l = c->l;
    k->nf = c->nf;
    k->incpslt = c->incpslt;
    tail->next = k;
    tail = k;
    while (c->next && c->next->is_comment()) c = c->next;
  }
  card* r = head.next;
  head.next = nullptr;
  return r;
}

card* inp_expand_subckts(card* deck) {
  expand_ctx ctx;
  g_ctx = &ctx;
  std::string v;
  // Overridden keywords are cut to 31 characters.
  if (fe_var_string("substart", &v)) ctx.start_kw = v.substr(0, 31);
  if (fe_var_string("subend", &v)) ctx.end_kw = v.substr(0, 31);
  if (fe_var_string("subinvoke", &v)) ctx.invoke = v.substr(0, 31);
  if (fe_var_string("modelline", &v)) ctx.model_kw = v.substr(0, 31);
  fe_refresh_flags();
  // The parameter tables are sized by the highest line number of the deck.
  int max_line = nupa_line_count;
  for (card* c = deck; c; c = c->next)
    if ((int)c->linenum > max_line) max_line = (int)c->linenum;
  nupa_line_count = max_line > 0 ? max_line : nupa_line_count;
  // Definitions are registered and every non-comment card is passed through nupa_copy before any
  // expansion.
  nupa_phase(NUPA_START);
  for (card* c = deck; c; c = c->next)
    if (ciprefix(".subckt", c->line)) nupa_register_subckt(c);
  for (card* c = deck; c; c = c->next)
    if (!c->line.empty() && c->line[0] != '*') c->line = nupa_copy(c);
  {
    // Top-level model names are collected by depth; cards inside definitions are skipped.
    int nest = 0;
    for (card* c = deck; c; c = c->next) {
      if (ciprefix(".subckt", c->line)) {
        ++nest;
        continue;
      }
      if (ciprefix(".ends", c->line)) {
        --nest;
        continue;
      }
      if (nest > 0) continue;
      if (ciprefix(ctx.model_kw.c_str(), c->line)) {
        const char* p = c->line.c_str();
        std::string w;
        next_word(p, &w);
        if (next_word(p, &w)) ctx.models.add(w);
      }
    }
  }
  // "0", "null" and every .global name are never prefixed; each .global card is then commented
  // out.
  ctx.globals.insert("0");
  ctx.globals.insert("null");
  for (card* c = deck; c; c = c->next) {
    if (!ciprefix(".global", c->line)) continue;
    auto words = split_blank(c->line);
    for (size_t k = 1; k < words.size(); ++k) ctx.globals.insert(words[k]);
    c->line[0] = '*';
  }
  for (card* c = deck; c; c = c->next) strip_node_parens(c);
  card* result = expand_level(deck);
  g_ctx = nullptr;
  // An instance left unexpanded names an unknown subcircuit, so the result is freed. The parameter
  // phase is still closed on this path too.
  if (result) {
    for (card* c = result; c; c = c->next) {
      if (ciprefix(ctx.invoke.c_str(), c->line)) {
        fe_err("Error: unknown subckt: %s\n", c->line.c_str());
        fe_err("    in line no. %d from file %s\n", (int)c->file_linenum, c->source_file ? c->source_file : "");
        card_free_list(result);
        nupa_publish_instance_params();
        nupa_phase(NUPA_STOP);
        return nullptr;
      }
    }
    for (card* c = result; c; c = c->next) {
      // .meas cards containing "param" are not evaluated.
      if (ciprefix(".meas", c->line) && c->line.find("param") != std::string::npos) continue;
      nupa_eval_card(c);
    }
  }
  nupa_publish_instance_params();
  nupa_phase(NUPA_STOP);
  return result;
}
