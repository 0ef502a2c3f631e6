// User functions (.func): collected per subcircuit level and expanded as macros in the lines
// of that level; and parameters that depend on temper (or on the random functions) turned
// into functions without arguments, so that every use evaluates them again.

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "frontend_services.h"
#include "input_tokens.h"
#include "line_cleanup.h"
#include "preprocess.h"
#include "word_helpers.h"

namespace {

// Caps both the parameters of a .func definition and the arguments of a single call.
constexpr int N_PARAMS = 1000;

struct user_func {
  std::string name;
  std::string body;
  std::vector<std::string> params;
  bool expanding = false;  // set while a call of it is being expanded (recursion guard)
};

}  // namespace

// One scope exists per subcircuit level of inp_func_pass and lives on its stack, chained to the
// enclosing level through outer. funcs owns the definitions and by_name points into them, so no
// pointer outlives that pass.
struct func_scope {
  func_scope* outer = nullptr;
  std::vector<std::unique_ptr<user_func>> funcs;
  std::unordered_map<std::string, user_func*> by_name;  // newest definition wins
};

namespace {

// Searches this level first and then each enclosing one, so an inner definition shadows an outer
// one with the same name.
user_func* find_func(func_scope* level, const std::string& name) {
  for (func_scope* f = level; f; f = f->outer) {
    auto it = f->by_name.find(name);
    if (it != f->by_name.end()) return it->second;
  }
  return nullptr;
}

// Characters that may form a function name when scanning back from a '('.
bool id_char(char c) { return std::isalnum((unsigned char)c) || std::strchr("!$%_#?@.[]&", c); }
// A parameter name is substituted only when it is flanked by these characters; '\0' stands for the
// start or end of the body.
bool sub_boundary(char c) { return c == '\0' || itok_is_operator(c) || itok_blank(c) || c == ',' || c == '='; }

// True when the name at POS in BODY is a node name inside v(...) or i(...).
bool inside_vi(const std::string& body, size_t pos) {
  // Looks at the nearest '(' before POS. It is true only when that '(' directly follows a v or i
  // that starts a word, no ')' lies between it and POS, and a ')' follows POS before any further
  // '('. In "v(a)+a" with parameter a, the first a is kept and the second is replaced.
  size_t lp = body.rfind('(', pos);
  if (lp == std::string::npos || lp == 0) return false;
  char vi = body[lp - 1];
  if (vi != 'v' && vi != 'i') return false;
  if (lp >= 2 && !sub_boundary(body[lp - 2])) return false;
  for (size_t k = lp + 1; k < pos; ++k)
    if (body[k] == ')') return false;
  size_t rp = body.find(')', pos);
  size_t np = body.find('(', pos);
  return rp != std::string::npos && (np == std::string::npos || rp < np);
}

// The body is scanned once, and at each boundary the parameters are tried in order, the first full
// match winning. Substituted text is never rescanned here. An argument that contains an operator
// is wrapped in parentheses, so body "x*2" with argument "1+2" gives "(1+2)*2".
std::string substitute(const user_func& f, const std::vector<std::string>& args) {
  const std::string& b = f.body;
  std::string out;
  out.reserve(b.size() + 16);
  for (size_t i = 0; i < b.size();) {
    char prev = i ? b[i - 1] : '\0';
    if (sub_boundary(prev)) {
      bool done = false;
      for (size_t k = 0; k < f.params.size(); ++k) {
        const std::string& p = f.params[k];
        if (b.compare(i, p.size(), p) != 0) continue;
        char after = i + p.size() < b.size() ? b[i + p.size()] : '\0';
        if (!sub_boundary(after) || inside_vi(b, i)) continue;
        bool op = false;
        for (char ch : args[k])
          if (itok_is_operator(ch)) op = true;
        if (op) out += "(" + args[k] + ")";
        else out += args[k];
        i += p.size();
        done = true;
        break;
      }
      if (done) continue;
    }
    out.push_back(b[i++]);
  }
  return out;
}

// Limits of the macro expansion: calls nested deeper than this many levels (each one is a
// recursive call here), and lines longer than this many bytes after expansion (a function
// that uses its parameter twice doubles the text with every nested call).
constexpr int kMaxCallNesting = 1000;
// 16 << 20 is 16777216 bytes.
constexpr size_t kMaxExpandedLine = size_t{16} << 20;

// For each NAME( where NAME is a known function, the matching ')' is found by depth. Arguments are
// split at top-level commas and expanded first, then substituted into the body, and the body is
// expanded again. The call is replaced by "(" body ")". Scanning resumes after the replacement,
// because its contents are already fully expanded.
std::string expand(func_scope* level, const std::string& in, int nesting = 0) {
  if (nesting > kMaxCallNesting) {
    fe_err("ERROR: function calls nested deeper than %d levels in string %s\n", kMaxCallNesting, in.c_str());
    fe_terminate(1);
  }
  std::string text = in;
  size_t search = 0;
  // On .model lines the search starts after the first three tokens, so the model name and type are
  // never taken as a call.
  if (ciprefix(".model", text)) {
    const char* cur = text.c_str();
    const char *st = nullptr, *en = nullptr;
    for (int i = 0; i < 3; ++i)
      if (!itok_token_bounds(&cur, &st, &en)) break;
    if (en && st) search = (size_t)(en - text.c_str());
  }
  size_t from = search;
  while (true) {
    size_t lp = text.find('(', from);
    if (lp == std::string::npos) break;
    size_t b = lp;
    while (b > search && id_char(text[b - 1])) --b;
    if (b == lp) {
      from = lp + 1;
      continue;
    }
    std::string name = text.substr(b, lp - b);
    user_func* f = find_func(level, name);
    if (!f) {
      from = lp + 1;
      continue;
    }
    int depth = 0;
    size_t rp = lp;
    for (; rp < text.size(); ++rp) {
      if (text[rp] == '(') ++depth;
      else if (text[rp] == ')' && --depth == 0) break;
    }
    if (rp >= text.size()) {
      fe_err("ERROR: did not find closing parenthesis for function call in string %s\n", in.c_str());
      fe_terminate(1);
    }
    std::vector<std::string> args;
    std::string argtext = text.substr(lp + 1, rp - lp - 1);
    // A sentinel ',' at the end flushes the last argument. "f()" with one parameter yields one
    // empty argument, while a function with no parameters called as "f()" yields none, so both
    // counts match.
    if (!argtext.empty() || !f->params.empty()) {
      int d = 0;
      size_t st = 0;
      for (size_t k = 0; k <= argtext.size(); ++k) {
        char ch = k < argtext.size() ? argtext[k] : ',';
        if (ch == '(') ++d;
        else if (ch == ')') --d;
        else if (ch == ',' && d == 0) {
          if ((int)args.size() >= N_PARAMS) {
            fe_err("Error: Too many params in fcn, max is %d\n", N_PARAMS);
            fe_terminate(1);
          }
          args.push_back(expand(level, argtext.substr(st, k - st), nesting + 1));
          st = k + 1;
        }
      }
    }
    if (args.size() != f->params.size()) {
      fe_err("ERROR: parameter mismatch for function call in string %s\n", in.c_str());
      fe_terminate(1);
    }
    // The expanding flag of f is set while its own body is expanded, so a cycle of calls is
    // reported here instead of running into kMaxCallNesting.
    if (f->expanding) {
      fe_err("ERROR: function %s calls itself (directly or through other functions) in string %s\n", f->name.c_str(),
             in.c_str());
      fe_terminate(1);
    }
    f->expanding = true;
    std::string body = substitute(*f, args);
    // The length is checked twice: for the substituted body alone, and below for the whole line
    // once the call is replaced.
    if (body.size() > kMaxExpandedLine) {
      fe_err("ERROR: expansion of function %s longer than %zu bytes in string %s\n", f->name.c_str(),
             kMaxExpandedLine, in.c_str());
      fe_terminate(1);
    }
    body = expand(level, body, nesting + 1);
    f->expanding = false;
    std::string repl = "(" + body + ")";
    if (text.size() - (rp + 1 - b) + repl.size() > kMaxExpandedLine) {
      fe_err("ERROR: expansion of function %s longer than %zu bytes in string %s\n", f->name.c_str(),
             kMaxExpandedLine, in.c_str());
      fe_terminate(1);
    }
    text = text.substr(0, b) + repl + text.substr(rp + 1);
    from = b + repl.size();
  }
  return text;
}

[[noreturn]] void func_parse_error(const std::string& line) {
  fe_err("ERROR: failed to parse .func in: %s\n", line.c_str());
  fe_terminate(1);
}

// Accepts ".func name(p1, p2) = body", where the '=' is optional. The name ends at a blank or '(',
// and a parameter ends at a blank, ',' or ')'. Braces are dropped from the body, with a '}'
// without a matching '{' being an error, and every blank is removed. The card becomes a comment so
// later stages skip it, and by_name points to the newest definition of a name.
void parse_func(func_scope* level, card* c) {
  const std::string& s = c->line;
  const char* p = itok_skip_ws(itok_skip_nonws(s.c_str()));
  const char* ne = p;
  while (*ne && !itok_blank(*ne) && *ne != '(') ++ne;
  auto f = std::make_unique<user_func>();
  f->name.assign(p, ne);
  p = itok_skip_ws(ne);
  if (*p != '(') func_parse_error(s);
  ++p;
  p = itok_skip_ws(p);
  if (*p != ')') {
    while (true) {
      p = itok_skip_ws(p);
      const char* b = p;
      while (*p && !itok_blank(*p) && *p != ',' && *p != ')') ++p;
      if (p == b) func_parse_error(s);
      if ((int)f->params.size() >= N_PARAMS) {
        fe_err("ERROR, N_PARAMS overflow, more than %d parameters\n", N_PARAMS);
        fe_terminate(1);
      }
      f->params.emplace_back(b, p);
      p = itok_skip_ws(p);
      if (*p == ',') {
        ++p;
        continue;
      }
      if (*p == ')') break;
      func_parse_error(s);
    }
  }
  // Steps over the ')' that closes the parameter list.
  ++p;
  p = itok_skip_ws(p);
  if (*p == '=') p = itok_skip_ws(p + 1);
  int depth = 0;
  for (; *p; ++p) {
    if (*p == '{') {
      ++depth;
      continue;
    }
    if (*p == '}') {
      if (--depth < 0) func_parse_error(s);
      continue;
    }
    if (itok_blank(*p)) continue;
    f->body.push_back(*p);
  }
  c->make_comment();
  level->by_name[f->name] = f.get();
  level->funcs.push_back(std::move(f));
}

}  // namespace

