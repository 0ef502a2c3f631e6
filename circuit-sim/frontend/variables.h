#pragma once
// Shell variables: typed, named settings of the command language, their scopes, conversions,
// listing and $ substitution; the interception of special names; set, unset, shift, option.

#include <cstddef>

struct wordlist;
struct plot;

enum { CP_BOOL = 0, CP_NUM = 1, CP_REAL = 2, CP_STRING = 3, CP_LIST = 4 };

struct variable {
  int var_kind;
  char* var_name;   // owned; null in list elements
  union {
    bool var_bool;
    int var_int;
    double var_real;
    char* var_text;        // owned
    variable* var_list;    // owned element chain
  };
  variable* var_next;
};

enum { US_OK = 1, US_READONLY = 2, US_NOTRECORDED = 3, US_SIMVAR = 4, US_NOSIMVAR = 5 };

// The global list, newest first.
extern variable* variables;

variable* var_new_bool(char* name, bool value, variable* next);
variable* var_new_num(char* name, int value, variable* next);
variable* var_new_real(char* name, double value, variable* next);
variable* var_new_string(char* name, char* text, variable* next);
variable* var_new_list(char* name, variable* first, variable* next);
void var_free_chain(variable* v);
void var_free_one(variable* v);
variable* var_copy(const variable* v);  // deep copy of one record (var_next null)

bool cp_getvar(const char* name, int kind, void* destination, size_t limit);
void cp_vset(const char* name, int kind, const void* value);
void cp_remvar(const char* name);
wordlist* cp_varwl(const variable* v);
variable* cp_queryvar(const char* name, bool* must_free);
variable* cp_plotvars();
wordlist* cp_var_subst(wordlist* words);
wordlist* cp_var_expand(const char* reference);
const char* cp_var_span(const char* text);
void cp_print_var();

// Shorthands.
inline bool cp_isset(const char* name) { return cp_getvar(name, CP_BOOL, nullptr, 0); }
void cp_set_bool(const char* name, bool value);
void cp_set_num(const char* name, int value);
void cp_set_real(const char* name, double value);
void cp_set_string(const char* name, const char* value);

// Special names (Part of set/unset).
int cp_usrset(variable* v, bool isset);
void cp_update_shell_opts(const char* name, const variable* v);
void cp_setdebug(const char* name);
variable* cp_parse_settings(const wordlist* words);

// The simulator-option interface: decides whether NAME is a simulator option. Installed by
// the simulation layer; the default handles only the front end's own option names.
extern int (*fe_if_option)(void* circuit, const char* name, int kind, const void* value);
// The current circuit's option variables (null while no circuit is loaded).
extern variable** (*fe_circuit_vars)();
extern bool (*fe_circuit_loaded)();

void com_set(wordlist* words);
void com_unset(wordlist* words);
void com_shift(wordlist* words);
void com_option(wordlist* words);
