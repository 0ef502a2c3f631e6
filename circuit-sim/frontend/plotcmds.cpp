// Plot and vector housekeeping: setplot, destroy, diff, transpose, cross, remzerovec,
// inventory.
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "alloc.h"
#include "commands.h"
#include "dvec.h"
#include "keywords.h"
#include "lexer.h"
#include "streams.h"
#include "strutil.h"
#include "variables.h"
#include "vecexpr.h"
#include "wordlist.h"

// With an argument, only the first word is used, as the name passed to plot_set_current. Without
// one, every plot in plot_list is printed with its typename, title and name; the current plot is
// prefixed with "Current " and the others with a tab, and a null title or name prints as empty.
void com_setplot(wordlist* words) {
  if (words) {
    plot_set_current(words->wl_word);
    return;
  }
  out_printf("List of plots available:\n\n");
  for (plot* p = plot_list; p; p = p->pl_next)
    out_printf("%s%s\t%s (%s)\n", p == plot_cur ? "Current " : "\t", p->pl_typename, p->pl_title ? p->pl_title : "",
               p->pl_name ? p->pl_name : "");
}

// With no words, the current plot is killed. The word "all" kills every plot except those typed
// "const". Otherwise each word names one plot by typename.
void com_destroy(wordlist* words) {
  if (!words) {
    killplot(plot_cur);
    return;
  }
  if (strcmp(words->wl_word, "all") == 0) {
    for (plot* p = plot_list; p;) {
      // pl_next is read before killplot, so the walk never has to follow p after it has been
      // killed.
      plot* next = p->pl_next;
      if (!(p->pl_typename && strcmp(p->pl_typename, "const") == 0)) killplot(p);
      p = next;
    }
    // After "all", the plot counter restarts at 1 because only "const" plots are left.
    plot_count = 1;
    return;
  }
  // When several plots share a typename, the inner loop keeps the last match, not the first. A
  // name that matches nothing is reported, and the remaining words are still processed.
  for (; words; words = words->wl_next) {
    plot* found = nullptr;
    for (plot* p = plot_list; p; p = p->pl_next)
      if (p->pl_typename && strcmp(p->pl_typename, words->wl_word) == 0) found = p;
    if (!found)
      err_printf("Error: no such plot %s\n", words->wl_word);
    else
      killplot(found);
  }
}

