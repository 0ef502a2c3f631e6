// The parameter dictionary: scopes, symbol definition and lookup, the kept dictionaries of
// read circuits, the listing and the counted messages.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "compat.h"
#include "frontend_services.h"
#include "numparam.h"

// Set by the deck reader before nupa_phase(NUPA_START). A new dictionary refuses to start when it
// is zero or less.
int nupa_line_count = 0;
bool nupa_batch_mode = false;
nupa_dictionary* nupa_current = nullptr;
// Reset at each start and at each stop.
nupa_counters nupa_count;

namespace {
// Kept dictionaries of read circuits, by slot. The table grows: a slot handed out is always
// inside it.
std::vector<nupa_dictionary*> kept_slots(100, nullptr);
}  // namespace

const char* nupa_type_name(nupa_type t) {
  switch (t) {
    case nupa_type::SUBCKT: return "NUPA_SUBCKT";
    case nupa_type::STRING: return "NUPA_STRING";
    case nupa_type::REAL: return "NUPA_REAL";
    default: return "NUPA_UNKNOWN";
  }
}

// Prints the netlist-line header only when the dictionary has a current source line, then prints
// the message. Every call counts one error and returns 1, so callers can return its result
// directly.
int nupa_message(nupa_dictionary* d, const char* fmt, ...) {
  if (d && d->srcline >= 0) {
    if (fe_var_bool("cvdebug"))
      std::fprintf(stderr, "Netlist line no. %d, new internal line no. %d:\n", d->oldline, d->srcline);
    else
      std::fprintf(stderr, "Netlist line no. %d:\n", d->oldline);
  }
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(stderr, fmt, ap);
  va_end(ap);
  if (d) ++d->errcount;
  return 1;
}

// Searches from the current depth down to the global scope 0, skipping depths that have no scope
// yet. The first match wins, whatever its kind.
const nupa_entry* nupa_find(const nupa_dictionary* d, const std::string& name) {
  if (!d) return nullptr;
  for (int k = d->depth; k >= 0; --k) {
    if (k >= (int)d->scopes.size() || !d->scopes[k]) continue;
    auto it = d->scopes[k]->find(name);
    if (it != d->scopes[k]->end()) return &it->second;
  }
  return nullptr;
}

// Grows the scope vector and creates the scope at the current depth on demand.
static nupa_scope* scope_at_depth(nupa_dictionary* d) {
  if ((int)d->scopes.size() <= d->depth) d->scopes.resize(d->depth + 1);
  if (!d->scopes[d->depth]) d->scopes[d->depth] = std::make_unique<nupa_scope>();
  return d->scopes[d->depth].get();
}

// Reuses an existing entry of the current scope in subcircuit mode, when the entry belongs to this
// or a deeper level, or when its kind is still unknown. Otherwise a fresh entry at the current
// depth replaces it. Subcircuit entries are never changed, and reusing an entry from a shallower
// level prints an overwrite message.
int nupa_define(nupa_dictionary* d, const std::string& name, int mode, nupa_type kind, double value, int line,
                const std::string* sval) {
  nupa_scope* scope = scope_at_depth(d);
  auto it = scope->find(name);
  nupa_entry* en = nullptr;
  bool fresh = false;
  if (it != scope->end() && (mode == NUPA_MODE_SUBCKT || it->second.level >= d->depth ||
                             it->second.kind == nupa_type::UNKNOWN)) {
    en = &it->second;
  } else {
    nupa_entry e;
    e.name = name;
    e.level = d->depth;
    en = &(*scope)[name];
    *en = std::move(e);
    fresh = true;
  }
  if (en->kind == nupa_type::SUBCKT) return 0;
  if (!fresh && en->level < d->depth) nupa_message(d, "%s:%d overwritten.\n", name.c_str(), en->level);
  en->kind = kind;
  en->value = value;
  en->line = line;
  if (sval) en->sval = *sval;
  else en->sval.clear();
  if (fresh) en->level = d->depth;
  return 0;
}

// The line tables have nupa_line_count + 1 slots so that line numbers index them directly, and '?'
// marks an unset category. Ten scopes are reserved, but only the global one is created.
static nupa_dictionary* dictionary_new() {
  if (nupa_line_count <= 0) {
    std::fprintf(stderr, "Error: not a valid input deck, check your netlist\n");
    fe_terminate(1);
  }
  auto* d = new nupa_dictionary;
  d->scopes.resize(10);
  d->scopes[0] = std::make_unique<nupa_scope>();
  d->inst_names.resize(10);
  d->hs = newcompat.hs;
  d->line_count = nupa_line_count;
  d->lines.assign((size_t)nupa_line_count + 1, std::string());
  d->category.assign((size_t)nupa_line_count + 1, '?');
  return d;
}

namespace {
bool first_start = true;
}
extern bool nupa_in_control;
bool nupa_in_control = false;

