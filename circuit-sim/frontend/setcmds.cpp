// Special variable names, the shell's own option flags, assignment parsing and the set,
// unset, shift and option commands.
#include <cmath>
#include <cstring>
#include <string>

#include "alloc.h"
#include "dvec.h"
#include "ftstate.h"
#include "interrupts.h"
#include "lexer.h"
#include "settings.h"
#include "streams.h"
#include "strutil.h"
#include "tokens.h"
#include "variables.h"
#include "wordlist.h"

namespace {

// Frees the previous name only if it was a copy made here. A null text leaves the name null and
// unowned, so a default pointed to afterwards is never freed.
void set_rawfile(const char* text) {
  if (ft_rawfile_name_owned) tfree(ft_rawfile_name);
  ft_rawfile_name = text ? copy_string(text) : nullptr;
  ft_rawfile_name_owned = ft_rawfile_name != nullptr;
}

struct flag_name {
  const char* name;
  bool* flag;
};
// Maps variable names to program flags. When no special name matches, cp_usrset sets the matching
// flag to true on set and false on unset.
const flag_name setting_flags[] = {
    {"acct", &ft_acct},         {"noacct", &ft_noacct},       {"cvdebug", &ft_cvdebug},
    {"cvinfo", &ft_cvinfo},     {"skywaterpdk", &ft_skywaterpdk}, {"noinit", &ft_noinit},
    {"norefvalue", &ft_norefvalue}, {"list", &ft_list},       {"nopage", &ft_nopage},
    {"nomod", &ft_nomod},       {"node", &ft_node},           {"opts", &ft_opts},
    {"strictnumparse", &ft_strict_numparse},
};

struct debug_class {
  const char* name;
  bool* flag;
};
// The debug classes. Setting "debug" as a boolean sets or clears all of them except async.
const debug_class debug_classes[] = {
    {"siminterface", &dbg_siminterface}, {"cshpar", &dbg_cshpar}, {"parser", &dbg_parser},
    {"eval", &dbg_eval},   {"vecdb", &dbg_vecdb}, {"graf", &dbg_graf}, {"ginterface", &dbg_ginterface},
    {"control", &dbg_control}, {"async", &dbg_async},
};

// rawfileprec and numdgt share their conversion rules; false when the kind is not usable.
bool integer_setting(const variable* v, bool isset, int* out) {
  switch (v->var_kind) {
    case CP_NUM:
      *out = v->var_int;
      return true;
    // floor(x + 0.5) rounds halves upward: 2.5 gives 3 and -2.5 gives -2.
    case CP_REAL:
      *out = static_cast<int>(std::floor(v->var_real + 0.5));
      return true;
    // A boolean is usable only when the variable is being removed, and then yields -1.
    case CP_BOOL:
      if (!isset) {
        *out = -1;
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace

// Names must match exactly, letter case included. Only the first match is set, and an unknown name
// only warns.
void cp_setdebug(const char* name) {
  for (const debug_class& d : debug_classes)
    if (strcmp(d.name, name) == 0) {
      *d.flag = true;
      return;
    }
  err_printf("Warning: no such debug class %s\n", name);
}

// Applies the side effects of special variables on set or unset, then returns a code for how the
// caller should record the variable. Names handled completely here return US_NOTRECORDED or
// US_READONLY early. A name also present in the current plot's settings is read-only. Everything
// else is offered to the simulator's option handler: accepted with a circuit loaded gives
// US_SIMVAR, accepted without one gives US_NOSIMVAR, and not accepted gives US_OK.
int cp_usrset(variable* v, bool isset) {
  const char* name = v->var_name ? v->var_name : "";
  if (strcmp(name, "debug") == 0) {
    if (v->var_kind == CP_BOOL) {
      for (const debug_class& d : debug_classes)
        if (d.flag != &dbg_async) *d.flag = isset;
    } else if (v->var_kind == CP_STRING) {
      cp_setdebug(v->var_text ? v->var_text : "");
    } else if (v->var_kind == CP_LIST) {
      for (variable* e = v->var_list; e; e = e->var_next) {
        if (e->var_kind == CP_STRING)
          cp_setdebug(e->var_text ? e->var_text : "");
        else
          err_printf("Error: bad type for debug var\n");
      }
    } else {
      err_printf("Error: bad type for debug var\n");
    }
    // This warning appears after every debug assignment, whatever its kind.
    err_printf("Warning: %s compiled without debug messages\n", cp_progname);
  } else if (strcmp(name, "rawfile") == 0) {
    // Only a string names a file; any other kind is refused rather than read as text.
    if (!isset) {
      // Removing the variable brings back the default name.
      set_rawfile(nullptr);
      // After the owned name is released, the default is assigned but not marked as owned, so a
      // later set_rawfile will not free it.
      ft_rawfile_name = const_cast<char*>(ft_rawfile_default);
    } else if (v->var_kind == CP_STRING) {
      set_rawfile(v->var_text);
    } else {
      err_printf("Error: rawfile must be a file name\n");
      return US_NOTRECORDED;
    }
  } else if (strcmp(name, "strict_errorhandling") == 0) {
    ft_strict_errorhandling = isset;
    if (isset) {
      if (ft_cvdebug) fprintf(stdout, "Note: strict_errorhandling is set\n");
      // Turning strict_errorhandling on after a load error has already been recorded ends the
      // program with status 1 right away.
      if (ft_load_error) terminate_program(1);
    }
  } else if (strcmp(name, "rawfileprec") == 0) {
    int n;
    if (!isset)
      ft_rawprec = -1;  // removal restores the default
    else if (integer_setting(v, isset, &n))
      ft_rawprec = n;
    else
      err_printf("Bad 'rawfileprec' \"%s\"\n", name);
  } else if (strcmp(name, "numdgt") == 0) {
    int n;
    if (!isset)
      cp_numdgt = -1;  // removal restores the default
    else if (integer_setting(v, isset, &n))
      cp_numdgt = n;
    else
      err_printf("Excuse me??\n");
  } else if (strcmp(name, "unixcom") == 0) {
    cp_unixcom = isset;
    if (isset && !getenv("PATH")) err_printf("Warning: no PATH in environment.\n");
  } else if (strcmp(name, "units") == 0) {
    // Only a string value changes the unit. Degrees are chosen only when it starts with d or D, so
    // any other string, such as "radians", clears the setting.
    if (v->var_kind == CP_STRING)
      angle_unit_degrees = isset && v->var_text && (v->var_text[0] == 'd' || v->var_text[0] == 'D');
  } else if (strcmp(name, "curplot") == 0) {
    // Switching the current plot is the whole effect. The variable itself is never recorded.
    if (v->var_kind == CP_STRING)
      plot_set_current(v->var_text ? v->var_text : "");
    else
      err_printf("Error: plot name not a string\n");
    return US_NOTRECORDED;
  } else if (strcmp(name, "curplotname") == 0 || strcmp(name, "curplottitle") == 0 ||
             strcmp(name, "curplotdate") == 0) {
    char** field = nullptr;
    const char* what = "name";
    if (plot_cur) {
      // Index 7 is the first character after "curplot", which tells name ('n'), title ('t') and
      // date apart.
      if (name[7] == 'n') {
        field = &plot_cur->pl_name;
      } else if (name[7] == 't') {
        field = &plot_cur->pl_title;
        what = "title";
      } else {
        field = &plot_cur->pl_date;
        what = "date";
      }
    } else {
      what = name[7] == 'n' ? "name" : name[7] == 't' ? "title" : "date";
    }
    // The old string is freed and replaced with a copy. Without a current plot, or for a value
    // that is not a string, only an error is printed.
    if (field && v->var_kind == CP_STRING) {
      tfree(*field);
      *field = copy_string(v->var_text);
    } else {
      err_printf("Error: can't set plot %s\n", what);
    }
    return US_NOTRECORDED;
  } else if (strcmp(name, "plots") == 0) {
    return US_READONLY;
  } else {
    // Flags are checked last, so a name also listed among the special cases above never reaches
    // this table.
    for (const flag_name& f : setting_flags)
      if (strcmp(f.name, name) == 0) *f.flag = isset;
  }

  // Settings stored with the current plot (its Option: lines) cannot be changed from outside.
  if (plot_cur) {
    for (variable* e = plot_cur->pl_env; e; e = e->var_next)
      if (e->var_name && strcmp(e->var_name, name) == 0) return US_READONLY;
  }
  // A list passes a null value to the option handler. A string passes its text and the other kinds
  // pass the field's address.
  const void* value = nullptr;
  switch (v->var_kind) {
    case CP_BOOL:
      value = &v->var_bool;
      break;
    case CP_NUM:
      value = &v->var_int;
      break;
    case CP_REAL:
      value = &v->var_real;
      break;
    case CP_STRING:
      value = v->var_text;
      break;
    case CP_LIST:
      break;
    default:
      err_printf("cp_usrset: Internal Error: Bad var type %d\n", v->var_kind);
      return 0;
  }
  // With a circuit loaded, the option handler also receives the circuit's variables. The return
  // code tells the caller whether the simulator took the option in.
  if (fe_circuit_loaded()) return fe_if_option(reinterpret_cast<void*>(fe_circuit_vars), name, v->var_kind, value) ? US_SIMVAR : US_OK;
  return fe_if_option(nullptr, name, v->var_kind, value) ? US_NOSIMVAR : US_OK;
}

// Keeps the shell's own settings in step with variables. It is called with a null v when a
// variable is removed. Most flags follow only whether the variable exists, not its value. history
// changes only for a non-negative number, and removing it leaves the last limit in place. prompt
// and program point at the variable's own text, falling back to "-> " and "" for a missing or
// non-string value.
void cp_update_shell_opts(const char* name, const variable* v) {
  if (strcmp(name, "noglob") == 0) {
    cp_noglob = v != nullptr;
  } else if (strcmp(name, "nonomatch") == 0) {
    cp_nonomatch = v != nullptr;
  } else if (strcmp(name, "noclobber") == 0) {
    cp_noclobber = v != nullptr;
  } else if (strcmp(name, "no_histsubst") == 0) {
    cp_no_history_subst = v != nullptr;
  } else if (strcmp(name, "history") == 0) {
    if (v) {
      long n = -1;
      if (v->var_kind == CP_NUM) n = v->var_int;
      if (v->var_kind == CP_REAL) n = std::lround(v->var_real);
      if ((v->var_kind == CP_NUM || v->var_kind == CP_REAL) && n >= 0) cp_history_max = static_cast<int>(n);
    }
  } else if (strcmp(name, "echo") == 0) {
    cp_echo = v != nullptr;
  } else if (strcmp(name, "prompt") == 0) {
    cp_promptstring = (v && v->var_kind == CP_STRING && v->var_text) ? v->var_text : "-> ";
  } else if (strcmp(name, "program") == 0) {
    cp_progname = (v && v->var_kind == CP_STRING && v->var_text) ? v->var_text : "";
  } else if (strcmp(name, "cpdebug") == 0) {
    dbg_cshpar = v != nullptr;
    if (v) err_printf("Warning: program not compiled with cshpar debug messages\n");
  }
}

// One value word as a variable (list elements too).
static variable* value_variable(char* name, const char* text) {
  // A word wrapped in double quotes of at least two characters becomes a string without the
  // quotes, so "\"abc\"" gives abc. Otherwise numparse decides: a result of 1 gives an integer
  // (the double truncated), 0 a real, and anything else keeps the whole word as a string.
  size_t n = strlen(text);
  if (n >= 2 && text[0] == '"' && text[n - 1] == '"') return var_new_string(name, copy_string_n(text + 1, n - 2), nullptr);
  const char* p = text;
  double d;
  int r = numparse(&p, false, &d);
  if (r == 1) return var_new_num(name, static_cast<int>(d), nullptr);
  if (r == 0) return var_new_real(name, d, nullptr);
  return var_new_string(name, copy_string(text), nullptr);
}

// Accepts each way of spacing an assignment: "a" as a true boolean, "a=1", "a= 1", "a =1", "a =
// 1", and lists such as "a = ( 1 2 )". The result is linked newest first, in reverse of the line's
// order. On error the partial chain and the joined line are freed and null is returned, ending the
// program when strict error handling is on.
variable* cp_parse_settings(const wordlist* words) {
  char* line = wordlist_join(words);
  variable* result = nullptr;
  auto fail = [&](bool with_line) {
    if (with_line) err_printf("Error: bad set form in line\n    %s", line ? line : "");
    var_free_chain(result);
    tfree(line);
    if (ft_strict_errorhandling) terminate_program(1);
    return static_cast<variable*>(nullptr);
  };
  const wordlist* w = words;
  while (w) {
    char* name = strip_outer_quotes(w->wl_word ? w->wl_word : "");
    w = w->wl_next;
    std::string value;
    bool have_value = false;
    char* eq = strchr(name, '=');
    if (!w) {
      // A last word ending in "=" has no value; "a=" alone is refused with its own message.
      if (eq) {
        *eq = '\0';
        if (eq[1] == '\0') {
          err_printf("Error:  %s equals what?.\n", name);
          tfree(name);
          return fail(false);
        }
        value = eq + 1;
        have_value = true;
      }
    } else if (w->wl_word && w->wl_word[0] != '=') {
      if (eq) {
        *eq = '\0';
        if (eq[1]) {
          value = eq + 1;
        } else {
          value = w->wl_word;
          w = w->wl_next;
        }
        have_value = true;
      }
    } else {
      // This branch handles a following word starting with "=". "=1" carries the value itself; a
      // bare "=" takes the next word, and if none follows the whole line is refused.
      if (eq) *eq = '\0';
      if (w->wl_word[1]) {
        value = w->wl_word + 1;
        w = w->wl_next;
      } else {
        w = w->wl_next;
        if (!w) {
          tfree(name);
          return fail(true);
        }
        value = w->wl_word ? w->wl_word : "";
        w = w->wl_next;
      }
      have_value = true;
    }
    // A name with no "=" and no following "=" word is a boolean set to true. For example "a b"
    // gives two booleans.
    if (!have_value) {
      result = var_new_bool(name, true, result);
      continue;
    }
    if (value == "(") {
      variable *first = nullptr, *last = nullptr;
      int depth = 1;
      while (w) {
        const char* word = w->wl_word ? w->wl_word : "";
        // The closing word only counts at depth 0. Nested "(" and ")" words are kept as string
        // elements, so "( 1 ( 2 ) )" keeps the inner parentheses as list elements.
        if (strcmp(word, ")") == 0 && --depth == 0) break;
        if (strcmp(word, "(") == 0) depth++;
        variable* e = value_variable(nullptr, word);
        if (last)
          last->var_next = e;
        else
          first = e;
        last = e;
        w = w->wl_next;
      }
      // A list that is never closed frees the elements collected so far and fails, printing the
      // line.
      if (!w) {
        var_free_chain(first);
        tfree(name);
        return fail(true);
      }
      w = w->wl_next;
      result = var_new_list(name, first, result);
      continue;
    }
    variable* v = value_variable(name, value.c_str());
    v->var_next = result;
    result = v;
  }
  tfree(line);
  return result;
}

// Stores the parsed assignments of one command line.
static void store_settings(variable* vars) {
  // Stores each parsed variable with cp_vset and then frees the node. The chain is newest first,
  // so assignments are stored in reverse of the command line's order.
  for (variable* v = vars; v;) {
    variable* next = v->var_next;
    switch (v->var_kind) {
      case CP_BOOL:
        cp_vset(v->var_name, CP_BOOL, &v->var_bool);
        break;
      case CP_NUM:
        cp_vset(v->var_name, CP_NUM, &v->var_int);
        break;
      case CP_REAL:
        cp_vset(v->var_name, CP_REAL, &v->var_real);
        break;
      case CP_STRING:
        cp_vset(v->var_name, CP_STRING, v->var_text);
        break;
      case CP_LIST:
        cp_vset(v->var_name, CP_LIST, v->var_list);
        // The list has gone to cp_vset. Clearing the pointer and changing the kind means freeing
        // this node cannot reach that list.
        v->var_list = nullptr;
        v->var_kind = CP_NUM;
        break;
    }
    v->var_next = nullptr;
    var_free_one(v);
    v = next;
  }
}

// With no words, all variables are printed. "set name <" reads the rest of the current input,
// skipping lines that start with '*', and turns its tokens into "name = ( tokens ... )" before
// normal parsing.
void com_set(wordlist* words) {
  if (!words) {
    cp_print_var();
    return;
  }
  wordlist* owned = nullptr;
  if (words->wl_next && words->wl_next->wl_word && strcmp(words->wl_next->wl_word, "<") == 0) {
    owned = wordlist_from_string(words->wl_word);
    wordlist* tail = owned;
    wordlist_append_word(&owned, &tail, copy_string("="));
    wordlist_append_word(&owned, &tail, copy_string("("));
    char line[4096];
    // Each fgets call takes at most 4095 characters, so a longer line is tokenized in pieces.
    while (fgets(line, sizeof line, cp_cur_in)) {
      if (line[0] == '*') continue;
      char* cursor = line;
      while (char* tok = get_token(&cursor)) wordlist_append_word(&owned, &tail, tok);
    }
    wordlist_append_word(&owned, &tail, copy_string(")"));
    // The input was read to its end, so the input state is reset before the settings are stored.
    cp_io_reset();
    words = owned;
  }
  variable* vars = cp_parse_settings(words);
  wordlist_free(owned);
  store_settings(vars);
}

void com_unset(wordlist* words) {
  // "unset *" removes the first variable again and again. If a call leaves the same variable at
  // the head, the loop stops instead of repeating forever. Words after "*" are removed afterwards.
  if (words && words->wl_word && strcmp(words->wl_word, "*") == 0) {
    while (variables) {
      variable* first = variables;
      char* name = copy_string(first->var_name);
      cp_remvar(name);
      // The name is copied before the call because the variable holding it is being removed.
      bool stuck = variables == first;
      tfree(name);
      if (stuck) break;  // a name that cannot be removed
    }
    words = words->wl_next;
  }
  for (; words; words = words->wl_next)
    if (words->wl_word) cp_remvar(words->wl_word);
}

// Drops the first count elements (default 1) of a list variable, argv by default. The name must
// match exactly and only the global variables are searched.
void com_shift(wordlist* words) {
  const char* name = "argv";
  int count = 1;
  if (words) {
    name = words->wl_word;
    if (words->wl_next) count = static_cast<int>(scan_digits(words->wl_next->wl_word));
  }
  variable* v = nullptr;
  for (variable* x = variables; x; x = x->var_next)
    if (strcmp(x->var_name, name) == 0) {
      v = x;
      break;
    }
  if (!v) {
    err_printf("Error: %s: no such variable\n", name);
    return;
  }
  if (v->var_kind != CP_LIST) {
    err_printf("Error: %s not of type list\n", name);
    return;
  }
  int n = 0;
  for (variable* e = v->var_list; e; e = e->var_next) n++;
  // The length is checked before anything is removed, so a list that is too short is left whole.
  if (n < count) {
    err_printf("Error: variable %s not long enough\n", name);
    return;
  }
  for (int i = 0; i < count; i++) {
    variable* e = v->var_list;
    v->var_list = e->var_next;
    e->var_next = nullptr;
    var_free_one(e);
  }
}

// Applies settings only while a circuit is loaded, through the same parse and store steps as set.
// Without words it does nothing.
void com_option(wordlist* words) {
  if (!fe_circuit_loaded()) {
    err_printf("Error: no circuit loaded\n");
    return;
  }
  if (words) store_settings(cp_parse_settings(words));
}
