// VPI module loading: the module search path, dynamic loading and start-up routines, and
// the routine record handed to modules that ask for it.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../include/qvx.h"
#include "platform.h"
#include "vpi_priv.h"

namespace {

// Finds and loads VPI module libraries and hands each one the run time's routine record. Search
// directories come from explicit calls, then from QUIBARC_VPI_MODULE_PATH and a default derived
// from the executable's location, unless vpip_clear_module_paths ran first. vpip_load_module
// resolves a name against these directories and opens the library. If the module exports
// vpip_set_callback, the loader links it through that routine, then runs its start-up routines in
// register mode. Loaded libraries stay open until load_module_delete.
const size_t MAX_MODULE_PATHS = 64;
std::vector<std::string> module_paths;
// When set, vpip_add_env_and_default_module_paths adds nothing.
bool paths_cleared = false;
std::vector<plat_lib> loaded_modules;

void add_path(const std::string& p) {
  // More than 64 directories ends the process.
  if (module_paths.size() >= MAX_MODULE_PATHS) {
    fprintf(stderr, "Too many module paths specified\n");
    qvx_exit(1);
  }
  module_paths.push_back(p);
}

// Type of each entry in a module's null-terminated vlog_startup_routines array.
typedef void (*vlog_startup_routine)();
// Type of a module's optional vpip_set_callback, which receives vpi_routines and a version and
// returns zero on failure.
typedef int (*vpip_set_callback_fn)(void* routines, int version);

}  // namespace

// Handles of inter-module paths are not kept by this run time.
extern "C" vpiHandle vpi_handle_multi(PLI_INT32 type, vpiHandle ref1, vpiHandle ref2, ...) {
  fprintf(stderr, "vpi sorry: vpi_handle_multi(%d, %p, %p) is not supported.\n", type, (void*)ref1, (void*)ref2);
  return nullptr;
}

// The routine record of modules that link against the library at run time, in its fixed order.
extern "C" {
// A module receives only this array's address, so a routine is found by its position, and
// inserting or reordering entries shifts every later one.
void* vpi_routines[] = {
    (void*)&vpi_register_cb,     (void*)&vpi_remove_cb,       (void*)&vpi_register_systf, (void*)&vpi_get_systf_info,
    (void*)&vpi_handle_by_name,  (void*)&vpi_handle_by_index, (void*)&vpi_handle_multi,  (void*)&vpi_handle,
    (void*)&vpi_iterate,         (void*)&vpi_scan,            (void*)&vpi_get,            (void*)&vpi_get64,
    (void*)&vpi_get_str,         (void*)&vpi_get_delays,      (void*)&vpi_put_delays,     (void*)&vpi_get_value,
    (void*)&vpi_put_value,       (void*)&vpi_get_time,        (void*)&vpi_get_userdata,   (void*)&vpi_put_userdata,
    (void*)&vpi_mcd_open,        (void*)&vpi_mcd_close,       (void*)&vpi_mcd_flush,      (void*)&vpi_mcd_name,
    (void*)&vpi_mcd_vprintf,     (void*)&vpi_flush,           (void*)&vpi_vprintf,        (void*)&vpi_chk_error,
    (void*)&vpi_compare_objects, (void*)&vpi_free_object,     (void*)&vpi_release_handle, (void*)&vpi_get_vlog_info,
    (void*)&vpi_sim_vcontrol,    (void*)&vpi_fopen,           (void*)&vpi_get_file,       (void*)&vpip_calc_clog2,
    (void*)&vpip_count_drivers,  (void*)&vpip_format_strength, (void*)&vpip_make_systf_system_defined,
    (void*)&vpip_mcd_rawwrite,   (void*)&vpip_set_return_value,
};

// After this call, only explicit vpip_add_module_path calls supply directories.
void vpip_clear_module_paths() {
  paths_cleared = true;
  module_paths.clear();
}

void vpip_add_module_path(const char* path) { add_path(path); }
}

