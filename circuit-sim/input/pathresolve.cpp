/*
 * Resolves file names to paths of files that exist, as decided by plat_exists. inp_pathresolve
 * tries the name as given and then, for relative names, tries it under each entry of the
 * sourcepath list. inp_pathresolve_at first expands leading $VAR and ~/ prefixes, then tries
 * ./name and finally the including file's directory, and it hands every candidate to
 * inp_pathresolve. inp_open_resolved opens whatever inp_pathresolve found. An unset environment
 * variable or a sourcepath entry of an unhandled kind ends the program.
 */
#include "pathresolve.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend_services.h"
#include "platform.h"

namespace {

bool exists(const std::string& p) { return plat_exists(p.c_str()); }

}  // namespace

// Returns true with *OUT set to the first candidate that exists; *OUT is left alone on false. A
// null name is simply reported as not found.
bool inp_pathresolve(const char* name, std::string* out) {
  if (!name) return false;
  // /c/work/a.cir -> c:/work/a.cir for names written for a drive-letter file system
  if (fe_var_bool("mingwpath") && name[0] == '/' && std::isalpha((unsigned char)name[1]) &&
      name[2] == '/') {
    std::string n(name);
    n[0] = n[1];
    n[1] = ':';
    // The rewritten name no longer starts with '/', so the recursion passes through this branch at
    // most once.
    return inp_pathresolve(n.c_str(), out);
  }
  std::string path(name);
  if (exists(path)) {
    *out = path;
    return true;
  }
  // An absolute name that does not exist fails at once. A relative name is tried as base + "/" +
  // name for each sourcepath entry in list order, with numeric entries formatted by %d or %g; for
  // example, a REAL entry of 1.5 gives "1.5/name".
  if (!plat_is_absolute(path)) {
    std::vector<fe_value> dirs;
    if (fe_var_list("sourcepath", &dirs)) {
      for (const fe_value& d : dirs) {
        std::string base;
        char buf[64];
        switch (d.kind) {
          case fe_value::INT: std::snprintf(buf, sizeof buf, "%d", d.ival); base = buf; break;
          case fe_value::REAL: std::snprintf(buf, sizeof buf, "%g", d.rval); base = buf; break;
          case fe_value::STRING: base = d.sval; break;
          // An entry of any kind other than integer, real or string ends the program.
          default:
            fe_err("ERROR: enumeration value `CP_BOOL' or `CP_LIST' not handled in inp_pathresolve\nAborting...\n");
            fe_terminate(1);
        }
        std::string cand = base + "/" + path;
        if (exists(cand)) {
          *out = cand;
          return true;
        }
      }
    }
  }
  return false;
}

bool inp_pathresolve_at(const char* name, const char* dir, std::string* out) {
  if (!name) return false;
  // This handles $VAR, $VAR/rest and $VAR1/$VAR2/rest. Backslashes become '/' first, and the
  // variable name runs up to the first '/'. A second variable is recognised only directly after
  // that slash, so $LIB/$SUB/x.cir becomes value(LIB)/value(SUB)/x.cir. The expanded candidate
  // goes straight to inp_pathresolve and is never tried relative to DIR.
  if (name[0] == '$') {
    std::string n(name);
    for (char& c : n) {
      if (c == '\\') c = '/';
    }
    size_t slash = n.find('/');
    auto env = [](const std::string& var, std::string* val) {
      auto v = plat_getenv(var.c_str());
      // An unset variable ends the program instead of making the lookup fail.
      if (!v) {
        fe_err("Error: Cannot read environmental variable %s\n", var.c_str());
        fe_terminate(1);
      }
      *val = *v;
    };
    std::string a, b, cand;
    if (slash == std::string::npos) {
      env(n.substr(1), &a);
      return inp_pathresolve(a.c_str(), out);
    }
    std::string va = n.substr(1, slash - 1);
    if (slash + 1 < n.size() && n[slash + 1] == '$') {
      size_t slash2 = n.find('/', slash + 2);
      std::string vb = n.substr(slash + 2, slash2 == std::string::npos ? std::string::npos : slash2 - slash - 2);
      env(va, &a);
      env(vb, &b);
      cand = a + "/" + b + (slash2 == std::string::npos ? std::string() : n.substr(slash2));
      return inp_pathresolve(cand.c_str(), out);
    }
    env(va, &a);
    cand = a + n.substr(slash);
    return inp_pathresolve(cand.c_str(), out);
  }
  // Absolute names, and any name when no directory is known, are resolved as they stand.
  if (plat_is_absolute(name) || !dir || !*dir) return inp_pathresolve(name, out);
  // ~/ names are expanded by fe_expand_home. If the expansion fails, the name carries on as an
  // ordinary relative name.
  if (name[0] == '~' && name[1] == '/') {
    std::string exp;
    if (fe_expand_home(name, &exp)) return inp_pathresolve(exp.c_str(), out);
  }
  // A relative name is tried under the current directory first, which through inp_pathresolve also
  // covers sourcepath entries, and only then under DIR.
  std::string cand = "./";
  cand += name;
  if (inp_pathresolve(cand.c_str(), out)) return true;
  size_t dl = std::strlen(dir);
  cand = std::string(dir);
  // A separator is added only when DIR does not already end in '/' or '\'. DIR is non-empty here,
  // so dl - 1 is a valid index.
  if (dir[dl - 1] != '/' && dir[dl - 1] != '\\') cand += '/';
  cand += name;
  return inp_pathresolve(cand.c_str(), out);
}

// The resolved path is opened with MODE; the result is nullptr when the name is not resolved or
// fopen fails.
FILE* inp_open_resolved(const char* name, const char* mode) {
  std::string path;
  if (!inp_pathresolve(name, &path)) return nullptr;
  return std::fopen(path.c_str(), mode);
}