// The first walk collects .func cards of this level only and stops at the .ends that closes it.
// Then this level's bodies are expanded. The second walk recurses into each nested .subckt with
// this level as outer and expands every line containing '('. Returns the closing .ends, or null at
// deck end.
card* inp_func_pass(func_scope* outer, card* first) {
  func_scope level;
  level.outer = outer;
  int depth = 0;
  card* end = nullptr;
  for (card* c = first; c; c = c->next) {
    if (c->is_comment()) continue;
    if (ciprefix(".subckt", c->line)) {
      ++depth;
      continue;
    }
    if (ciprefix(".ends", c->line)) {
      if (--depth < 0) {
        end = c;
        break;
      }
      continue;
    }
    if (depth == 0 && ciprefix(".func", c->line)) parse_func(&level, c);
  }
  // Newest definitions are expanded first. Each is marked expanding during its own expansion, so a
  // body that calls itself is reported.
  for (auto it = level.funcs.rbegin(); it != level.funcs.rend(); ++it) {
    user_func* f = it->get();
    f->expanding = true;
    f->body = expand(&level, f->body);
    f->expanding = false;
  }
  bool have_funcs = false;
  // When neither this level nor any enclosing one defines a function, the lines are left
  // untouched.
  for (func_scope* f = &level; f; f = f->outer)
    if (!f->funcs.empty()) have_funcs = true;
  for (card* c = first; c; c = c->next) {
    if (c->is_comment()) continue;
    if (ciprefix(".subckt", c->line)) {
      card* e = inp_func_pass(&level, c->next);
      if (!e) {
        fe_err("Error: missing .ends for line %s,\n    line no. %d from file %s\n", c->line.c_str(),
               (int)c->file_linenum, c->source_file ? c->source_file : "");
        fe_terminate(1);
      }
      // The loop advance then continues after the nested level's .ends.
      c = e;
      continue;
    }
    // Reached only for this level's own .ends, because nested ones are consumed by the recursive
    // call.
    if (ciprefix(".ends", c->line)) return c;
    if (have_funcs && c->line.find('(') != std::string::npos) c->line = expand(&level, c->line);
  }
  return end;
}

