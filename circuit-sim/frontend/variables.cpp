// Shell variables: records, scopes, reading and storing with conversions, listing and
// $ substitution.
#include "variables.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "dvec.h"
#include "ftstate.h"
#include "lexer.h"
#include "streams.h"
#include "strutil.h"
#include "wordlist.h"

// The global scope; cp_vset puts new records at its head, so the newest variable comes first.
variable* variables = nullptr;

namespace {
// Defaults used until a simulator installs its own hooks: no option handling, no circuit variable
// list and no circuit loaded.
int default_if_option(void*, const char*, int, const void*) { return 0; }
variable** no_circuit_vars() { return nullptr; }
bool no_circuit() { return false; }
}  // namespace

int (*fe_if_option)(void*, const char*, int, const void*) = default_if_option;
variable** (*fe_circuit_vars)() = no_circuit_vars;
bool (*fe_circuit_loaded)() = no_circuit;

// Takes over NAME, which is freed with the record; callers fill in the value field.
static variable* var_alloc(int kind, char* name, variable* next) {
  auto* v = static_cast<variable*>(tmalloc(sizeof(variable)));
  v->var_kind = kind;
  v->var_name = name;
  v->var_next = next;
  return v;
}

variable* var_new_bool(char* name, bool value, variable* next) {
  variable* v = var_alloc(CP_BOOL, name, next);
  v->var_bool = value;
  return v;
}
variable* var_new_num(char* name, int value, variable* next) {
  variable* v = var_alloc(CP_NUM, name, next);
  v->var_int = value;
  return v;
}
variable* var_new_real(char* name, double value, variable* next) {
  variable* v = var_alloc(CP_REAL, name, next);
  v->var_real = value;
  return v;
}
variable* var_new_string(char* name, char* text, variable* next) {
  variable* v = var_alloc(CP_STRING, name, next);
  v->var_text = text;
  return v;
}
variable* var_new_list(char* name, variable* first, variable* next) {
  variable* v = var_alloc(CP_LIST, name, next);
  v->var_list = first;
  return v;
}

// Frees a string's text or a list's elements, then clears the value so the record can take a value
// of another kind.
static void var_free_value(variable* v) {
  if (v->var_kind == CP_STRING) tfree(v->var_text);
  if (v->var_kind == CP_LIST) var_free_chain(v->var_list);
  v->var_real = 0;
  v->var_text = nullptr;
}

// Frees one record and its name but leaves the records after it alone.
void var_free_one(variable* v) {
  if (!v) return;
  var_free_value(v);
  tfree(v->var_name);
  tfree(v);
}

// var_next is read before the record is freed, since it cannot be read afterwards.
void var_free_chain(variable* v) {
  while (v) {
    variable* next = v->var_next;
    var_free_one(v);
    v = next;
  }
}

// Deep copy whose var_next is null, so copying one element of a chain gives a record that stands
// alone; list elements are copied recursively in their order.
variable* var_copy(const variable* v) {
  variable* c = var_alloc(v->var_kind, copy_string(v->var_name), nullptr);
  switch (v->var_kind) {
    case CP_STRING:
      c->var_text = copy_string(v->var_text);
      break;
    case CP_LIST: {
      variable *head = nullptr, *tail = nullptr;
      for (variable* e = v->var_list; e; e = e->var_next) {
        variable* ce = var_copy(e);
        if (tail)
          tail->var_next = ce;
        else
          head = ce;
        tail = ce;
      }
      c->var_list = head;
      break;
    }
    default:
      c->var_real = v->var_real;  // copies the whole value slot
      break;
  }
  return c;
}

// Linear search; the first match wins, and records without a name (list elements) never match.
static variable* find_in(variable* list, const char* name) {
  for (variable* v = list; v; v = v->var_next)
    if (v->var_name && strcmp(v->var_name, name) == 0) return v;
  return nullptr;
}

// ---- computed variables of the current plot ----