// START makes a fresh dictionary only once per START/STOP pair, because the flag blocks repeats
// until STOP resets it. At STOP, counted errors end a batch run, prompt the user in an interactive
// one, and end the program otherwise.
void nupa_phase(int phase) {
  if (phase == NUPA_START) {
    if (first_start) {
      nupa_count = nupa_counters();
      nupa_in_control = false;
      // A dictionary that no circuit kept would be lost here: free it.
      if (nupa_current) {
        bool kept = false;
        for (nupa_dictionary* k : kept_slots) kept = kept || k == nupa_current;
        if (!kept) delete nupa_current;
      }
      nupa_current = dictionary_new();
      first_start = false;
    }
    return;
  }
  nupa_dictionary* d = nupa_current;
  if (d && d->errcount > 0) {
    if (fe_var_bool("cvdebug")) {
      int symbols = d->scopes.empty() || !d->scopes[0] ? 0 : (int)d->scopes[0]->size();
      std::printf(" Copies=%ld Evals=%ld Placeholders=%ld Symbols=%d Errors=%d\n", nupa_count.copies,
                  nupa_count.evals, nupa_count.placeholders, symbols, d->errcount);
    }
    if (nupa_batch_mode) fe_terminate(1);
    if (fe_var_bool("interactive")) {
      for (;;) {
        std::printf("Numparam expansion errors: Run Spice anyway? y/n ?\n");
        std::fflush(stdout);
        char buf[256];
        if (!std::fgets(buf, sizeof buf, stdin)) fe_terminate(1);
        char answer = 0;
        int nonblank = 0;
        // The answer must be exactly one printable character. "y" continues with the error count
        // cleared, "n" or end of input terminates, and anything else asks again.
        for (char* q = buf; *q; ++q)
          if ((unsigned char)*q > ' ') {
            answer = *q;
            ++nonblank;
          }
        if (nonblank == 1 && (answer == 'y' || answer == 'Y')) break;
        if (nonblank == 1 && (answer == 'n' || answer == 'N')) fe_terminate(1);
      }
      d->errcount = 0;
    } else {
      if (fe_var_bool("cvdebug")) fe_err("Numparam expansion errors: Problem with the input netlist.\n");
      else fe_err("    Please check your input netlist.\n");
      fe_terminate(1);
    }
  }
  nupa_count = nupa_counters();
  first_start = true;
}

void nupa_define_real(const char* name, double value) {
  if (!nupa_current) return;
  nupa_define(nupa_current, name, NUPA_MODE_NEW, nupa_type::REAL, value, 0, nullptr);
}

// nupa_find stops at the innermost match, so a string with the same name in an inner scope hides
// an outer real and gives not found.
double nupa_lookup_real(const char* name, int* found) {
  const nupa_entry* e = nupa_find(nupa_current, name);
  if (e && e->kind == nupa_type::REAL) {
    *found = 1;
    return e->value;
  }
  *found = 0;
  return 0.0;
}

const char* nupa_lookup_string(const char* name) {
  const nupa_entry* e = nupa_find(nupa_current, name);
  if (e && e->kind == nupa_type::STRING) return e->sval.c_str();
  return nullptr;
}

// Lists scopes innermost first, showing only real and string entries, in the hash map's order.
void nupa_list_symbols() {
  nupa_dictionary* d = nupa_current;
  if (!d) {
    fe_err("\nWarning: No symbol table available for 'listing param'\n");
    return;
  }
  fe_out("\n\n");
  for (int k = d->depth; k >= 0; --k) {
    if (k >= (int)d->scopes.size() || !d->scopes[k]) continue;
    if (k > 0) fe_out(" local symbol definitions for: %s\n", d->inst_names[k].c_str());
    else fe_out(" global symbol definitions:\n");
    for (const auto& [name, e] : *d->scopes[k]) {
      if (e.kind == nupa_type::REAL) fe_out("       ---> %s = %g\n", name.c_str(), e.value);
      else if (e.kind == nupa_type::STRING) fe_out("       ---> %s = \"%s\"\n", name.c_str(), e.sval.c_str());
    }
  }
}

// Reuses the first empty slot before appending, so released slots are filled again.
int nupa_keep_dictionary() {
  for (size_t i = 0; i < kept_slots.size(); ++i)
    if (!kept_slots[i]) {
      kept_slots[i] = nupa_current;
      return (int)i;
    }
  kept_slots.push_back(nupa_current);
  return (int)kept_slots.size() - 1;
}

void nupa_select_dictionary(int slot) {
  if (slot < 0 || slot >= (int)kept_slots.size()) return;
  nupa_current = kept_slots[(size_t)slot];
}

// Only empties the slot; the dictionary itself is not freed here.
void nupa_release_slot(int slot) {
  if (slot < 0 || slot >= (int)kept_slots.size()) return;
  kept_slots[(size_t)slot] = nullptr;
}

// Clears every slot that points at the current dictionary before deleting it, so no slot still
// refers to the deleted object.
void nupa_drop_dictionary() {
  if (!nupa_current) return;
  for (auto& s : kept_slots)
    if (s == nupa_current) s = nullptr;
  delete nupa_current;
  nupa_current = nullptr;
}

// Copies each collected "inst.name" entry into the scope at the current depth, which is expected
// to be global, then discards the collection.
void nupa_publish_instance_params() {
  nupa_dictionary* d = nupa_current;
  if (!d || !d->inst_params) return;
  if (d->depth > 0) std::fprintf(stderr, "stack depth should be zero.\n");
  for (auto& [name, e] : *d->inst_params) {
    nupa_define(d, name, NUPA_MODE_NEW, e.kind, e.value, e.line, &e.sval);
  }
  d->inst_params.reset();
}
