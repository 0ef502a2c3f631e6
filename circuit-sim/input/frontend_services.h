#pragma once
// The few services of the command front end that the deck reader needs: message output,
// program termination and shell variables. The front end installs its own versions with
// fe_install(); until it does, messages go to the process streams and variables live in a
// small table of our own, which is what the reader's tests and tools use.

#include <string>
#include <vector>

// One value of a shell variable (also one element of a list value).
struct fe_value {
  enum kind_t { BOOL = 0, INT = 1, REAL = 2, STRING = 3, LIST = 4 } kind = BOOL;
  int ival = 0;
  double rval = 0.0;
  std::string sval;
  std::vector<fe_value> list;
};

// Hooks a front end may replace. Every entry is always set (defaults below).
struct fe_hooks {
  void (*write_out)(const char* text);  // standard output
  void (*write_err)(const char* text);  // standard error (the error stream)
  void (*terminate)(int status);        // ends the program; must not return
  // Looks a variable up; false when unset.
  bool (*get)(const char* name, fe_value* out);
  void (*set)(const char* name, const fe_value& value);
  void (*remove)(const char* name);
  // "~/x" -> home + "/x"; false when it cannot be expanded.
  bool (*expand_home)(const char* path, std::string* out);
};

// Installs replacement hooks (a null entry keeps the default).
void fe_install(const fe_hooks& hooks);
// Back to the built-in defaults (and an empty variable table).
void fe_reset_defaults();

void fe_out(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void fe_err(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Ends the program with the status, after the console build's fatal-error line.
[[noreturn]] void fe_terminate(int status);

// Shell-variable access in the forms the reader asks for.
bool fe_var_bool(const char* name);                          // exists (any value)
bool fe_var_int(const char* name, int* out);                 // integer (real truncated)
bool fe_var_string(const char* name, std::string* out);      // string (numbers printed)
bool fe_var_list(const char* name, std::vector<fe_value>* out);  // list value
void fe_set_bool(const char* name, bool on);
void fe_set_int(const char* name, int v);
void fe_set_string(const char* name, const std::string& v);
void fe_set_real(const char* name, double v);
void fe_set_list(const char* name, const std::vector<fe_value>& v);
void fe_remove(const char* name);
bool fe_expand_home(const char* path, std::string* out);

// Flags mirrored from variables, read on hot paths: refreshed by fe_refresh_flags()
// (the reader calls it at the start of every read).
struct fe_flags_t {
  bool cvdebug = false;
  bool strict_errorhandling = false;
  bool skywaterpdk = false;
};
extern fe_flags_t fe_flags;
void fe_refresh_flags();