// Unlike vpip_clear_module_paths, this lets the environment and default directories be added
// again.
void vpip_reset_module_paths() {
  module_paths.clear();
  paths_cleared = false;
}

void vpip_add_env_and_default_module_paths() {
  if (paths_cleared) return;
  if (const char* env = getenv("QUIBARC_VPI_MODULE_PATH")) {
    std::string s = env;
    size_t start = 0;
    // Splits on ';' and skips empty pieces, so "a;;b;" adds "a" and "b".
    while (start <= s.size()) {
      size_t semi = s.find(';', start);
      if (semi == std::string::npos) semi = s.size();
      if (semi > start) add_path(s.substr(start, semi - start));
      start = semi + 1;
    }
  }
  // The default directory: the executable's folder's parent, then lib/qbl.
  std::string exe = plat_self_exe_path();
  size_t last = exe.rfind('/');
  if (last == std::string::npos) {
    fprintf(stderr, "%s: Missing first / in exe path!\n", exe.c_str());
    qvx_exit(1);
  }
  // For "/opt/q/bin/qvx", last is at "/qvx" and second is at "/bin", so "/opt/q/lib/qbl" is added.
  // Checking last == 0 first keeps last - 1 from wrapping.
  size_t second = last == 0 ? std::string::npos : exe.rfind('/', last - 1);
  if (second == std::string::npos) {
    fprintf(stderr, "%s: Missing second / in exe path!\n", exe.c_str());
    qvx_exit(1);
  }
  add_path(exe.substr(0, second) + "/lib/qbl");
}

void vpip_load_module(const char* name) {
  std::string candidate;
  bool found = false;
  // A name holding either kind of slash is used as a path: it is tried bare, then with .vpi, then
  // with .vpl.
  if (strchr(name, '/') || strchr(name, '\\')) {
    for (const char* suffix : {"", ".vpi", ".vpl"}) {
      std::string c = std::string(name) + suffix;
      if (plat_exists(c.c_str())) {
        candidate = c;
        found = true;
        break;
      }
    }
    if (!found) {
      fprintf(stderr, "%s: Unable to find module file `%s' or `%s.vpi'.\n", name, name, name);
      return;
    }
  } else {
    // Otherwise each directory is tried in order, .vpi before .vpl, and the first existing file
    // wins; candidates longer than 4096 characters are skipped.
    for (const std::string& dir : module_paths) {
      for (const char* suffix : {".vpi", ".vpl"}) {
        std::string c = dir + "/" + name + suffix;
        if (c.size() <= 4096 && plat_exists(c.c_str())) {
          candidate = c;
          found = true;
          break;
        }
      }
      if (found) break;
    }
    if (!found) {
      fprintf(stderr, "%s: Unable to find a `%s.vpi' module on the search path.\n", name, name);
      return;
    }
  }
  auto full = plat_full_path(candidate.c_str());
  // A path that cannot be made absolute is handled like a failed open.
  plat_lib lib = full ? plat_dl_open(full->c_str()) : nullptr;
  if (!lib) {
    std::string err = plat_dl_error();
    // The loader's message is cut to 255 characters.
    if (err.size() > 255) err.resize(255);
    fprintf(stderr, "%s:`%s' failed to open using dlopen() because:\n    %s.\n", name, candidate.c_str(), err.c_str());
    return;
  }
  // A module without vpip_set_callback skips linking. A zero return means the module refused the
  // version-1 record, and the library is closed.
  if (auto set_cb = reinterpret_cast<vpip_set_callback_fn>(plat_dl_sym(lib, "vpip_set_callback"))) {
    if (!set_cb(vpi_routines, 1)) {
      fprintf(stderr, "Failed to link VPI module %s. Try rebuilding it with quibarc-vpi.\n", name);
      plat_dl_close(lib);
      return;
    }
  }
  // Without start-up routines the library is closed and nothing is registered.
  auto routines = reinterpret_cast<vlog_startup_routine*>(plat_dl_sym(lib, "vlog_startup_routines"));
  if (!routines) {
    fprintf(stderr, "%s: no vlog_startup_routines\n", name);
    plat_dl_close(lib);
    return;
  }
  // Recorded before the routines run, so load_module_delete closes it later.
  loaded_modules.push_back(lib);
  vpi_mode_flag = VPI_MODE_REGISTER;
  for (unsigned i = 0; routines[i]; i++) routines[i]();
  vpi_mode_flag = VPI_MODE_NONE;
}

