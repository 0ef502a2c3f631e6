// Ordering of .param cards by dependency level, and braces around parameter names that stand
// as bare values on device lines. Dependencies are found by looking every identifier of a
// value up in a table of the names, so the pass stays linear in the size of the chain.

#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "frontend_services.h"
#include "input_tokens.h"
#include "preprocess.h"
#include "word_helpers.h"

namespace {

constexpr int kMaxDepends = 200;

struct param_dep {
  int level = -1;
  bool skip = false;
  std::string name;
  std::string value;
  std::vector<int> depends;  // indexes of the records named
  card* c = nullptr;
};

int g_level_depth = 0;

[[noreturn]] void level_depth_error(const param_dep& r) {
  fe_err("ERROR: A level depth greater 1000 for dependent parameters is not supported!\n");
  fe_err("    You probably do have a circular parameter dependency at line\n");
  fe_err("    %s\n", r.c->line.c_str());
  print_line_no(r.c);
  g_level_depth = 0;
  fe_terminate(1);
}

// The level of record IDX: one more than the highest level of what it depends on. The depth
// counts the records on the way down; a record met again on its own way down is a cycle.
int param_dep_level(int idx, std::vector<param_dep>& recs) {
  param_dep& r = recs[(size_t)idx];
  if (++g_level_depth > 1000 || r.level == -2) level_depth_error(r);
  if (r.level < 0) {
    r.level = -2;
    int lvl = 0;
    for (int d : r.depends) {
      int l = param_dep_level(d, recs) + 1;
      if (l > lvl) lvl = l;
    }
    r.level = lvl;
  }
  --g_level_depth;
  return r.level;
}

bool is_ident(const std::string& s) {
  for (char c : s)
    if (!itok_ident_char(c)) return false;
  return !s.empty();
}

}  // namespace

