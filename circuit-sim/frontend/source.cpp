// The front end's side of the deck reader: its service hooks, the source and circbyline
// commands, and the source path.
#include "source.h"

#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "alloc.h"
#include "card.h"
#include "commands.h"
#include "control.h"
#include "deck_source.h"
#include "dvec.h"
#include "frontend_services.h"
#include "ftstate.h"
#include "interrupts.h"
#include "lexer.h"
#include "line_cleanup.h"
#include "tokens.h"
#include "rng.h"
#include "simctl.h"
#include "streams.h"
#include "variables.h"
#include "wordlist.h"

// Set by dodeck when the last deck handed to it had an output request; the batch run reads it for
// its message.
bool fe_deck_has_outputs = false;

namespace {

void hook_out(const char* text) { fputs(text, cp_cur_out); }
void hook_err(const char* text) { fputs(text, cp_cur_err); }
void hook_terminate(int status) { terminate_program(status); }

// Converts a shell variable into the reader's value type; a boolean carries no value since its
// presence means true, a null string becomes "", and lists convert element by element,
// recursively.
fe_value to_fe(const variable* v) {
  fe_value r;
  switch (v->var_kind) {
    case CP_BOOL:
      r.kind = fe_value::BOOL;
      break;
    case CP_NUM:
      r.kind = fe_value::INT;
      r.ival = v->var_int;
      break;
    case CP_REAL:
      r.kind = fe_value::REAL;
      r.rval = v->var_real;
      break;
    case CP_STRING:
      r.kind = fe_value::STRING;
      r.sval = v->var_text ? v->var_text : "";
      break;
    default:
      r.kind = fe_value::LIST;
      for (const variable* e = v->var_list; e; e = e->var_next) r.list.push_back(to_fe(e));
      break;
  }
  return r;
}

// Reverse of to_fe: booleans always become true, strings are copied, and list elements are linked
// in their original order through head and tail.
variable* from_fe(const fe_value& v) {
  switch (v.kind) {
    case fe_value::BOOL:
      return var_new_bool(nullptr, true, nullptr);
    case fe_value::INT:
      return var_new_num(nullptr, v.ival, nullptr);
    case fe_value::REAL:
      return var_new_real(nullptr, v.rval, nullptr);
    case fe_value::STRING:
      return var_new_string(nullptr, copy_string(v.sval.c_str()), nullptr);
    default: {
      variable *head = nullptr, *tail = nullptr;
      for (const fe_value& e : v.list) {
        variable* x = from_fe(e);
        if (tail)
          tail->var_next = x;
        else
          head = x;
        tail = x;
      }
      return var_new_list(nullptr, head, nullptr);
    }
  }
}

// Variables set in the shell list are found first by exact name; otherwise cp_queryvar is asked,
// and a variable it built only for this query is freed after conversion. OUT may be null to test
// only whether the name exists.
bool hook_get(const char* name, fe_value* out) {
  variable* found = nullptr;
  for (variable* v = variables; v; v = v->var_next)
    if (strcmp(v->var_name, name) == 0) {
      found = v;
      break;
    }
  if (found) {
    if (out) *out = to_fe(found);
    return true;
  }
  bool must_free = false;
  variable* v = cp_queryvar(name, &must_free);
  if (!v) return false;
  if (out) *out = to_fe(v);
  if (must_free) var_free_one(v);
  return true;
}

void hook_set(const char* name, const fe_value& value) {
  switch (value.kind) {
    case fe_value::BOOL:
      cp_set_bool(name, true);
      break;
    case fe_value::INT:
      cp_set_num(name, value.ival);
      break;
    case fe_value::REAL:
      cp_set_real(name, value.rval);
      break;
    case fe_value::STRING:
      cp_set_string(name, value.sval.c_str());
      break;
    // A list is built as a list variable, its elements are detached and the empty wrapper freed,
    // so cp_vset receives the bare element chain.
    default: {
      variable* l = from_fe(value);
      variable* elems = l->var_list;
      l->var_list = nullptr;
      var_free_one(l);
      cp_vset(name, CP_LIST, elems);
      break;
    }
  }
}

void hook_remove(const char* name) { cp_remvar(name); }

// Always reports success; the expanded text is copied into OUT before the returned string is
// freed.
bool hook_expand_home(const char* path, std::string* out) {
  char* s = cp_tilde_name(path);
  *out = s;
  tfree(s);
  return true;
}

// The plot services of the numerics.
bool hook_plot_scale(const plot* pl, cx_scale_view* out) {
  // No plot or a plot without a scale vector gives false and leaves OUT untouched.
  if (!pl || !pl->pl_scale) return false;
  const dvec* s = pl->pl_scale;
  out->name = s->v_name;
  out->type = s->v_type;
  out->real = isreal(s);
  out->realdata = s->v_realdata;
  out->compdata = s->v_compdata;
  out->length = s->v_length;
  return true;
}
void hook_set_first_vector_type(plot* pl, int type) {
  if (pl && pl->pl_dvecs) pl->pl_dvecs->v_type = type;
}
void hook_add_scale_vector(const char* name, int type, int flags, double* data, int length) {
  dvec* v = dvec_create(copy_string(name), type, static_cast<short>(flags), length, data);
  vec_new(v);
}

// The caller's prompting flag is restored after the line is run, so a line run by the deck reader
// does not change it.
void run_command(const char* line) {
  // Each control line is lexed and run as if typed, outside any block of the caller.
  bool saved = cp_prompting;
  cp_prompting = false;
  cp_evloop(line);
  cp_prompting = saved;
}

// Always reports success, whatever the let command did.
bool let_command(const char* text) {
  wordlist* w = wordlist_from_string(text);
  com_let(w);
  wordlist_free(w);
  return true;
}

int dodeck(card* deck, const std::string&, const std::vector<std::string>& dot_commands, card* options, const char*) {
  // No simulation engine in this build: the deck's output requests are noted for the batch
  // run's message and the cards are released.
  fe_deck_has_outputs = false;
  // Each collected dot command is checked by prefix; any output or analysis card sets the flag.
  // Both card lists are freed and 0 is returned.
  for (const std::string& c : dot_commands)
    if (c.compare(0, 5, ".plot") == 0 || c.compare(0, 6, ".print") == 0 || c.compare(0, 5, ".four") == 0 ||
        c.compare(0, 5, ".meas") == 0 || c.compare(0, 3, ".op") == 0 || c.compare(0, 3, ".tf") == 0)
      fe_deck_has_outputs = true;
  card_free_list(deck);
  card_free_list(options);
  return 0;
}

}  // namespace

