/*
 * Routes the front end's services (output, fatal exit, variables, home expansion, progress and
 * plot access) through one table of hooks that starts as built-in defaults backed by a
 * process-local variable map. fe_install overrides entries one at a time, and fe_reset_defaults
 * restores them all. The typed getters and setters convert between fe_value kinds on top of the
 * get, set and remove hooks, and fe_flags caches three boolean variables.
 */
#include "frontend_services.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "alloc.h"
#include "platform.h"

// Snapshot of selected variables; stale until fe_refresh_flags runs after they change.
fe_flags_t fe_flags;

namespace {

// Built on first use, so the map exists even when reached during another file's static
// initialisation.
std::map<std::string, fe_value>& var_table() {
  static std::map<std::string, fe_value> table;
  return table;
}

void default_out(const char* text) { std::fputs(text, stdout); }
// Flushing stdout first keeps earlier normal output ahead of the error text when both go to one
// terminal.
void default_err(const char* text) {
  std::fflush(stdout);
  std::fputs(text, stderr);
}
void default_terminate(int status) {
  std::fflush(stdout);
  if (status != 0) std::fprintf(stderr, "\nERROR: fatal error in corvane, exit(%d)\n", status);
  std::fflush(stderr);
  std::exit(status);
}
// A null OUT only tests whether the name is set, which is how fe_var_bool uses it.
bool default_get(const char* name, fe_value* out) {
  auto it = var_table().find(name);
  if (it == var_table().end()) return false;
  if (out) *out = it->second;
  return true;
}
void default_set(const char* name, const fe_value& v) { var_table()[name] = v; }
void default_remove(const char* name) { var_table().erase(name); }
// Only the leading character is replaced: "~/run" becomes the home text followed by "/run"; fails
// when no home is known.
bool default_expand_home(const char* path, std::string* out) {
  if (path[0] != '~') {
    *out = path;
    return true;
  }
  std::string home = plat_home_dir();
  if (home.empty()) return false;
  *out = home + (path + 1);
  return true;
}

void no_progress(const char*, double) {}
bool no_scale(const plot*, cx_scale_view*) { return false; }
void no_type(plot*, int) {}
void drop_vector(const char*, int, int, double* data, int) { tfree(data); }

constexpr fe_hooks k_defaults = {default_out,   default_err, default_terminate, default_get,
                                 default_set,   default_remove, default_expand_home, no_progress,
                                 no_scale,      no_type,     drop_vector};
// A mutable copy, so fe_install can override single entries and fe_reset_defaults can copy the
// defaults back.
fe_hooks g_hooks = k_defaults;

// Formats into a stack buffer first. Longer output, say 1500 characters, is formatted again into a
// 1501-byte string, which is why the list is copied before the first pass consumes it. Returns the
// length and writes nothing when formatting fails.
int vprint(void (*w)(const char*), const char* fmt, va_list ap) {
  char buf[1024];
  va_list ap2;
  va_copy(ap2, ap);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  if (n >= 0 && n < (int)sizeof buf) {
    w(buf);
  } else if (n >= 0) {
    std::string big((size_t)n + 1, '\0');
    std::vsnprintf(big.data(), big.size(), fmt, ap2);
    big.resize((size_t)n);
    w(big.c_str());
  }
  va_end(ap2);
  return n;
}

}  // namespace

// Null members leave the current hook in place, so a single hook cannot go back to its default
// without fe_reset_defaults.
void fe_install(const fe_hooks& h) {
  if (h.write_out) g_hooks.write_out = h.write_out;
  if (h.write_err) g_hooks.write_err = h.write_err;
  if (h.terminate) g_hooks.terminate = h.terminate;
  if (h.get) g_hooks.get = h.get;
  if (h.set) g_hooks.set = h.set;
  if (h.remove) g_hooks.remove = h.remove;
  if (h.expand_home) g_hooks.expand_home = h.expand_home;
  if (h.show_progress) g_hooks.show_progress = h.show_progress;
  if (h.plot_scale) g_hooks.plot_scale = h.plot_scale;
  if (h.set_first_vector_type) g_hooks.set_first_vector_type = h.set_first_vector_type;
  if (h.add_scale_vector) g_hooks.add_scale_vector = h.add_scale_vector;
}

fe_hooks fe_installed() { return g_hooks; }

void fe_reset_defaults() {
  g_hooks = k_defaults;
  var_table().clear();
  fe_flags = fe_flags_t{};
}