void inp_param_order(card* params, card* anchor, card* region_start, card* region_end) {
  std::vector<param_dep> recs;
  for (card* c = params; c; c = c->next) {
    const char* s = c->line.c_str();
    const char* eq = std::strchr(s, '=');
    if (!eq) continue;
    const char* ne = eq;
    while (ne > s && itok_blank(ne[-1])) --ne;
    const char* nb = ne;
    while (nb > s && !itok_blank(nb[-1])) --nb;
    param_dep r;
    r.name.assign(nb, ne);
    r.value = itok_skip_ws(eq + 1);
    r.c = c;
    recs.push_back(std::move(r));
  }
  // last definition of a name wins
  std::unordered_map<std::string, int> live;  // name -> non-skipped record
  for (int i = (int)recs.size() - 1; i >= 0; --i) {
    auto it = live.find(recs[(size_t)i].name);
    if (it == live.end()) live.emplace(recs[(size_t)i].name, i);
    else recs[(size_t)i].skip = true;
  }
  // names that are not plain identifiers are searched as whole words
  std::vector<int> odd_names;
  for (auto& kv : live)
    if (!is_ident(kv.first)) odd_names.push_back(kv.second);
  for (size_t l = 0; l < recs.size(); ++l) {
    param_dep& r = recs[l];
    std::unordered_set<int> seen;
    auto add = [&](int k) {
      if ((size_t)k == l || !seen.insert(k).second) return;
      if ((int)r.depends.size() + 1 >= kMaxDepends) {
        fe_err("Error in netlist: Too many parameter dependencies (> %d)\n", kMaxDepends);
        fe_err("    Please check your netlist.\n");
        fe_terminate(1);
      }
      r.depends.push_back(k);
    };
    const std::string& v = r.value;
    for (size_t i = 0; i < v.size();) {
      if (!itok_ident_char(v[i])) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < v.size() && itok_ident_char(v[j])) ++j;
      auto it = live.find(v.substr(i, j - i));
      if (it != live.end()) add(it->second);
      i = j;
    }
    for (int k : odd_names)
      if (find_whole_word(v.c_str(), recs[(size_t)k].name.c_str())) add(k);
  }
  int max_level = 0;
  for (size_t i = 0; i < recs.size(); ++i) {
    g_level_depth = 0;
    int lv = param_dep_level((int)i, recs);
    if (lv > max_level) max_level = lv;
  }
  // relink level by level
  card* tail_after = anchor ? anchor->next : nullptr;
  card* at = anchor;
  card* first_linked = nullptr;
  int linked = 0, expected = 0;
  for (auto& r : recs)
    if (!r.skip) ++expected;
  std::vector<card*> order;
  order.reserve((size_t)expected);
  std::vector<std::vector<int>> by_level((size_t)max_level + 1);
  for (size_t i = 0; i < recs.size(); ++i)
    if (!recs[i].skip) by_level[(size_t)recs[i].level].push_back((int)i);
  for (auto& lvl : by_level)
    for (int i : lvl) order.push_back(recs[(size_t)i].c);
  // cards of the chain without '=' and skipped duplicates are released
  {
    std::unordered_set<card*> keep(order.begin(), order.end());
    for (card* c = params; c;) {
      card* n = c->next;
      if (!keep.count(c)) card_free(c);
      c = n;
    }
  }
  for (card* c : order) {
    if (at) at->next = c;
    if (!first_linked) first_linked = c;
    at = c;
    ++linked;
  }
  if (at) at->next = anchor ? tail_after : nullptr;
  if (linked != expected) {
    fe_err("ERROR: found wrong number of parameters during levelization ( %d instead of %d parameter s)!\n", linked,
           expected);
    fe_terminate(1);
  }
  // bare parameter names on device lines get braces
  if (fe_flags.skywaterpdk || !region_start || region_start == region_end || recs.empty()) return;
  int control = 0;
  for (card* c = region_start; c && c != region_end; c = c->next) {
    std::string& s = c->line;
    if (ciprefix(".control", s)) ++control;
    else if (ciprefix(".endc", s)) --control;
    if (control > 0 || s.empty() || s[0] == '*' || s[0] == '.') continue;
    int n = device_terminal_count(s.c_str());
    if (n <= 0) continue;
    const char* p = skip_word(s.c_str());
    for (int i = 0; i < n; ++i) p = skip_word(p);
    if (std::strchr("fhmouydqjzswx", s[0])) p = skip_word(p);
    size_t i = (size_t)(p - s.c_str());
    while (i < s.size()) {
      char prev = i > 0 ? s[i - 1] : '\0';
      if (i == 0 || !(itok_blank(prev) || prev == ',' || prev == '=')) {
        ++i;
        continue;
      }
      size_t e = i;
      while (e < s.size() && !itok_blank(s[e]) && s[e] != ')' && s[e] != ',') ++e;
      if (e == i || !live.count(s.substr(i, e - i))) {
        ++i;
        continue;
      }
      std::string name = s.substr(i, e - i);
      size_t b = i, a = e;
      if (itok_blank(prev)) {
        while (b > 0 && itok_blank(s[b - 1])) --b;
        if (b > 0 && s[b - 1] == '{') --b;
      }
      if (a < s.size() && itok_blank(s[a])) {
        while (a < s.size() && itok_blank(s[a])) ++a;
        if (a < s.size() && s[a] == '}') ++a;
      }
      std::string ins = " {" + name + "}";
      s = s.substr(0, b) + ins + s.substr(a);
      i = b + ins.size();
    }
    if (!expr_is_dynamic(s.c_str())) {
      size_t ob = s.find('{');
      if (ob != std::string::npos) {
        int depth = 0;
        for (size_t k = ob; k < s.size(); ++k) {
          if (s[k] == '{') {
            ++depth;
            if (depth > 1) s[k] = '(';
          } else if (s[k] == '}') {
            if (depth > 1) s[k] = ')';
            --depth;
          }
        }
      }
    }
  }
}