namespace {

// Folds vector names so that different spellings of one quantity compare equal. "I(vdd)" loses its
// first two characters and its last one, giving "vdd#branch". A name starting with a digit is
// wrapped, so "3" becomes "v(3)". The result is then lowercased, so "V(3)" and "3" both give
// "v(3)". A null name gives "".
std::string canonical(const char* name) {
  std::string s(name ? name : "");
  if (s.size() > 2 && (s[0] == 'i' || s[0] == 'I') && s[1] == '(') s = s.substr(2, s.size() - 3) + "#branch";
  else if (!s.empty() && isdigit(static_cast<unsigned char>(s[0]))) s = "v(" + s + ")";
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// Returns the real variable NAME, or DFLT when cp_getvar reports that it is not set as a real.
double get_real(const char* name, double dflt) {
  double v;
  return cp_getvar(name, CP_REAL, &v, 0) ? v : dflt;
}

// Formats X with format_real_e into a stack buffer and returns the text as a std::string.
std::string num(double x) {
  char buf[FORMAT_REAL_E_SIZE];
  return format_real_e(buf, x);
}

}  // namespace

// Compares the permanent vectors of two plots element by element. The tolerances come from the
// variables diff_vntol, diff_abstol and diff_reltol, with the defaults shown.
void com_diff(wordlist* words) {
  double vntol = get_real("diff_vntol", 1e-6);
  double abstol = get_real("diff_abstol", 1e-12);
  double reltol = get_real("diff_reltol", 0.001);
  plot *p1 = nullptr, *p2 = nullptr;
  int nargs = wordlist_length(words);
  // With two or more words, the first two name the plots by typename and the first match in
  // plot_list is taken. Any later words restrict which vectors are compared.
  if (nargs >= 2) {
    for (int k = 0; k < 2; k++) {
      const char* n = k ? words->wl_next->wl_word : words->wl_word;
      plot* f = nullptr;
      for (plot* p = plot_list; p; p = p->pl_next)
        if (strcmp(p->pl_typename, n) == 0) {
          f = p;
          break;
        }
      if (!f) {
        err_printf("Error: no such plot %s\n", n);
        return;
      }
      (k ? p2 : p1) = f;
    }
  } else {
    // With fewer than two words, the first two plots in plot_list are compared, and a third plot
    // must exist. A single word must name one of those two plots.
    if (!plot_list || !plot_list->pl_next || !plot_list->pl_next->pl_next) {
      err_printf("Error: plot names not given.\n");
      return;
    }
    p1 = plot_list;
    p2 = plot_list->pl_next;
    if (nargs == 1 && strcmp(words->wl_word, p1->pl_typename) != 0 && strcmp(words->wl_word, p2->pl_typename) != 0) {
      err_printf("Error: no such plot \"%s\"\n", words->wl_word);
      return;
    }
    out_printf("Plots are \"%s\" and \"%s\"\n", p1->pl_typename, p2->pl_typename);
  }
  // A mismatch in name or title only produces a warning; the comparison still runs.
  if (strcmp(p1->pl_name ? p1->pl_name : "", p2->pl_name ? p2->pl_name : "") != 0)
    err_printf("Warning: plots %s and %s seem to be of different types\n", p1->pl_typename, p2->pl_typename);
  if (strcmp(p1->pl_title ? p1->pl_title : "", p2->pl_title ? p2->pl_title : "") != 0)
    err_printf("Warning: plots %s and %s seem to be from different circuits\n", p1->pl_typename, p2->pl_typename);
  // Holds p2's permanent vectors under their canonical names. A multimap is used because several
  // vectors can fold to the same name, and v2list keeps list order for the report of unmatched
  // vectors.
  std::unordered_multimap<std::string, dvec*> second;
  std::vector<dvec*> v2list;
  for (dvec* v = p2->pl_dvecs; v; v = v->v_next)
    if (v->v_flags & DV_PERMANENT) {
      second.emplace(canonical(v->v_name), v);
      v2list.push_back(v);
    }
  std::vector<std::pair<dvec*, dvec*>> pairs;
  std::vector<dvec*> unpaired1;
  std::unordered_map<dvec*, bool> used;
  // Each permanent vector of p1 pairs with the first unused p2 vector that has the same canonical
  // name, the same real or complex kind and the same v_type. The used map makes sure each p2
  // vector is paired at most once.
  for (dvec* v = p1->pl_dvecs; v; v = v->v_next) {
    if (!(v->v_flags & DV_PERMANENT)) continue;
    auto range = second.equal_range(canonical(v->v_name));
    dvec* match = nullptr;
    for (auto it = range.first; it != range.second && !match; ++it) {
      dvec* c = it->second;
      if (!used[c] && isreal(c) == isreal(v) && c->v_type == v->v_type) match = c;
    }
    if (match) {
      used[match] = true;
      pairs.emplace_back(v, match);
    } else {
      unpaired1.push_back(v);
    }
  }
  for (dvec* v : unpaired1)
    err_printf(">>> %s vector %s in %s not in %s, or of wrong type\n", isreal(v) ? "real" : "complex", v->v_name,
               p1->pl_typename, p2->pl_typename);
  // A p2 vector that never got a partner is reported with the plot names swapped. used[v] reads
  // false for vectors that were never inserted.
  for (dvec* v : v2list)
    if (!used[v])
      err_printf(">>> %s vector %s in %s not in %s, or of wrong type\n", isreal(v) ? "real" : "complex", v->v_name,
                 p2->pl_typename, p1->pl_typename);
  // The words after the two plot names filter the output. Only the first of them is checked for
  // "all", which turns the filter off.
  wordlist* only = nargs > 2 ? words->wl_next->wl_next : nullptr;
  if (only && strcmp(only->wl_word, "all") == 0) only = nullptr;
  for (auto& pr : pairs) {
    dvec* a = pr.first;
    dvec* b = pr.second;
    if (only) {
      bool want = false;
      // A pair is compared when any filter word equals the p1 vector's name, ignoring case, or has
      // the same canonical form.
      for (wordlist* w = only; w && !want; w = w->wl_next)
        want = strcasecmp(w->wl_word, a->v_name) == 0 || canonical(w->wl_word) == canonical(a->v_name);
      if (!want) continue;
    }
    // A pair is skipped only when both vectors are empty.
    if (a->v_length == 0 && b->v_length == 0) continue;
    // Voltage vectors use vntol as the absolute tolerance; all other types use abstol.
    double tol = a->v_type == SV_VOLTAGE ? vntol : abstol;
    // Only the common prefix of the two vectors is compared; any difference in length is reported
    // after the loop.
    int n = std::min(a->v_length, b->v_length);
    for (int i = 0; i < n; i++) {
      if (isreal(a)) {
        double x = a->v_realdata[i], y = b->v_realdata[i];
        // A point is reported when |x-y| > max(|x|,|y|)*reltol + tol. For example, a voltage with
        // x=1.0 and y=1.002 under the defaults has a bound of 1.002*0.001+1e-6 = 0.001003, and its
        // difference of 0.002 exceeds it, so the point is printed.
        if (fabs(x - y) > std::max(fabs(x), fabs(y)) * reltol + tol)
          out_printf("%s.%s[%d] = %-15s %s.%s[%d] = %s\n", p1->pl_typename, a->v_name, i, num(x).c_str(), p2->pl_typename,
                     b->v_name, i, num(y).c_str());
      } else {
        cx_complex x = a->v_compdata[i], y = b->v_compdata[i];
        // For complex data, the distance in the complex plane is tested against the larger
        // magnitude in the same way.
        double d = hypot(x.re - y.re, x.im - y.im);
        if (d > std::max(hypot(x.re, x.im), hypot(y.re, y.im)) * reltol + tol)
          out_printf("%s.%s[%d] = %-10s, %-10s %s.%s[%d] = %-10s, %s\n", p1->pl_typename, a->v_name, i,
                     num(x.re).c_str(), num(x.im).c_str(), p2->pl_typename, b->v_name, i, num(y.re).c_str(),
                     num(y.im).c_str());
      }
    }
    // The message names the shorter vector first, with each length and the plot it belongs to.
    if (a->v_length != b->v_length) {
      bool a_short = a->v_length < b->v_length;
      dvec* s = a_short ? a : b;
      dvec* l = a_short ? b : a;
      out_printf(">>> %s is %d long in %s and %d long in %s\n", s->v_name, s->v_length, s->v_plot->pl_typename, l->v_length,
                 l->v_plot->pl_typename);
    }
  }
}

// Each word has its outer quotes stripped and is looked up by name. vec_transpose_dims is applied
// to every vector in the returned v_chain.
void com_transpose(wordlist* words) {
  for (; words; words = words->wl_next) {
    char* n = strip_outer_quotes(words->wl_word);
    dvec* v = vec_get(n);
    // An unknown name is reported, and v stays null, so the loop below does nothing for that word.
    if (!v) err_printf("Error: no such vector as %s.\n", n);
    for (; v; v = v->v_chain) vec_transpose_dims(v);
    tfree(n);
  }
}

// Builds the vector named by the first word. Its element i is element `index` of the i-th
// expression's value, where index is parsed from the second word.
void com_cross(wordlist* words) {
  const char* name = words->wl_word;
  const char* p = words->wl_next->wl_word;
  double d;
  if (numparse(&p, false, &d) < 0) {
    err_printf("Error: bad index value %s\n", words->wl_next->wl_word);
    return;
  }
  // The parsed number is truncated toward zero, so "2.7" selects element 2.
  int index = static_cast<int>(d);
  if (index < 0) {
    err_printf("Error: badstrchr %d\n", index);
    return;
  }
  wordlist* exprs = words->wl_next->wl_next;
  // Without expressions, any existing vector with this name is replaced by an empty, real,
  // permanent vector, which is registered as a vector keyword.
  if (!exprs) {
    vec_unlink(name);
    dvec* v = dvec_create(copy_string(name), SV_NOTYPE, static_cast<short>(DV_REAL | DV_PERMANENT), 0, nullptr);
    vec_new(v);
    cp_addkword(CT_VECTOR, name);
    return;
  }
  // If any expression fails to evaluate, the trees are released and the existing vector with this
  // name is left untouched.
  pnode* trees = ft_words_to_pnodes(exprs, true);
  if (!trees) return;
  std::vector<dvec*> vals;
  for (pnode* t = trees; t; t = t->pn_next) {
    dvec* v = ft_evaluate(t);
    if (!v) {
      pnode_release(trees);
      return;
    }
    vals.push_back(v);
  }
  // The result is complex when at least one value is complex; otherwise it is real.
  bool complex = false;
  for (dvec* v : vals) complex = complex || iscomplex(v);
  vec_unlink(name);
  int n = static_cast<int>(vals.size());
  dvec* r = dvec_create(copy_string(name), vals[0]->v_type,
                        static_cast<short>((complex ? DV_COMPLEX : DV_REAL) | DV_PERMANENT), n, nullptr);
  for (int i = 0; i < n; i++) {
    dvec* v = vals[static_cast<size_t>(i)];
    cx_complex c{0, 0};
    // A value too short for index contributes 0, and real values become (re, 0). With index 3, a
    // value of length 2 gives 0.
    if (index < v->v_length) c = isreal(v) ? cx_complex{v->v_realdata[index], 0} : v->v_compdata[index];
    if (complex)
      r->v_compdata[i] = c;
    else
      r->v_realdata[i] = c.re;
  }
  vec_new(r);
  cp_addkword(CT_VECTOR, name);
  // The parse trees are released only after the result has been stored with vec_new.
  pnode_release(trees);
}

// In the current plot, each permanent vector of length 0 is made temporary and dropped from the
// vector keywords; all other vectors are left alone.
void com_remzerovec(wordlist*) {
  if (!plot_cur) return;
  for (dvec* v = plot_cur->pl_dvecs; v; v = v->v_next)
    if ((v->v_flags & DV_PERMANENT) && v->v_length == 0) {
      vec_make_temporary(v);
      cp_remkword(CT_VECTOR, v->v_name);
    }
}

// Prints a message only when no circuit is loaded; otherwise it outputs nothing.
void com_inventory(wordlist*) {
  if (!fe_circuit_loaded()) {
    err_printf("There is no current circuit\n");
    return;
  }
}