// The top level has no enclosing scope, and the returned card, null at deck end, is not needed.
void inp_func_pass_deck(card* deck) { inp_func_pass(nullptr, deck); }

// References are searched only from the first '=' or '{' on, and those already followed by '(' are
// left as they are. With name "t1", ".param x = t1*2" becomes ".param x = t1()*2". from is
// recomputed from out after each insert.
std::string call_parens_add(const std::string& text, const char* name) {
  size_t start = text.find_first_of("={");
  if (start == std::string::npos) return text;
  std::string out = text;
  size_t n = std::strlen(name);
  const char* from = out.c_str() + start;
  while (const char* p = find_param_ref(from, name, out.c_str())) {
    size_t at = (size_t)(p - out.c_str()) + n;
    if (at < out.size() && out[at] == '(') {
      from = out.c_str() + at;
      continue;
    }
    out.insert(at, "()");
    from = out.c_str() + at + 2;
  }
  return out;
}

// Records the name, its depth and the number of .subckt cards opened so far at that depth, which
// together pick one subcircuit in deck order. Inserts ".func name() expr" after C and comments C
// out, so callers must step past the new card.
void param_func_card(std::vector<temper_param>& recs, const std::string& name, const std::string& expr, card* c,
                     const int* counters, int depth) {
  temper_param t;
  t.name = name;
  t.depth = depth;
  t.ordinal = counters[depth < 16 ? depth : 15];
  recs.push_back(t);
  card_insert_after(c, ".func " + name + "() " + expr, 0, c->file_linenum, c->source_file);
  c->make_comment();
}