static variable* make_plot_var(const char* name) {
  // Returns a fresh record the caller must free, or null when there is no current plot or NAME is
  // not one of the computed names.
  plot* pl = plot_cur;
  if (!pl) return nullptr;
  auto str = [&](const char* text) { return var_new_string(copy_string(name), copy_string(text), nullptr); };
  if (strcmp(name, "curplot") == 0) return str(pl->pl_typename);
  if (strcmp(name, "curplotname") == 0) return str(pl->pl_name);
  if (strcmp(name, "curplottitle") == 0) return str(pl->pl_title);
  if (strcmp(name, "curplotdate") == 0) return str(pl->pl_date);
  if (strcmp(name, "plots") == 0) {
    variable* list = nullptr;  // oldest first: the plot list is newest first
    // Prepending while walking the newest-first plot list leaves the oldest plot at the head.
    for (plot* p = plot_list; p; p = p->pl_next)
      list = var_new_string(nullptr, copy_string(p->pl_typename), list);
    return var_new_list(copy_string(name), list, nullptr);
  }
  return nullptr;
}

// Builds a fresh chain of the five computed variables in the order of names; the caller frees it
// with var_free_chain.
variable* cp_plotvars() {
  if (!plot_cur) return nullptr;
  static const char* const names[] = {"curplotdate", "curplotname", "curplottitle", "curplot", "plots"};
  variable *head = nullptr, *tail = nullptr;
  for (const char* n : names) {
    variable* v = make_plot_var(n);
    if (tail)
      tail->var_next = v;
    else
      head = v;
    tail = v;
  }
  return head;
}

// Searches a vector for "&name", then the current plot's variables, the computed plot variables
// and the circuit's variables, but not the global list. *must_free is true only for records built
// here.
variable* cp_queryvar(const char* name, bool* must_free) {
  *must_free = false;
  if (name[0] == '&') {
    dvec* d = vec_get(name + 1);
    if (!d) return nullptr;
    *must_free = true;
    if (d->v_chain) err_printf("Warning: only one vector may be accessed with the $& notation.\n");
    // A complex vector yields the real parts of its elements.
    auto elem = [&](int i) { return isreal(d) ? d->v_realdata[i] : d->v_compdata[i].re; };
    // A one-element vector gives a real; otherwise the list is built from the last element
    // backwards so it keeps the vector's order, and a zero-length vector gives an empty list.
    if (d->v_length == 1) return var_new_real(copy_string(name + 1), elem(0), nullptr);
    variable* list = nullptr;
    for (int i = d->v_length - 1; i >= 0; i--) list = var_new_real(nullptr, elem(i), list);
    return var_new_list(copy_string(name + 1), list, nullptr);
  }
  if (plot_cur) {
    if (variable* v = find_in(plot_cur->pl_env, name)) return v;
    *must_free = true;
    if (variable* v = make_plot_var(name)) return v;
  }
  *must_free = false;
  variable** cv = fe_circuit_vars();
  return cv ? find_in(*cv, name) : nullptr;
}

// Looks NAME up in the four scopes; *OWNED tells whether the result must be freed.
static variable* lookup_all(const char* name, bool* owned) {
  *owned = false;
  // Order is global, computed plot variables, plot variables, then circuit variables, so a global
  // variable hides any other of the same name.
  if (variable* v = find_in(variables, name)) return v;
  if (plot_cur) {
    if (variable* v = make_plot_var(name)) {
      *owned = true;
      return v;
    }
    if (variable* v = find_in(plot_cur->pl_env, name)) return v;
  }
  variable** cv = fe_circuit_vars();
  return cv ? find_in(*cv, name) : nullptr;
}