// Only stdout and stderr go through the hooks; any other stream is written directly.
int fe_vprintf(FILE* stream, const char* fmt, va_list ap) {
  if (stream == stdout) return vprint(g_hooks.write_out, fmt, ap);
  if (stream == stderr) return vprint(g_hooks.write_err, fmt, ap);
  return std::vfprintf(stream, fmt, ap);
}

void fe_progress(const char* label, double value) { g_hooks.show_progress(label, value); }

void fe_exit_direct(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

// A null plot yields false without calling the hook.
bool fe_plot_scale(const plot* pl, cx_scale_view* out) { return pl && g_hooks.plot_scale(pl, out); }
void fe_set_first_vector_type(plot* pl, int type) { g_hooks.set_first_vector_type(pl, type); }
void fe_add_scale_vector(const char* name, int type, int flags, double* data, int length) {
  g_hooks.add_scale_vector(name, type, flags, data, length);
}

void fe_out(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vprint(g_hooks.write_out, fmt, ap);
  va_end(ap);
}

void fe_err(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vprint(g_hooks.write_err, fmt, ap);
  va_end(ap);
}

void fe_terminate(int status) {
  g_hooks.terminate(status);
  std::abort();  // a hook that returns would leave the reader in an undefined state
}

// True for any set variable, whatever its kind.
bool fe_var_bool(const char* name) { return g_hooks.get(name, nullptr); }

// Unlike fe_var_bool, a variable holding a number or string counts as false here.
bool fe_var_flag(const char* name) {
  fe_value v;
  return g_hooks.get(name, &v) && v.kind == fe_value::BOOL;
}

bool fe_var_real(const char* name, double* out) {
  fe_value v;
  if (!g_hooks.get(name, &v)) return false;
  if (v.kind == fe_value::REAL) *out = v.rval;
  else if (v.kind == fe_value::INT) *out = v.ival;
  else return false;
  return true;
}

// A real is truncated toward zero, so 2.9 gives 2 and -2.9 gives -2.
bool fe_var_int(const char* name, int* out) {
  fe_value v;
  if (!g_hooks.get(name, &v)) return false;
  if (v.kind == fe_value::INT) *out = v.ival;
  else if (v.kind == fe_value::REAL) *out = (int)v.rval;
  else return false;
  return true;
}

bool fe_var_string(const char* name, std::string* out) {
  fe_value v;
  if (!g_hooks.get(name, &v)) return false;
  char buf[64];
  switch (v.kind) {
    case fe_value::STRING: *out = v.sval; return true;
    case fe_value::INT: std::snprintf(buf, sizeof buf, "%d", v.ival); *out = buf; return true;
    // Seventeen significant digits reproduce the double exactly, so 0.1 gives
    // "0.10000000000000001".
    case fe_value::REAL: std::snprintf(buf, sizeof buf, "%.17g", v.rval); *out = buf; return true;
    default: return false;
  }
}

bool fe_var_list(const char* name, std::vector<fe_value>* out) {
  fe_value v;
  if (!g_hooks.get(name, &v) || v.kind != fe_value::LIST) return false;
  *out = v.list;
  return true;
}

namespace {
fe_value value_of(fe_value::kind_t kind) {
  fe_value v;
  v.kind = kind;
  return v;
}
}  // namespace

void fe_set_bool(const char* name, bool on) {
  // Turning a flag off removes the variable, so fe_var_bool and fe_var_flag then report it unset.
  if (!on) {
    g_hooks.remove(name);
    return;
  }
  fe_value v = value_of(fe_value::BOOL);
  v.ival = 1;
  g_hooks.set(name, v);
}
void fe_set_int(const char* name, int i) {
  fe_value v = value_of(fe_value::INT);
  v.ival = i;
  g_hooks.set(name, v);
}
void fe_set_string(const char* name, const std::string& s) {
  fe_value v = value_of(fe_value::STRING);
  v.sval = s;
  g_hooks.set(name, v);
}
void fe_set_real(const char* name, double r) {
  fe_value v = value_of(fe_value::REAL);
  v.rval = r;
  g_hooks.set(name, v);
}
void fe_set_list(const char* name, const std::vector<fe_value>& l) {
  fe_value v = value_of(fe_value::LIST);
  v.list = l;
  g_hooks.set(name, v);
}
void fe_remove(const char* name) { g_hooks.remove(name); }
bool fe_expand_home(const char* path, std::string* out) { return g_hooks.expand_home(path, out); }

void fe_refresh_flags() {
  fe_flags.cvdebug = fe_var_bool("cvdebug");
  fe_flags.strict_errorhandling = fe_var_bool("strict_errorhandling");
  fe_flags.skywaterpdk = fe_var_bool("skywaterpdk");
}