void load_module_delete() {
  // Closes every library that vpip_load_module kept and empties the list.
  for (plat_lib lib : loaded_modules) plat_dl_close(lib);
  loaded_modules.clear();
}

// ---- small routines of the record ----------------------------------------------------------------

extern "C" vpiHandle vpi_handle_by_name(const char* name, vpiHandle scope) {
  // Searches scopes and their children by full or relative name.
  if (!name) return nullptr;
  // Without a scope, the search starts from every top-level module.
  std::vector<vpiHandle> roots;
  if (scope) {
    roots.push_back(scope);
  } else if (vpiHandle it = vpi_iterate(vpiModule, nullptr)) {
    while (vpiHandle h = vpi_scan(it)) roots.push_back(h);
  }
  for (vpiHandle r : roots) {
    std::vector<vpiHandle> work{r};
    // Walks depth-first with an explicit stack, so the last child pushed is visited first. The
    // first handle whose name matches is returned.
    while (!work.empty()) {
      vpiHandle h = work.back();
      work.pop_back();
      char* fn = h->vpi_get_str(vpiFullName);
      if (fn && strcmp(fn, name) == 0) return h;
      // With a scope, a descendant also matches when its full name is the scope's full name, a dot
      // and name; for scope "top" and name "u1.x", that is "top.u1.x".
      if (scope && h != scope) {
        std::string rel = std::string(vpi_get_str(vpiFullName, scope)) + "." + name;
        // fn is read again after rel is built, so the comparison does not depend on the string
        // from the earlier call surviving a second vpi_get_str call.
        fn = h->vpi_get_str(vpiFullName);
        if (fn && rel == fn) return h;
      }
      // Only scopes are descended into; other handles are leaves.
      if (auto* sc = dynamic_cast<__vpiScope*>(h))
        for (vpiHandle c : sc->children) work.push_back(c);
    }
  }
  return nullptr;
}

extern "C" PLI_INT32 vpip_calc_clog2(vpiHandle arg) {
  s_vpi_value val;
  val.format = vpiObjTypeVal;
  vpi_get_value(arg, &val);
  qvx_vector4_t vec;
  bool is_signed = false;
  // A real argument becomes a 1024-bit vector, signed when negative. Any other argument is read as
  // a vector of its own size, at least one bit.
  if (val.format == vpiRealVal) {
    double r = val.value.real;
    vec = qvx_vector4_t(1024, r);
    is_signed = r < 0;
  } else {
    int size = vpi_get(vpiSize, arg);
    val.format = vpiVectorVal;
    vpi_get_value(arg, &val);
    vec = vec4_from_vpi_value(&val, unsigned(size > 0 ? size : 1));
  }
  // Any X or Z bit gives -1.
  if (vec.has_xz()) return -1;
  qvx_vector2_t v(vec);
  if (is_signed)
    v.trim_neg();
  else
    v.trim();
  if (v.is_zero()) return 0;
  // The result is the bit count of value - 1. For 8, 7 = 0b111 needs three shifts, giving 3; for
  // 9, 8 = 0b1000 gives 4; for 1, 0 gives 0.
  v -= qvx_vector2_t(1ul, v.size());
  int count = 0;
  while (!v.is_zero()) {
    v >>= 1;
    count++;
  }
  return count;
}