// Returns whether NAME exists and its value could be given as KIND. DEST may be null to test
// existence; a missing boolean writes false. For strings DEST must hold LIMIT characters plus the
// NUL.
bool cp_getvar(const char* name, int kind, void* dest, size_t limit) {
  bool owned;
  variable* v = lookup_all(name, &owned);
  if (!v) {
    if (kind == CP_BOOL && dest) *static_cast<bool*>(dest) = false;
    return false;
  }
  bool ok = true;
  if (v->var_kind == kind) {
    switch (kind) {
      case CP_BOOL:
        if (dest) *static_cast<bool*>(dest) = true;
        break;
      case CP_NUM:
        if (dest) *static_cast<int*>(dest) = v->var_int;
        break;
      case CP_REAL:
        if (dest) *static_cast<double*>(dest) = v->var_real;
        break;
      case CP_STRING:
        if (dest) {
          // String values lose their outer quotes before being copied; a longer text is cut at
          // LIMIT with a warning.
          char* s = strip_outer_quotes(v->var_text ? v->var_text : "");
          size_t n = strlen(s);
          if (n > limit) {
            fprintf(stderr, "Warning: string length for variable %s is limited to %zu chars\n", name, limit);
            n = limit;
          }
          memcpy(dest, s, n);
          static_cast<char*>(dest)[n] = '\0';
          tfree(s);
        }
        break;
      case CP_LIST:
        // A computed list belongs to a copy freed below: hand out nothing rather than freed
        // memory (no caller asks for it).
        if (owned) {
          ok = false;
        } else if (dest) {
          *static_cast<variable**>(dest) = v->var_list;
        }
        break;
    }
  } else if (kind == CP_NUM && v->var_kind == CP_REAL) {
    if (dest) *static_cast<int*>(dest) = static_cast<int>(v->var_real);
  } else if (kind == CP_REAL && v->var_kind == CP_NUM) {
    if (dest) *static_cast<double*>(dest) = v->var_int;
  } else if (kind == CP_STRING && (v->var_kind == CP_NUM || v->var_kind == CP_REAL)) {
    if (dest) {
      char buf[64];
      if (v->var_kind == CP_NUM)
        snprintf(buf, sizeof buf, "%d", v->var_int);
      else
        snprintf(buf, sizeof buf, "%f", v->var_real);
      size_t n = std::min(strlen(buf), limit);
      memcpy(dest, buf, n);
      static_cast<char*>(dest)[n] = '\0';
    }
  } else {
    // Any other pair, such as a string asked for as a number, returns false and leaves DEST as it
    // was.
    ok = false;
  }
  // A computed record is freed only after its value has been copied out.
  if (owned) var_free_one(v);
  return ok;
}

// The name is unquoted first. An existing global record is refilled in place and keeps its
// position in the list.
void cp_vset(const char* name_in, int kind, const void* value) {
  char* name = strip_outer_quotes(name_in);
  variable* v = find_in(variables, name);
  bool existed = v != nullptr;
  if (existed) {
    var_free_value(v);
  } else {
    v = var_alloc(kind, copy_string(name), nullptr);
  }
  v->var_kind = kind;
  switch (kind) {
    case CP_BOOL:
      // Setting a boolean to false removes the variable instead of storing false, and a record
      // made for the call is freed unused.
      if (*static_cast<const bool*>(value)) {
        v->var_bool = true;
      } else {
        cp_remvar(name);
        if (!existed) var_free_one(v);
        tfree(name);
        return;
      }
      break;
    case CP_NUM:
      v->var_int = *static_cast<const int*>(value);
      break;
    case CP_REAL:
      v->var_real = *static_cast<const double*>(value);
      break;
    case CP_STRING:
      v->var_text = copy_string(static_cast<const char*>(value));
      break;
    case CP_LIST:
      // The list is stored without a copy; from here on the record owns those elements and frees
      // them with itself.
      v->var_list = const_cast<variable*>(static_cast<const variable*>(value));
      break;
    default:
      err_printf("cp_vset: Internal Error: bad variable type %d.\n", kind);
      if (!existed) var_free_one(v);
      tfree(name);
      return;
  }
  cp_update_shell_opts(name, v);
  // cp_usrset decides where the record lives; the switch below links it, moves it to the circuit's
  // list or frees it.
  int r = cp_usrset(v, true);
  switch (r) {
    case US_OK:
      // Only a new record is linked in, at the head; an existing one is already in the list.
      if (!existed) {
        v->var_next = variables;
        variables = v;
      }
      break;
    case US_READONLY:
      err_printf("Error: %s is a read-only variable.\n", name);
      if (existed)
        err_printf("cp_vset: Internal Error: it was already there too!!\n");
      else
        var_free_one(v);
      break;
    case US_NOTRECORDED:
      if (existed)
        err_printf("cp_vset: Internal Error: %s already there, but 'dont record'\n", name);
      else
        var_free_one(v);
      break;
    // The record moves to the circuit's list. When that list already has the name, the value and
    // name are moved into the old record and the new one is freed empty.
    case US_SIMVAR: {
      if (existed) {  // leaves the global list
        variable** pp = &variables;
        while (*pp && *pp != v) pp = &(*pp)->var_next;
        if (*pp) *pp = v->var_next;
        v->var_next = nullptr;
      }
      variable** cv = fe_circuit_vars();
      variable* old = cv ? find_in(*cv, name) : nullptr;
      if (old) {
        var_free_value(old);
        old->var_kind = v->var_kind;
        old->var_real = v->var_real;
        // Clearing the text and marking the record as a number keeps var_free_one from freeing the
        // string or list that old now owns.
        v->var_text = nullptr;
        v->var_kind = CP_NUM;
        tfree(old->var_name);
        old->var_name = v->var_name;
        v->var_name = nullptr;
        var_free_one(v);
      } else if (cv) {
        v->var_next = *cv;
        *cv = v;
      } else {
        // Without a circuit list there is nowhere to keep the record, so it is dropped.
        var_free_one(v);
      }
      break;
    }
    // The variable is not kept anywhere: it leaves the global list and is freed.
    case US_NOSIMVAR:
      if (existed) {
        variable** pp = &variables;
        while (*pp && *pp != v) pp = &(*pp)->var_next;
        if (*pp) *pp = v->var_next;
      }
      var_free_one(v);
      break;
    default:
      err_printf("cp_vset: Internal Error: bad US val %d\n", r);
      if (!existed) var_free_one(v);
      break;
  }
  tfree(name);
}