namespace {

// Converts the .param cards matching NEEDS_FUNC into functions and adds "()" to every use of
// those names in the same scope. Used for temper and for the random functions.
void params_to_funcs(card* deck, const char* word, bool whole_word, const char* assign_msg_name) {
  // counters[d] counts the .subckt cards opened at depth d so far; depth 0 is the top level, and
  // depths from 16 on share slot 15.
  std::vector<temper_param> recs;
  int counters[16] = {};
  int depth = 0, control = 0;
  for (card* c = deck; c; c = c->next) {
    std::string& s = c->line;
    if (ciprefix(".control", s)) ++control;
    else if (ciprefix(".endc", s)) --control;
    // Lines inside .control blocks, and comment cards, are never rewritten.
    if (control > 0 || c->is_comment()) continue;
    if (ciprefix(".subckt", s)) {
      ++depth;
      if (depth < 16) ++counters[depth];
      continue;
    }
    if (ciprefix(".ends", s)) {
      --depth;
      continue;
    }
    if (!ciprefix(".para", s)) continue;
    // temper is matched as a parameter reference, while the random function names are matched as
    // whole identifiers.
    bool hit = whole_word ? find_whole_word(s.c_str(), word) != nullptr
                          : find_param_ref(s.c_str(), word, s.c_str()) != nullptr;
    if (!hit && !whole_word) {
      // an assignment to the word itself (".param temper=30") is reported below
      const char* nb = itok_skip_ws(itok_skip_nonws(s.c_str()));
      size_t wl = std::strlen(word);
      const char* a = nb + wl;
      hit = std::strncmp(nb, word, wl) == 0 && *itok_skip_ws(a) == '=';
    }
    if (!hit) continue;
    const char* eq = locate_equals(s.c_str());
    if (!eq) {
      fe_err("ERROR: could not find '=' on parameter line '%s'!\n", s.c_str());
      if (whole_word) fe_err("    line no. %d from file %s!\n", (int)c->file_linenum, c->source_file ? c->source_file : "");
      else print_line_no(c);
      fe_terminate(1);
    }
    // A second lone '=' on the line stops the run with an error.
    if (locate_equals(eq + 1)) {
      fe_err("ERROR: internal error on line '%s'!\n", s.c_str());
      if (whole_word) fe_err("    line no. %d from file %s!\n", (int)c->file_linenum, c->source_file ? c->source_file : "");
      else print_line_no(c);
      fe_terminate(1);
    }
    const char* nb = itok_skip_ws(itok_skip_nonws(s.c_str()));
    const char* ne = eq;
    while (ne > nb && itok_blank(ne[-1])) --ne;
    if (ne <= nb) continue;  // no name before the '=' (it sits in the keyword): not an assignment
    std::string name(nb, ne);
    // Names holding parentheses or commas are function-style parameters and are skipped.
    if (name.find_first_of("(,)") != std::string::npos) continue;
    const char* ref = whole_word ? find_whole_word(s.c_str(), word) : find_param_ref(s.c_str(), word, s.c_str());
    // When the word appears left of '=' or is the name itself, the line assigns to the word, which
    // is an error.
    bool before = (ref && ref < eq) || name == word;
    if (before) {
      if (whole_word) {
        fe_err("Error: you cannot assign a value to %s\n    Line  %s\n", assign_msg_name, s.c_str());
        print_line_no(c);
      } else {
        fe_err("Error: you cannot assign a value to TEMPER\n    Line %s\n    Line no. %d from file %s\n", s.c_str(),
               (int)c->file_linenum, c->source_file ? c->source_file : "");
      }
      fe_terminate(1);
    }
    param_func_card(recs, name, itok_skip_ws(eq + 1), c, counters, depth < 16 ? depth : 15);
    // Steps past the inserted .func card.
    c = c->next;
  }
  // Uses of each converted name, in its own scope. One walk of the deck handles every name
  // recorded so far; names recorded during a walk (parameters that depend on converted ones)
  // get the next walk.
  size_t done = 0;
  // Each pass over the deck handles the names recorded since the last pass, so chains of
  // parameters that depend on each other take one pass per link.
  while (done < recs.size()) {
    size_t end = recs.size();
    std::unordered_map<std::string, std::vector<size_t>> by_name;
    for (size_t r = done; r < end; ++r) by_name[recs[r].name].push_back(r);
    int cnt[16] = {};
    int d = 0;
    control = 0;
    for (card* c = deck; c; c = c->next) {
      std::string& s = c->line;
      if (ciprefix(".control", s)) ++control;
      else if (ciprefix(".endc", s)) --control;
      if (control > 0 || c->is_comment()) continue;
      if (ciprefix(".subckt", s)) {
        ++d;
        if (d < 16 && d >= 0) ++cnt[d];
      } else if (ciprefix(".ends", s)) {
        --d;
        continue;
      }
      int dd = d < 0 ? 0 : (d < 16 ? d : 15);
      // names of this round that occur in the card as identifiers
      std::string changed = s;
      bool any = false;
      for (size_t i = 0; i < s.size();) {
        if (!itok_ident_char(s[i])) {
          ++i;
          continue;
        }
        size_t j = i;
        while (j < s.size() && itok_ident_char(s[j])) ++j;
        auto it = by_name.find(s.substr(i, j - i));
        i = j;
        if (it == by_name.end()) continue;
        for (size_t r : it->second) {
          const temper_param& t = recs[r];
          // A top-level name applies everywhere. Any other name applies only inside the subcircuit
          // with the same depth and ordinal, counted the same way as in the first walk.
          if (t.depth != 0 && (dd != t.depth || cnt[dd] != t.ordinal)) continue;
          std::string next = call_parens_add(changed, t.name.c_str());
          if (next != changed) {
            changed = std::move(next);
            any = true;
          }
          // Only the first matching record per occurrence is applied. Later occurrences of the
          // same name find "()" already present, so nothing changes.
          break;
        }
      }
      if (!any) continue;
      const char* rest = itok_skip_nonws(changed.c_str());
      // Rebuilds the line with one blank after the first word, then squeezes the remaining runs of
      // blanks.
      std::string joined = std::string(changed.c_str(), rest) + " " + itok_skip_ws(rest);
      inp_squeeze_blanks(joined);
      // For temper only, a .param line that now calls a converted function is itself turned into a
      // function and recorded for the next pass.
      if (ciprefix(".para", joined) && whole_word == false) {
        const char* eq = locate_equals(joined.c_str());
        if (eq) {
          const char* nb = itok_skip_ws(itok_skip_nonws(joined.c_str()));
          const char* ne = eq;
          while (ne > nb && itok_blank(ne[-1])) --ne;
          if (ne > nb) {  // else the '=' sits in the keyword: no name to make a function of
            param_func_card(recs, std::string(nb, ne), itok_skip_ws(eq + 1), c, cnt, dd);
            c = c->next;
            continue;
          }
        }
      }
      // The rewritten line goes in as a new card after C, the original is commented out, and the
      // loop steps past the new card.
      card_insert_after(c, std::move(joined), 0, c->file_linenum, c->source_file);
      c->make_comment();
      c = c->next;
    }
    done = end;
  }
}

}  // namespace

void inp_temper_param_funcs(card* deck) { params_to_funcs(deck, "temper", false, "TEMPER"); }

// Each random function name gets a separate full run over the deck.
void inp_random_param_funcs(card* deck) {
  for (const char* f : {"agauss", "gauss", "aunif", "unif", "limit"}) params_to_funcs(deck, f, true, f);
}