// Installs the front-end services and the deck reader's hooks; the current circuit file is
// reported as nullptr when no circuit is loaded or its file name is empty.
void source_install_hooks() {
  fe_hooks h{};
  h.write_out = hook_out;
  h.write_err = hook_err;
  h.terminate = hook_terminate;
  h.get = hook_get;
  h.set = hook_set;
  h.remove = hook_remove;
  h.expand_home = hook_expand_home;
  h.plot_scale = hook_plot_scale;
  h.set_first_vector_type = hook_set_first_vector_type;
  h.add_scale_vector = hook_add_scale_vector;
  fe_install(h);
  deck_hooks.run_command = run_command;
  deck_hooks.let_command = let_command;
  deck_hooks.dodeck = dodeck;
  deck_hooks.rand_gauss = rand_gauss;
  deck_hooks.rand_uniform_signed = rand_uniform_signed;
  inp_current_circuit_file = []() -> const char* {
    return ft_curckt && !ft_curckt->ci_filename.empty() ? ft_curckt->ci_filename.c_str() : nullptr;
  };
}

// A name readable as given is used unchanged; an absolute name is never searched for further.
// Otherwise each string entry of the sourcepath list is tried in order and the first readable one
// wins: "a.cir" with sourcepath ("/lib") gives "/lib/a.cir". Non-string entries are skipped.
bool source_path_find(const char* name, std::string* path) {
  if (access(name, R_OK) == 0) {
    *path = name;
    return true;
  }
  if (name[0] == '/') return false;
  variable* list = nullptr;
  if (!cp_getvar("sourcepath", CP_LIST, &list, 0)) return false;
  for (variable* e = list; e; e = e->var_next) {
    std::string dir;
    if (e->var_kind == CP_STRING && e->var_text)
      dir = e->var_text;
    else
      continue;
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), R_OK) == 0) {
      *path = candidate;
      return true;
    }
  }
  return false;
}