// Searches the global list, the computed plot variables, the plot's variables and the circuit's
// variables; WHERE records the link so the record can be unlinked.
void cp_remvar(const char* name) {
  variable** where = nullptr;  // the link that points at the record
  variable* v = nullptr;
  bool owned = false;
  for (variable** pp = &variables; *pp; pp = &(*pp)->var_next)
    if ((*pp)->var_name && strcmp((*pp)->var_name, name) == 0) {
      where = pp;
      v = *pp;
      break;
    }
  if (!v && plot_cur) {
    v = make_plot_var(name);
    if (v) owned = true;
    if (!v)
      for (variable** pp = &plot_cur->pl_env; *pp; pp = &(*pp)->var_next)
        if ((*pp)->var_name && strcmp((*pp)->var_name, name) == 0) {
          where = pp;
          v = *pp;
          break;
        }
  }
  if (!v) {
    if (variable** cv = fe_circuit_vars())
      for (variable** pp = cv; *pp; pp = &(*pp)->var_next)
        if ((*pp)->var_name && strcmp((*pp)->var_name, name) == 0) {
          where = pp;
          v = *pp;
          break;
        }
  }
  bool placeholder = false;
  if (!v) {
    // An unknown name still reaches cp_usrset through a temporary number record, which is freed at
    // the end.
    v = var_new_num(copy_string(name), 0, nullptr);
    placeholder = true;
  }
  cp_update_shell_opts(name, nullptr);
  int r = cp_usrset(v, false);
  bool unlinked = false;
  switch (r) {
    // Only a record found in a list is unlinked; computed records and the temporary are freed
    // below.
    case US_OK:
      if (where) {
        *where = v->var_next;
        unlinked = true;
      }
      break;
    case US_NOTRECORDED:
      if (where) err_printf("cp_remvar: Internal Error: var %d\n", name[0]);
      break;
    case US_READONLY:
      err_printf("Error: %s is read-only.\n", name);
      if (where || owned) err_printf("cp_remvar: Internal Error: var %d\n", name[0]);
      break;
    // The matching circuit record is unlinked; if it is V itself it is freed at the end, otherwise
    // right away.
    case US_SIMVAR: {
      fprintf(stderr, "it's a US_SIMVAR!\n");
      if (variable** cv = fe_circuit_vars())
        for (variable** pp = cv; *pp; pp = &(*pp)->var_next)
          if ((*pp)->var_name && strcmp((*pp)->var_name, name) == 0) {
            variable* x = *pp;
            *pp = x->var_next;
            if (x == v) {
              unlinked = true;
            } else {
              var_free_one(x);
            }
            break;
          }
      break;
    }
    default:
      err_printf("cp_remvar: Internal Error: US val %d\n", r);
      break;
  }
  // A record is freed only when no list still points at it.
  if (placeholder || owned || unlinked) {
    v->var_next = nullptr;
    var_free_one(v);
  }
}

