// Stop conditions, traces, incremental-plot entries and save requests: the debug list of the
// current circuit and its commands.
#include "debug.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "alloc.h"
#include "cktdefs.h"
#include "commands.h"
#include "dvec.h"
#include "keywords.h"
#include "lexer.h"
#include "simctl.h"
#include "streams.h"
#include "variables.h"
#include "wordlist.h"

namespace {

// Source of entry numbers. It only grows, so a number freed by delete is never handed out again.
unsigned debug_number = 1;
// Countdown armed by com_step and consumed by ft_bpcheck; 0 means no stepping is in progress.
// steps_given keeps the requested count for the closing message.
int steps_left = 0;
int steps_given = 0;
// Set once the trace heading is printed so that it appears a single time, until trace_reset_header
// clears it.
bool trace_header_done = false;

// Returns the current circuit's list slot by reference, so callers can assign the head through it.
// With no circuit it returns a static slot holding null, so a read sees an empty list.
debug_entry*& head() {
  static debug_entry* none = nullptr;
  return ft_curckt ? ft_curckt->ci_debuglist : none;
}

// Appends at the tail so that the list keeps creation order, which status output and saves_collect
// follow; the walk is linear in the list length.
void append(debug_entry* e) {
  debug_entry*& h = head();
  if (!h) {
    h = e;
    return;
  }
  debug_entry* t = h;
  while (t->next) t = t->next;
  t->next = e;
}

// Frees an entry and every entry hanging from its chain (the further conditions of a stop, the
// further names of an iplot), but never follows next.
void free_one(debug_entry* e) {
  while (e) {
    debug_entry* c = e->chain;
    delete e;
    e = c;
  }
}

// Strips one pair of enclosing double quotes, so "\"out\"" becomes out; a word of a single quote
// character stays as it is.
std::string unquote(const char* w) {
  std::string s(w);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

// Codes 1 to 6 name the same comparisons that holds tests, and 0 gives an empty string.
const char* op_text(unsigned c) {
  static const char* t[] = {"", "eq", "ne", "gt", "lt", "ge", "le"};
  return c <= 6 ? t[c] : "??";
}

// Prints every chained condition of a stop entry on one line, e.g. " after 5 when v(out) gt 2.5".
void print_conditions(FILE* fp, const debug_entry* e) {
  for (const debug_entry* c = e; c; c = c->chain) {
    if (c->kind == 3) {
      fprintf(fp, " after %d", c->count);
    } else if (c->kind == 4) {
      fprintf(fp, " when ");
      if (c->has_name)
        fprintf(fp, "%s", c->name.c_str());
      else
        fprintf(fp, "%g", c->left);
      fprintf(fp, " %s ", op_text(c->comparison));
      if (c->has_second)
        fprintf(fp, "%s", c->second.c_str());
      else
        fprintf(fp, "%g", c->right);
    }
  }
}

// The last value of a named vector of PL; false when there is none.
bool last_value(plot* pl, const std::string& name, double* out) {
  // A missing plot or vector is reported as an error. An empty vector fails without a message, and
  // a complex vector yields the real part of its last point.
  dvec* v = pl ? vec_find_vi(name.c_str(), pl) : nullptr;
  if (!v) {
    fprintf(stderr, "Error: %s: no such node\n", name.c_str());
    return false;
  }
  if (v->v_length < 1) return false;
  *out = isreal(v) ? v->v_realdata[v->v_length - 1] : v->v_compdata[v->v_length - 1].re;
  return true;
}

// Tests one condition at point count POINTS. Kind 3 holds only at the exact count, so "after 5"
// fires on point 5 and not on later points.
bool holds(plot* pl, const debug_entry* c, long long points) {
  switch (c->kind) {
    case 3:
      return points == c->count;
    case 4: {
      // Literal operands keep their parsed numbers, and named operands are replaced by the
      // vector's latest value. A missing or empty vector makes the condition false.
      double l = c->left, r = c->right;
      if (c->has_name && !last_value(pl, c->name, &l)) return false;
      if (c->has_second && !last_value(pl, c->second, &r)) return false;
      switch (c->comparison) {
        case 1: return l == r;
        case 2: return l != r;
        case 3: return l > r;
        case 4: return l < r;
        case 5: return l >= r;
        case 6: return l <= r;
        default:
          fprintf(stderr, "satisfied: Internal Error: bad cond %u\n", c->comparison);
          return false;
      }
    }
    default:
      fprintf(stderr, "ft_bpcheck: Internal Error: bad db %d\n", c->kind);
      return true;
  }
}

// Name of a save or trace word: v(out) gives out, i(vdd) gives vdd#branch. False when a ")"
// is missing.
bool node_name(const std::string& word, std::string* out) {
  if (word.find('(') == std::string::npos) {
    *out = word;
    return true;
  }
  std::string s;
  int depth = 0;
  // Spaces inside parentheses are dropped, so "v( out )" becomes "v(out)".
  for (char c : word) {
    if (c == '(') depth++;
    if (c == ')') depth--;
    if (depth > 0 && c == ' ') continue;
    s += c;
  }
  // Cuts at the first ')' and keeps the text after the last '(' before it. "v(out)" becomes
  // "v(out" and then "out"; for "i(vdd)" the i before the parenthesis adds #branch, giving
  // "vdd#branch".
  size_t rp = s.find(')');
  if (rp == std::string::npos) return false;
  s.resize(rp);
  size_t lp = s.rfind('(');
  std::string name = s.substr(lp + 1);
  if (lp > 0 && (s[lp - 1] == 'i' || s[lp - 1] == 'I')) name += "#branch";
  *out = name;
  return true;
}

// Adds one entry per word and returns the last one added, or nullptr when nothing was added or no
// circuit is loaded. In save mode "all" and "nosub" become save entries under that word; in trace
// mode both become trace-all entries (kind 2).
debug_entry* add_names(wordlist* words, bool save, const char* analysis) {
  if (!ft_curckt) {
    fprintf(stderr, "Error: no circuit loaded\n");
    return nullptr;
  }
  debug_entry* last = nullptr;
  for (wordlist* w = words; w; w = w->wl_next) {
    std::string word = unquote(w->wl_word);
    auto* e = new debug_entry;
    if (word == "all" || word == "nosub") {
      if (save) {
        e->kind = 7;
        e->name = word;
        e->has_name = true;
      } else {
        e->kind = 2;
      }
    } else {
      std::string name;
      if (!node_name(word, &name)) {
        fprintf(stderr, "Warning: Missing ')' in %s\n  Not saved!\n", word.c_str());
        delete e;
        continue;
      }
      // A name that already has a save entry is skipped, so "save out out" adds one entry.
      if (save) {
        bool exists = false;
        for (debug_entry* d = head(); d; d = d->next)
          if (d->kind == 7 && d->name == name && name != "all") exists = true;
        if (exists) {
          delete e;
          continue;
        }
      }
      e->kind = save ? 7 : 1;
      e->name = name;
      e->has_name = true;
    }
    // Each word gets its own number, even when several words arrive in one command.
    e->number = debug_number++;
    if (analysis) e->analysis = analysis;
    append(e);
    last = e;
  }
  return last;
}

// True only when numparse accepts the text and consumes all of it; any trailing characters make
// the caller treat the word as a name.
bool number_word(const char* w, double* out) {
  const char* p = w;
  return numparse(&p, true, out) >= 0 && *p == 0;
}

}  // namespace

debug_entry* debug_list_head() { return head(); }

// Follows next links and frees each entry together with its chain.
void debug_list_free(debug_entry* list) {
  while (list) {
    debug_entry* n = list->next;
    free_one(list);
    list = n;
  }
}

// The step countdown is checked before any stop entry. After "step 3", the third call returns 0
// and prints "Stopped after 3 steps."; a single step stops without a message.
int ft_bpcheck(plot* pl, long long points) {
  if (steps_left > 0) {
    steps_left--;
    if (steps_left == 0) {
      if (steps_given > 1) fprintf(stderr, "Stopped after %d steps.\n", steps_given);
      return 0;
    }
  }
  for (debug_entry* e = head(); e; e = e->next) {
    if (e->kind != 3 && e->kind != 4) continue;
    bool all = true;
    // Chained conditions are ANDed, and the loop ends at the first that fails. "stop after 10 when
    // v(a) gt 1" needs both conditions to hold at point 10.
    for (debug_entry* c = e; c && all; c = c->chain) all = holds(pl, c, points);
    // Only the first satisfied entry is reported, and the run halts there.
    if (all) {
      fprintf(stderr, "%-2u: condition met: stop ", e->number);
      print_conditions(stderr, e);
      fprintf(stderr, "\n");
      return 0;
    }
  }
  return 1;
}

std::vector<save_request> saves_collect() {
  std::vector<save_request> out;
  for (debug_entry* e = head(); e; e = e->next)
    if (e->kind == 7) out.push_back({e->name, e->analysis, false});
  return out;
}

void save_for_analysis(wordlist* words, const char* analysis) { add_names(words, true, analysis); }

void trace_update(plot* pl) {
  bool any = false;
  // Returns early when no trace entry exists, so the heading is never printed for a list without
  // traces.
  for (debug_entry* e = head(); e; e = e->next)
    if (e->kind == 1 || e->kind == 2) any = true;
  if (!any || !pl) return;
  if (!trace_header_done) {
    out_printf("\tExecution trace (remove with the \"delete\" command)\n");
    trace_header_done = true;
  }
  for (debug_entry* e = head(); e; e = e->next) {
    if (e->kind == 1) {
      // Traced names missing from the plot are skipped without a message.
      dvec* v = vec_find_vi(e->name.c_str(), pl);
      if (v && v->v_length > 0)
        out_printf("%s = %g\n", v->v_name,
                   isreal(v) ? v->v_realdata[v->v_length - 1] : v->v_compdata[v->v_length - 1].re);
    } else if (e->kind == 2) {
      // Trace all prints the latest value of every vector in the plot; complex vectors show their
      // real part.
      for (dvec* v = pl->pl_dvecs; v; v = v->v_next)
        if (v->v_length > 0)
          out_printf("%s = %g\n", v->v_name,
                     isreal(v) ? v->v_realdata[v->v_length - 1] : v->v_compdata[v->v_length - 1].re);
    }
  }
}

void com_stop(wordlist* words) {
  if (!ft_curckt) {
    fprintf(stderr, "No circuit loaded. Stopping is not possible.\n");
    return;
  }
  if (cp_isset("interp")) out_printf("Note: Stop condition has to fit the interpolated time data!\n\n");
  if (!words) return;
  std::vector<std::string> w;
  for (wordlist* x = words; x; x = x->wl_next) w.emplace_back(x->wl_word);
  debug_entry* first = nullptr;
  debug_entry* last = nullptr;
  // Reports a syntax error and frees the chain built so far. The command then adds nothing and
  // uses no number.
  auto fail = [&]() {
    fprintf(stderr, "Syntax error parsing breakpoint specification.\n");
    free_one(first);
  };
  size_t i = 0;
  // Each "after N" or "when A op B" group becomes one entry, chained to the previous group's
  // entry.
  while (i < w.size()) {
    auto* e = new debug_entry;
    if (!first)
      first = e;
    else
      last->chain = e;
    last = e;
    if (w[i] == "after") {
      // N must be all decimal digits, so "after -1" and "after 1e3" are rejected.
      if (i + 1 >= w.size() || w[i + 1].empty() || w[i + 1].find_first_not_of("0123456789") != std::string::npos) {
        fail();
        return;
      }
      e->kind = 3;
      e->count = atoi(w[i + 1].c_str());
      i += 2;
    } else if (w[i] == "when") {
      // when A=B as one word
      if (i + 1 < w.size() && (i + 2 == w.size() || w[i + 2].find("when") != std::string::npos ||
                               w[i + 2].find("after") != std::string::npos)) {
        // A word such as v(out)=2 right after when, when it is the last word or is followed by a
        // when or after word, is split. For example, "when v(out)=2 after 5" becomes "when v(out)
        // eq 2 after 5"; an '=' at either end leaves the word whole.
        size_t eq = w[i + 1].find('=');
        if (eq != std::string::npos && eq > 0 && eq + 1 < w[i + 1].size()) {
          std::string a = w[i + 1].substr(0, eq), b = w[i + 1].substr(eq + 1);
          w[i + 1] = a;
          w.insert(w.begin() + (long)i + 2, {"eq", b});
        }
      }
      // A when clause needs a first operand, an operator and a second operand after it.
      if (i + 3 >= w.size()) {
        fail();
        return;
      }
      e->kind = 4;
      const std::string& a = w[i + 1];
      std::string op = w[i + 2];
      size_t bi = i + 3;
      // "<" followed by a separate ">" is read as ne, and the right operand moves one word further
      // on.
      if (op == "<" && bi < w.size() && w[bi] == ">") {
        op = "ne";
        bi++;
      }
      if (bi >= w.size()) {
        fail();
        return;
      }
      const std::string& b = w[bi];
      // Both symbolic and word operators map to codes 1 to 6, which holds and op_text share.
      if (op == "eq" || op == "=") e->comparison = 1;
      else if (op == "ne") e->comparison = 2;
      else if (op == "gt" || op == ">") e->comparison = 3;
      else if (op == "lt" || op == "<") e->comparison = 4;
      else if (op == "ge" || op == ">=") e->comparison = 5;
      else if (op == "le" || op == "<=") e->comparison = 6;
      else {
        fail();
        return;
      }
      // An operand that is not a complete number becomes a vector name, looked up again at every
      // point.
      if (!number_word(a.c_str(), &e->left)) {
        e->name = a;
        e->has_name = true;
      }
      if (!number_word(b.c_str(), &e->right)) {
        e->second = b;
        e->has_second = true;
      }
      i = bi + 1;
    } else {
      fail();
      return;
    }
  }
  // All entries of one stop command share a single number, so status and delete treat them as one.
  // The number is also added to the CT_DBNUMS keyword class, and delete removes it from there.
  unsigned n = debug_number++;
  for (debug_entry* c = first; c; c = c->chain) c->number = n;
  append(first);
  cp_addkword(CT_DBNUMS, std::to_string(n).c_str());
  // When the first condition compares the vector time (any case) with a literal, the literal
  // becomes a simulator breakpoint so that a time step lands on it. It is added only when it lies
  // after the current time: "stop when time = 1e-6" at time 0 calls CKTaddBreak(ckt, 1e-6).
  if (first->kind == 4 && first->has_name && strcasecmp(first->name.c_str(), "time") == 0 && !first->has_second) {
    CKTcircuit* ckt = ft_curckt->ci_circuit;
    double now = ckt ? ckt->CKTcurTime : 0;
    if (ckt && first->right > now) {
      CKTaddBreak(ckt, first->right);
      if (cp_isset("cvdebug")) out_printf("breakpoint set to time = %g\n", first->right);
    } else if (ckt) {
      fprintf(stderr, "\nWarning: command 'stop' would set breakpoint in the past, ignored!\n    time: %g, bkpt: %e\n\n",
              now, first->right);
    }
  }
}

void com_trace(wordlist* words) { add_names(words, false, nullptr); }

void com_save(wordlist* words) { add_names(words, true, nullptr); }

void com_iplot(wordlist* words) {
  if (iplot_batch_check("iplot")) return;
  if (!ft_curckt) {
    fprintf(stderr, "No circuit loaded. Incremental plotting is not possible.\n");
    return;
  }
  double width = 0;
  int points = 20, count = 1;
  wordlist* w = words;
  for (; w; w = w->wl_next) {
    // Option words come first, and the first other word starts the names. A "-w" or "-d" with no
    // word after it falls through to the break and is taken as a name.
    if (strcmp(w->wl_word, "-w") == 0 && w->wl_next) {
      w = w->wl_next;
      double x = 0;
      if (!number_word(w->wl_word, &x) || x <= 0) {
        fprintf(stderr, "Incremental plot width must be positive.\n");
        return;
      }
      width = x;
    } else if (strcmp(w->wl_word, "-d") == 0 && w->wl_next) {
      w = w->wl_next;
      points = atoi(w->wl_word);
    } else if (strcmp(w->wl_word, "-o") == 0) {
      count = 2;
    } else {
      break;
    }
  }
  debug_entry *first = nullptr, *last = nullptr;
  for (; w; w = w->wl_next) {
    auto* e = new debug_entry;
    std::string word = unquote(w->wl_word);
    if (word == "all") {
      e->kind = 6;
    } else {
      // The options are copied into every entry: count holds 1, or 2 with -o; comparison holds the
      // -d point count; left holds the -w width.
      e->kind = 5;
      e->name = word;
      e->has_name = true;
    }
    e->number = debug_number++;
    e->count = count;
    e->comparison = (unsigned)points;
    e->left = width;
    // Names are chained under the first one, so the whole command forms one list entry while each
    // name keeps its own number.
    if (!first)
      first = e;
    else
      last->chain = e;
    last = e;
  }
  if (first) append(first);
}

void com_step(wordlist* words) {
  // Without an argument a single step is taken.
  int n = words ? atoi(words->wl_word) : 1;
  steps_left = steps_given = n;
  // Resumes the run with the countdown armed; ft_bpcheck counts it down point by point.
  com_resume(nullptr);
}

void com_status(wordlist*) {
  for (debug_entry* e = head(); e; e = e->next) {
    switch (e->kind) {
      case 1: out_printf("%-4u trace %s", e->number, e->name.c_str()); break;
      case 2: out_printf("%-4u trace all", e->number); break;
      case 3:
      case 4:
        out_printf("%-4u stop", e->number);
        // Flushes stdout because print_conditions writes to it directly.
        fflush(stdout);
        print_conditions(stdout, e);
        break;
      case 5:
      case 9:
        out_printf(e->kind == 5 ? "%-4u iplot %s" : "%-4u exiting iplot %s", e->number, e->name.c_str());
        // An iplot entry lists its chained names on the same line.
        for (debug_entry* c = e->chain; c; c = c->chain) out_printf(" %s", c->name.c_str());
        break;
      case 6: out_printf("%-4u iplot all", e->number); break;
      case 7: out_printf("%-4u save %s", e->number, e->name.c_str()); break;
      case 8: out_printf("%-4u save all", e->number); break;
      default: fprintf(stderr, "com_sttus: Internal Error: bad db %d\n", e->kind); break;
    }
    out_printf("\n");
  }
}

void com_delete(wordlist* words) {
  // Bound by reference so that "delete all" clears the circuit's own list slot.
  debug_entry*& h = head();
  if (!words) {
    if (!h) fprintf(stderr, "Error: no debugs in effect\n");
    return;
  }
  if (strcmp(words->wl_word, "all") == 0) {
    debug_list_free(h);
    h = nullptr;
    return;
  }
  for (wordlist* w = words; w; w = w->wl_next) {
    const char* s = w->wl_word;
    // Only all-digit words are taken as numbers; any other word is reported and skipped, and the
    // remaining words are still processed.
    if (!*s || strspn(s, "0123456789") != strlen(s)) {
      fprintf(stderr, "Error: %s isn't a number.\n", s);
      continue;
    }
    unsigned n = (unsigned)strtoul(s, nullptr, 10);
    // The pointer-to-pointer walk unlinks the first entry with that number, the head included, and
    // frees its chain with it.
    for (debug_entry** p = &h; *p; p = &(*p)->next)
      if ((*p)->number == n) {
        debug_entry* d = *p;
        *p = d->next;
        free_one(d);
        cp_remkword(CT_DBNUMS, s);
        break;
      }
  }
}

void com_where(wordlist*) {
  if (!ft_curckt) {
    fprintf(stderr, "There is no current circuit\n");
    return;
  }
  if (!ft_curckt->ci_circuit) {
    fprintf(stderr, "No unconverged node found.\n");
    return;
  }
  // The text comes from the simulator and is released with tfree after it is printed.
  char* text = ft_sim->troubleText(ft_curckt->ci_circuit, "");
  if (text) {
    out_printf("%s", text);
    tfree(text);
  }
}

// Lets the next trace_update print the heading again.
void trace_reset_header() { trace_header_done = false; }