void source_command_file(const char* path) {
  FILE* fp = fopen(path, "rb");
  if (!fp) {
    fprintf(stderr, "%s: %s\n", path, strerror(errno));
    return;
  }
  // The sourcing runs inside its own control block, popped afterwards, so control structures of
  // the file stay apart from those of the caller.
  cp_block_push();
  inp_source_deck(fp, true, path, false);
  cp_popcontrol();
  fclose(fp);
}

void com_source(wordlist* words) {
  std::vector<std::string> files;
  // Each word is tilde-expanded and then stripped of outer quotes; all files are sourced together
  // by one call.
  for (wordlist* w = words; w; w = w->wl_next) {
    char* s = cp_tilde_name(w->wl_word);
    char* u = strip_outer_quotes(s);
    files.emplace_back(u);
    tfree(s);
    tfree(u);
  }
  cp_block_push();
  inp_source_command(files);
  cp_popcontrol();
}

void com_circbyline(wordlist* words) {
  // An empty word list joins to null, which is passed on as an empty line.
  char* line = wordlist_join(words);
  circbyline_add(line ? line : "", false, false);
  tfree(line);
}

namespace {
std::vector<std::string> words_vector(const wordlist* words) {
  std::vector<std::string> v;
  for (const wordlist* w = words; w; w = w->wl_next) v.emplace_back(w->wl_word ? w->wl_word : "");
  return v;
}
}  // namespace

void com_listing(wordlist* words) {
  // Without a current circuit the listing gets a null view.
  if (!ft_curckt) {
    inp_listing_command(nullptr, words_vector(words));
    return;
  }
  listing_view view;
  view.name = ft_curckt->ci_name.c_str();
  view.deck = ft_curckt->ci_deck;
  view.options = ft_curckt->ci_options;
  inp_listing_command(&view, words_vector(words));
}

void com_edit(wordlist* words) { inp_edit_command(words_vector(words)); }

void com_mc_source(wordlist*) { inp_mc_source(); }

void com_alterparam(wordlist* words) {
  inp_alterparam_command(ft_curckt != nullptr, inp_internal_deck, words_vector(words));
}

// Unlinks the option cards from the deck, case-folds them and returns them as their own list. The
// first card is never examined, and cards containing '{' stay in the deck. Cards are pushed onto
// the front, so the result is in reverse deck order: title, .opt a, R1, .options b leaves title,
// R1 and returns .options b then .opt a.
card* inp_extract_options(card* deck) {
  card* result = nullptr;
  if (!deck) return nullptr;
  card* prev = deck;
  for (card* c = deck->next; c;) {
    if (c->line.size() >= 4 && strncasecmp(c->line.c_str(), ".opt", 4) == 0 && c->line.find('{') == std::string::npos) {
      prev->next = c->next;
      inp_line_casefold(c->line);
      c->next = result;
      result = c;
      c = prev->next;
      continue;
    }
    prev = c;
    c = c->next;
  }
  return result;
}

// Builds an ".options" card from the text after its first word and puts it in front of NEXT; the
// token returned for the first word is freed.
card* inp_option_card(const char* text, card* next) {
  char* cursor = const_cast<char*>(text);
  char* first = get_token(&cursor);  // skips the first word and the separators after it
  tfree(first);
  card* c = card_new(std::string(".options ") + (cursor ? cursor : ""), 0, 0, nullptr);
  c->next = next;
  return c;
}