// A list is flattened recursively, so nested lists give all their words in order.
wordlist* cp_varwl(const variable* v) {
  char buf[128];
  switch (v->var_kind) {
    case CP_BOOL:
      return wordlist_from_string(v->var_bool ? "TRUE" : "FALSE");
    case CP_NUM:
      snprintf(buf, sizeof buf, "%d", v->var_int);
      return wordlist_from_string(buf);
    case CP_REAL: {
      int prec = 0;
      // A positive csnumprec sets the significant digits: 3 turns 3.14159 into "3.14"; otherwise
      // %G gives six digits and an upper-case exponent.
      if (cp_getvar("csnumprec", CP_NUM, &prec, 0) && prec > 0)
        snprintf(buf, sizeof buf, "%.*g", prec, v->var_real);
      else
        snprintf(buf, sizeof buf, "%G", v->var_real);
      return wordlist_from_string(buf);
    }
    case CP_STRING:
      return wordlist_from_string(v->var_text ? v->var_text : "");
    case CP_LIST: {
      wordlist* result = nullptr;
      for (const variable* e = v->var_list; e; e = e->var_next) result = wordlist_concat(result, cp_varwl(e));
      return result;
    }
    default:
      err_printf("cp_varwl: Internal Error: bad variable type %d\n", v->var_kind);
      return nullptr;
  }
}

// S points just after '$'. A second '$' ends the reference after one character ("$$" is the
// process id). Brackets and parentheses run to their balancing close, so "x[2]y" stops after "]";
// an unmatched close or any other character stops before it.
const char* cp_var_span(const char* s) {
  if (*s == '$') return s + 1;
  int paren = 0, bracket = 0;
  for (; *s; s++) {
    char c = *s;
    if (c == '(') {
      paren++;
    } else if (c == ')') {
      if (paren == 0) return s;
      if (--paren == 0 && bracket == 0) return s + 1;
    } else if (c == '[') {
      bracket++;
    } else if (c == ']') {
      if (bracket == 0) return s;
      if (--bracket == 0 && paren == 0) return s + 1;
    } else if (c == '$') {
      if (paren == 0 && bracket == 0) return s;
    } else if (!isalnum(static_cast<unsigned char>(c)) && !strchr("-_<#?@.&", c)) {
      return s;
    }
  }
  return s;
}

// Applies a range "[low-up]" to WORDS (taken over); null after an error.
static wordlist* apply_range(wordlist* words, const char* range, const char* varname) {
  // Only the text between '[' and ']' counts. An index starting with '$' is expanded first and
  // must give exactly one word, or WORDS is freed and null returned.
  std::string r(range + 1);
  size_t close = r.find(']');
  if (close != std::string::npos) r.resize(close);
  if (!r.empty() && r[0] == '$') {
    const char* p = r.c_str() + 1;
    std::string ref;
    if (*p == '&') ref += *p++;
    while (isalnum(static_cast<unsigned char>(*p))) ref += *p++;
    wordlist* sub = cp_var_expand(ref.c_str());
    if (!sub || sub->wl_next) {
      wordlist_free(sub);
      err_printf("Error: %s: illegal index.\n", varname);
      wordlist_free(words);
      return nullptr;
    }
    r = std::string(sub->wl_word ? sub->wl_word : "") + p;
    wordlist_free(sub);
  }
  const char* p = r.c_str();
  // Indices count from 1: "3" gives the third word, "2-4" the second to fourth, and "2-" runs to
  // the last word; wordlist_range gets them counted from 0.
  int low = static_cast<int>(scan_digits_advance(&p));
  int up = low;
  if (*p == '-') {
    p++;
    if (isdigit(static_cast<unsigned char>(*p)))
      up = static_cast<int>(scan_digits(p));
    else
      up = wordlist_length(words);
  }
  return wordlist_range(words, low - 1, up - 1);
}

// REFERENCE is the text after '$'. "#name" counts words, "$" gives the process id, "<" reads a
// line, "?name" tests existence; other names come from the global list with an optional range,
// then argv by number, then the other scopes, then the environment.
wordlist* cp_var_expand(const char* reference) {
  std::string name(reference);
  std::string range;
  size_t lb = name.find('[');
  if (lb != std::string::npos) {
    range = name.substr(lb);
    name.resize(lb);
  }
  char buf[64];
  // A reference that is empty gives back a literal "$".
  if (name.empty() && range.empty()) return wordlist_from_string("$");
  if (name[0] == '#') {
    const char* n = name.c_str() + 1;
    variable* v = find_in(variables, n);
    bool must_free = false;
    if (!v) v = cp_queryvar(n, &must_free);
    if (!v) {
      err_printf("Error: %s: no such variable.\n", n);
      return nullptr;
    }
    // A list counts its elements, a boolean counts 0 and every other kind 1.
    int count = 1;
    if (v->var_kind == CP_LIST) {
      count = 0;
      for (variable* e = v->var_list; e; e = e->var_next) count++;
    } else if (v->var_kind == CP_BOOL) {
      count = 0;
    }
    if (must_free) var_free_one(v);
    snprintf(buf, sizeof buf, "%d", count);
    return wordlist_from_string(buf);
  }
  if (name == "$") {
    snprintf(buf, sizeof buf, "%ld", static_cast<long>(getpid()));
    return wordlist_from_string(buf);
  }
  if (name == "<") {
    fflush(cp_cur_out);
    char line[512];
    // End of input gives the word "EOF", and the error state is cleared so later reads try again.
    if (!fgets(line, sizeof line, cp_cur_in)) {
      clearerr(cp_cur_in);
      strcpy(line, "EOF");
    }
    line[strcspn(line, "\n")] = '\0';
    wordlist* w = cp_split_line(line);
    if (!w || !w->wl_word) {
      wordlist_free(w);
      return wordlist_from_string("");
    }
    return w;
  }
  if (name[0] == '?') {
    const char* n = name.c_str() + 1;
    bool found = find_in(variables, n) != nullptr;
    if (!found) {
      bool must_free = false;
      variable* v = cp_queryvar(n, &must_free);
      found = v != nullptr;
      if (must_free) var_free_one(v);
    }
    return wordlist_from_string(found ? "1" : "0");
  }
  if (variable* v = find_in(variables, name.c_str())) {
    wordlist* w = cp_varwl(v);
    return range.empty() ? w : apply_range(w, range.c_str(), name.c_str());
  }
  // A reference starting with a digit indexes argv: "1" becomes "[1]" and "2-3" the second and
  // third words.
  if (isdigit(static_cast<unsigned char>(name[0]))) {
    if (variable* argv = find_in(variables, "argv")) {
      std::string r = "[" + std::string(reference) + "]";
      return apply_range(cp_varwl(argv), r.c_str(), "argv");
    }
  }
  bool must_free = false;
  // The whole reference, a range included, goes to the other scopes and then to getenv; no range
  // is applied on this path.
  if (variable* v = cp_queryvar(reference, &must_free)) {
    wordlist* w = cp_varwl(v);
    if (must_free) var_free_one(v);
    return w;
  }
  if (const char* env = getenv(reference)) return wordlist_from_string(env);
  err_printf("Error: %s: no such variable.\n", reference);
  return nullptr;
}

// Replaces every $reference in every word; words starting with "a$poly$" in any case are left
// unchanged.
wordlist* cp_var_subst(wordlist* words) {
  wordlist* head = words;
  for (wordlist* w = head; w;) {
    if (!w->wl_word || str_prefix_nocase("a$poly$", w->wl_word)) {
      w = w->wl_next;
      continue;
    }
    size_t offset = 0;
    bool removed = false;
    for (;;) {
      char* word = w->wl_word;
      char* dollar = strchr(word + offset, '$');
      if (!dollar) break;
      const char* end = cp_var_span(dollar + 1);
      std::string ref(static_cast<const char*>(dollar + 1), end);
      wordlist* value = cp_var_expand(ref.c_str());
      std::string before(word, dollar);
      std::string after(end);
      // A value of several words is spliced in place of W: the text before '$' is joined to its
      // first word and the text after to its last. With x = "1 2", "a$x/b" gives "a1" and "2/b",
      // and the search resumes at offset 1 of "2/b", so '$' from a value is not expanded again.
      if (value) {
        std::string first = before + (value->wl_word ? value->wl_word : "");
        tfree(value->wl_word);
        value->wl_word = copy_string(first.c_str());
        wordlist* last = value;
        while (last->wl_next) last = last->wl_next;
        size_t resume = strlen(last->wl_word);
        std::string lw = std::string(last->wl_word) + after;
        tfree(last->wl_word);
        last->wl_word = copy_string(lw.c_str());
        bool was_head = w == head;
        wordlist* new_last = wordlist_splice(w, value);
        if (was_head) head = value;
        w = new_last;
        offset = resume;
      } else if (!before.empty() || !after.empty()) {
        std::string nw = before + after;
        tfree(w->wl_word);
        w->wl_word = copy_string(nw.c_str());
        offset = before.size();
      } else {
        wordlist* next = w->wl_next;
        if (w == head) head = next;
        if (w->wl_prev) w->wl_prev->wl_next = next;
        if (next) next->wl_prev = w->wl_prev;
        tfree(w->wl_word);
        tfree(w);
        w = next;
        removed = true;
        break;
      }
    }
    if (!removed) w = w->wl_next;
  }
  return head;
}

// Marks are ' ' for global, '*' for plot and '+' for circuit variables. The stable sort orders by
// name and then mark, and ' ' < '*' < '+' in ASCII, so for a repeated name only the global record
// is shown.
void cp_print_var() {
  page_init();
  struct entry {
    variable* v;
    char mark;
  };
  std::vector<entry> all;
  for (variable* v = variables; v; v = v->var_next) all.push_back({v, ' '});
  variable* computed = cp_plotvars();
  for (variable* v = computed; v; v = v->var_next) all.push_back({v, '*'});
  if (plot_cur)
    for (variable* v = plot_cur->pl_env; v; v = v->var_next) all.push_back({v, '*'});
  if (variable** cv = fe_circuit_vars())
    for (variable* v = *cv; v; v = v->var_next) all.push_back({v, '+'});
  std::stable_sort(all.begin(), all.end(), [](const entry& a, const entry& b) {
    int c = strcmp(a.v->var_name, b.v->var_name);
    if (c) return c < 0;
    return a.mark < b.mark;
  });
  const char* last = nullptr;
  for (const entry& e : all) {
    if (last && strcmp(last, e.v->var_name) == 0) continue;
    last = e.v->var_name;
    if (e.v->var_kind == CP_BOOL) {
      page_printf("%c %s\n", e.mark, e.v->var_name);
      continue;
    }
    page_printf("%c %s\t", e.mark, e.v->var_name);
    // Variables other than circuit ones are printed through cp_var_expand, so the line shows what
    // $name gives.
    wordlist* w = (e.mark == '+') ? cp_varwl(e.v) : cp_var_expand(e.v->var_name);
    char* text = wordlist_join(w);
    if (e.v->var_kind == CP_LIST)
      page_printf("( %s )\n", text ? text : "");
    else
      page_printf("%s\n", text ? text : "");
    tfree(text);
    wordlist_free(w);
  }
  // The computed chain is freed only after printing, since entries point into it.
  var_free_chain(computed);
}

// cp_set_bool with false removes the variable, through cp_vset.
void cp_set_bool(const char* name, bool value) { cp_vset(name, CP_BOOL, &value); }
void cp_set_num(const char* name, int value) { cp_vset(name, CP_NUM, &value); }
void cp_set_real(const char* name, double value) { cp_vset(name, CP_REAL, &value); }
void cp_set_string(const char* name, const char* value) { cp_vset(name, CP_STRING, value); }
