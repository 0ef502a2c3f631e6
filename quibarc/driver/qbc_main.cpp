// The driver's command line, base directories, temporary files and the configuration it
// writes for the preprocessor and the compiler proper.

#include "qbc.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform.h"

// Driver state shared with the other driver files: the three output files, their paths, the list
// of created files that qbc_exit deletes, and the source count that the "no source files" check
// reads.
qbc_state qbc;

namespace {

// Printed on standard error for -h, and after the "no source files" and depfile-open errors.
const char k_usage[] =
    "Usage: quibarc [-EiRSuvV] [-B[IMPVt] base] [-c cmdfile|-f cmdfile]\n"
    "                [-g1995|-g2001|-g2005|-g2005-sv|-g2009|-g2012|-g2017|-g2023] [-g<feature>]\n"
    "                [-D macro[=defn]] [-I includedir] [-L moduledir]\n"
    "                [-M [mode=]depfile] [-m module]\n"
    "                [-N file] [-o filename] [-p flag=value]\n"
    "                [-s topmodule] [-t target] [-T min|typ|max]\n"
    "                [-W class] [-y dir] [-Y suf] [-l file] source_file(s)\n\n"
    "See the man page for details.";

// Printed on standard error when generation() does not recognise a -g word; it lists generation
// names and feature words together.
const char k_generations[] =
    "    1995    -- IEEE1364-1995\n    2001    -- IEEE1364-2001\n    2005    -- IEEE1364-2005\n"
    "    2005-sv -- IEEE1800-2005\n    2009    -- IEEE1800-2009\n    2012    -- IEEE1800-2012\n"
    "    2017    -- IEEE1800-2017\n    2023    -- IEEE1800-2023\nOther generation flags:\n"
    "    assertions | supported-assertions | no-assertions\n    specify | no-specify\n"
    "    interconnect | no-interconnect\n    verilog-ams | no-verilog-ams\n"
    "    std-include | no-std-include\n    relative-include | no-relative-include\n"
    "    xtypes | no-xtypes\n    quibar-misc | no-quibar-misc\n"
    "    io-range-error | no-io-range-error\n    strict-ca-eval | no-strict-ca-eval\n"
    "    strict-expr-width | no-strict-expr-width\n    shared-loop-index | no-shared-loop-index\n"
    "    strict-declaration | no-strict-declaration\n"
    "    [no-]strict-[net-var|parameter]-declaration\n";

// Printed to standard output when -v or -V is given.
const char k_banner[] = "Quibar Verilog version 14.0 (devel) ()\n\n"
                        "This program is free software; it comes with no warranty of any kind.\n";

// The twelve feature words: their forms (the first form of each is the "on" form) and defaults.
struct feature {
  // Up to three spellings. Unused slots are null, and set_feature skips them.
  const char* forms[3];
  // Index into forms of the current spelling; 0 is the "on" form, and the selected spelling is
  // what write_config_head writes.
  int value;
};
// The order matters: the F_ constants index this array, and write_config_head writes the features
// in this order. For example, "specify" starts at 1, so feat(0) gives "no-specify" until -gspecify
// sets it to 0.
feature g_features[12] = {
    {{"specify", "no-specify"}, 1},
    {{"interconnect", "no-interconnect"}, 1},
    {{"assertions", "supported-assertions", "no-assertions"}, 0},
    {{"xtypes", "no-xtypes"}, 0},
    {{"io-range-error", "no-io-range-error"}, 0},
    {{"strict-ca-eval", "no-strict-ca-eval"}, 1},
    {{"strict-expr-width", "no-strict-expr-width"}, 1},
    {{"shared-loop-index", "no-shared-loop-index"}, 0},
    {{"verilog-ams", "no-verilog-ams"}, 1},
    {{"strict-net-var-declaration", "no-strict-net-var-declaration"}, 0},
    {{"strict-parameter-declaration", "no-strict-parameter-declaration"}, 0},
    {{"quibar-misc", "no-quibar-misc"}, 0},
};
// Indices into g_features for the entries the driver reads or sets directly. They must track the
// array's order, e.g. entry 8 is the verilog-ams pair.
enum { F_XTYPES = 3, F_AMS = 8, F_NETVAR = 9, F_PARAM = 10, F_MISC = 11 };

// Returns the selected spelling, e.g. value 2 of the assertions entry gives "no-assertions".
const char* feat(int i) { return g_features[i].forms[g_features[i].value]; }
// Checks every form of every feature, and a match stores that form's index, so
// "supported-assertions" sets 1. A false result lets generation() try the word's other meanings.
bool set_feature(const std::string& w) {
  for (feature& f : g_features)
    for (int k = 0; k < 3; ++k)
      if (f.forms[k] && w == f.forms[k]) { f.value = k; return true; }
  return false;
}

// One -W class: the letter it adds to g_warnings, whether -Wall includes it, and the word that
// removes the letter (null when none).
struct warn_class {
  const char* name;
  char letter;
  bool in_all;
  const char* remover;
};
// warning_class scans every entry without stopping, so one word can hit several entries. Here
// "no-macro-redefinition" is the remover of two entries and deletes both 'R' and 'r'.
const warn_class k_warnings[] = {
    {"anachronisms", 'n', true, "no-anachronisms"},
    {"declaration-after-use", 'u', true, "no-declaration-after-use"},
    {"implicit", 'i', true, "no-implicit"},
    {"implicit-dimensions", 'd', true, "no-implicit-dimensions"},
    {"macro-replacement", 'R', true, "no-macro-redefinition"},
    {"portbind", 'p', true, "no-portbind"},
    {"select-range", 's', true, "no-select-range"},
    {"timescale", 't', true, "no-timescale"},
    {"sensitivity-entire-array", 'a', true, "no-sensitivity-entire-array"},
    {"floating-nets", 'f', false, "no-floating-nets"},
    {"macro-redefinition", 'r', false, "no-macro-redefinition"},
    {"infloop", 'l', false, nullptr},
    {"sensitivity-entire-vector", 'v', false, "no-sensitivity-entire-vector"},
};

// The enabled warning letters, written out as the "warnings:" line. The run starts with
// anachronisms and declaration-after-use on.
std::string g_warnings = "nu";
// Appends only missing letters, so repeating a -W word leaves a single copy.
void warn_add(char c) { if (g_warnings.find(c) == std::string::npos) g_warnings += c; }
// Deletes the single copy if present; a missing letter is ignored.
void warn_del(char c) { size_t p = g_warnings.find(c); if (p != std::string::npos) g_warnings.erase(p, 1); }

// Option values collected during parsing. The empty directory fields are filled in only after
// parsing ends.
struct settings {
  // base starts as lib/qbl beside the driver's bin directory; the other directories come from -B
  // letters.
  std::string base, pp_dir, qbl_dir, mod_dir, vhdl_dir, target_dir;
  std::string target = "qvx", out = "a.out", generation = "2005";
  bool std_include = true, rel_include = false;
  std::string delay;
  std::string depfile;
  // 'a' (all) unless -M names include=, module= or prefix=.
  char depmode = 'a';
  std::string nfile;
  // no_pp is -u, where the compiler reads the source list itself; synth is -S, which picks the
  // "-s" target configuration and defines __QUIBAR_SYNTH__.
  bool verbose = false, version = false, preprocess_only = false, no_pp = false, synth = false, ignore_missing = false;
  // mod_dirs come from -L and are searched before env_mod_dirs, which come from
  // QUIBARC_VPI_MODULE_PATH.
  std::vector<std::string> cmdfiles, defparams, mod_dirs, env_mod_dirs;
} S;

// The driver's own directory, used as the default preprocessor directory.
std::string g_self_dir;

// Takes the directory from the first non-empty of TMP, TMPDIR and TEMP, otherwise from the
// platform default. On failure the run exits with status 1. On success the path joins qbc.created,
// so qbc_exit deletes it.
void make_temp(const char* prefix, FILE** fp, std::string* path) {
  std::string dir;
  for (const char* v : {"TMP", "TMPDIR", "TEMP"})
    if (std::optional<std::string> d = plat_getenv(v); d && !d->empty()) { dir = *d; break; }
  if (dir.empty()) dir = plat_temp_dir();
  *fp = plat_temp_file(dir.c_str(), prefix, "", path);
  if (!*fp) {
    std::fprintf(stderr, "%s: Error opening temporary file %s\n", qbc.prog.c_str(), (dir + "/" + prefix).c_str());
    std::fprintf(stderr, "%s: Please check TMP or TMPDIR.\n", qbc.prog.c_str());
    qbc_exit(1, false);
  }
  qbc.created.push_back(*path);
}

// Tests by opening the file for reading, so a file that exists but cannot be read counts as
// absent.
bool readable(const std::string& p) {
  FILE* f = std::fopen(p.c_str(), "r");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// A name with a slash is tried as given, then with .vpi and then .vpl. A bare name is tried with
// .vpi and .vpl in the -L directories, then the environment directories, then the module
// directory. The first hit is written as a module line; a miss is only reported.
void find_module(const std::string& name) {
  std::string found;
  if (name.find('/') != std::string::npos) {
    for (const char* suf : {"", ".vpi", ".vpl"})
      if (found.empty() && readable(name + suf)) found = name + suf;
  } else {
    std::vector<std::string> dirs = S.mod_dirs;
    dirs.insert(dirs.end(), S.env_mod_dirs.begin(), S.env_mod_dirs.end());
    // This runs during option parsing, before the defaults are filled in, so mod_dir is empty
    // unless an earlier -BM set it; base stands in.
    dirs.push_back(S.mod_dir.empty() ? S.base : S.mod_dir);
    for (const std::string& d : dirs)
      for (const char* suf : {".vpi", ".vpl"})
        if (found.empty() && readable(d + "/" + name + suf)) found = d + "/" + name + suf;
  }
  if (found.empty()) std::fprintf(stderr, "Unable to find VPI module '%s'\n", name.c_str());
  else std::fprintf(qbc.config, "module:%s\n", found.c_str());
}

// Only s is lowered, so suf must be lower case: "X.VPI" matches ".vpi". Names of four characters
// or fewer never match, so a bare ".vpi" goes to the source list.
bool ends_with_nocase(const std::string& s, const char* suf) {
  size_t n = std::strlen(suf);
  if (s.size() <= 4 || s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower((unsigned char)s[s.size() - n + i]) != suf[i]) return false;
  return true;
}

// Tries, in order: a generation name, the shorthands 1, 2 and 2x, a feature word, the combined
// strict-declaration words, and the include switches. Anything else prints k_generations and exits
// with 255. Later -g words override earlier ones.
void generation(const std::string& w) {
  static const char* const gens[] = {"1995", "2001", "2001-noconfig", "2005", "2005-sv", "2009", "2012", "2017", "2023"};
  for (const char* g : gens)
    if (w == g) { S.generation = w; return; }
  // "1" and "2" also turn xtypes and quibar-misc off, and "2x" means 2005 with both turned on.
  if (w == "1" || w == "2") {
    S.generation = w == "1" ? "1995" : "2001";
    set_feature("no-xtypes");
    set_feature("no-quibar-misc");
  } else if (w == "2x") {
    S.generation = "2005";
    set_feature("xtypes");
    set_feature("quibar-misc");
  } else if (set_feature(w)) {
  } else if (w == "strict-declaration" || w == "no-strict-declaration") {
    // Sets both strict entries together: a "no-" word selects index 1, their "no-" form, otherwise
    // 0.
    g_features[F_NETVAR].value = g_features[F_PARAM].value = w[0] == 'n' ? 1 : 0;
  } else if (w == "std-include" || w == "no-std-include") {
    S.std_include = w[0] != 'n';
  } else if (w == "relative-include" || w == "no-relative-include") {
    S.rel_include = w[0] != 'n';
  } else {
    std::fprintf(stderr, "Unknown/Unsupported Language generation %s\n\n", w.c_str());
    std::fputs("Supported generations are:\n", stderr);
    std::fputs(k_generations, stderr);
    qbc_exit(255);
  }
}

// "all" only adds the classes marked in_all and removes nothing. Any other word is compared with
// every name and remover, and an unknown word draws a warning instead of stopping the run.
void warning_class(const std::string& w) {
  if (w == "all") {
    for (const warn_class& c : k_warnings)
      if (c.in_all) warn_add(c.letter);
    return;
  }
  bool known = false;
  for (const warn_class& c : k_warnings) {
    if (w == c.name) { warn_add(c.letter); known = true; }
    if (c.remover && w == c.remover) { warn_del(c.letter); known = true; }
  }
  if (!known) std::fprintf(stderr, "Ignoring unknown warning class %s\n", w.c_str());
}

// Without "=", the whole value is the file in mode all. With "=", the split is at the first one,
// e.g. "module=a=b" gives mode 'm' and file "a=b". The prefix keeps its "=" so it compares
// directly with the table. An unknown prefix exits with 255.
void dependency_option(const std::string& v) {
  size_t eq = v.find('=');
  if (eq == std::string::npos) { S.depmode = 'a'; S.depfile = v; return; }
  std::string mode = v.substr(0, eq + 1);
  const struct { const char* w; char c; } modes[] = {{"all=", 'a'}, {"include=", 'i'}, {"module=", 'm'}, {"prefix=", 'p'}};
  for (const auto& m : modes)
    if (mode == m.w) { S.depmode = m.c; S.depfile = v.substr(eq + 1); return; }
  std::fprintf(stderr, "Unknown dependency file mode '%.*s'\n\n", (int)eq, v.c_str());
  std::fputs("Supported modes are:\n    all\n    include\n    module\n    prefix\n", stderr);
  qbc_exit(255);
}

// r wins over R when both are set. The empty result makes pp_argv add nothing, while the qblpp
// line still gets an empty slot.
const char* redef_flag() {
  if (g_warnings.find('r') != std::string::npos) return "-Wredef-all";
  if (g_warnings.find('R') != std::string::npos) return "-Wredef-chg";
  return "";
}

// Exact match of S.generation against each listed name, used to choose VPI modules.
bool gen_in(std::initializer_list<const char*> l) {
  for (const char* g : l)
    if (S.generation == g) return true;
  return false;
}

// Writes the configuration lines that depend on the parsed options; M is the module directory.
// Lines that options wrote during parsing already precede these.
void write_config_head(const std::string& M) {
  FILE* c = qbc.config;
  std::fprintf(c, "basedir:%s\n", S.base.c_str());
  for (const char* m : {"system", "vhdl_sys", "vhdl_textio"}) std::fprintf(c, "module:%s/%s.vpi\n", M.c_str(), m);
  // A value of 0 selects the "on" form, so these flags mean verilog-ams and quibar-misc are
  // enabled.
  bool ams = g_features[F_AMS].value == 0, misc = g_features[F_MISC].value == 0;
  // 2005-sv is not in this list, so for it, as for 1995 and 2001, v2005_math loads only when ams
  // or misc is on.
  if (gen_in({"2005", "2009", "2012", "2017", "2023"}) || misc || ams) {
    std::fprintf(c, "module:%s/v2005_math.vpi\n", M.c_str());
    if (ams || misc) std::fprintf(c, "module:%s/va_math.vpi\n", M.c_str());
  }
  if (gen_in({"2005-sv", "2009", "2012", "2017", "2023"})) std::fprintf(c, "module:%s/v2009.vpi\n", M.c_str());
  if (!S.delay.empty()) std::fprintf(c, "-T:%s\n", S.delay.c_str());
  std::fprintf(c, "generation:%s\n", S.generation.c_str());
  // Every feature gets a line after the generation line, in array order.
  for (int i = 0; i < 12; ++i) std::fprintf(c, "generation:%s\n", feat(i));
  std::fprintf(c, "warnings:%s\n", g_warnings.c_str());
  std::fprintf(c, "ignore_missing_modules:%s\n", S.ignore_missing ? "true" : "false");
  std::fprintf(c, "out:%s\n", S.out.c_str());
  if (!S.depfile.empty()) std::fprintf(c, "depfile:%s\ndepmode:%c\n", S.depfile.c_str(), S.depmode);
}

// The preprocessor's argument list.
std::vector<std::string> pp_argv(bool preprocess_only) {
  std::vector<std::string> a = {S.pp_dir + "/qblpp"};
  if (S.verbose) a.push_back("-v");
  // Only the compile pipeline passes -L; the -E run leaves it out.
  if (!preprocess_only) a.push_back("-L");
  if (*redef_flag()) a.push_back(redef_flag());
  a.insert(a.end(), {"-F", qbc.defines_path, "-f", qbc.srclist_path, "-p", qbc.precomp_path});
  return a;
}

// Joins the words with single spaces and no quoting, for messages only.
std::string joined(const std::vector<std::string>& a) {
  std::string s;
  for (const std::string& x : a) s += (s.empty() ? "" : " ") + x;
  return s;
}

}  // namespace

// Closes whichever output files are still open, then deletes every recorded file. When keep_named
// and keep_config are both set, the QUIBARC_ICONFIG file is kept; calls passing false delete it
// too.
void qbc_exit(int status, bool keep_named) {
  for (FILE** f : {&qbc.srclist, &qbc.defines, &qbc.config})
    if (*f) { std::fclose(*f); *f = nullptr; }
  for (const std::string& p : qbc.created) {
    if (keep_named && qbc.keep_config && p == qbc.config_path) continue;
    std::remove(p.c_str());
  }
  qbc.created.clear();
  std::fflush(nullptr);
  std::exit(status);
}

// Sorts a name by suffix: .sft becomes a sys_func line and .vpi a module line. Anything else goes
// to the source list and raises the source count. Library (-l) names also get a library_file line.
void qbc_source_argument(const std::string& name, bool library) {
  if (ends_with_nocase(name, ".sft")) {
    std::fputs("SFT files are deprecated. Please pass the VPI module instead.\n", stderr);
    std::fprintf(qbc.config, "sys_func:%s\n", name.c_str());
  } else if (ends_with_nocase(name, ".vpi")) {
    std::fprintf(qbc.config, "module:%s\n", name.c_str());
  } else {
    std::fprintf(qbc.srclist, "%s\n", name.c_str());
    ++qbc.sources;
    if (library) std::fprintf(qbc.config, "library_file:%s\n", name.c_str());
  }
}

// Finds the base directory and creates the temporary files, then parses options, writes the
// configuration and runs the children. Returns only when its own path is unknown; every other path
// ends in qbc_exit.
int qbc_main(int argc, char** argv) {
  // Base directory: the programs live in bin/, their helpers and modules in lib/qbl beside it.
  std::string self = plat_self_exe_path();
  // No temporary files exist yet, so a plain return leaves nothing behind.
  if (self.empty()) {
    std::fputs("Cannot locate QBL modules : command path exceeds size of string buffer.\n", stderr);
    return 1;
  }
  g_self_dir = plat_dirname(self);
  // E.g. a driver at /opt/q/bin/quibarc gives a self directory of /opt/q/bin and a base of
  // /opt/q/lib/qbl.
  S.base = plat_dirname(g_self_dir) + "/lib/qbl";
  if (std::optional<std::string> mp = plat_getenv("QUIBARC_VPI_MODULE_PATH")) {
    size_t p = 0;
    // Splits on ';' and skips empty pieces. "a;;b;" gives a, then b; p reaches 6, past size 5, and
    // the loop ends. The <= test still takes a last piece with no ';' after it.
    while (p <= mp->size()) {
      size_t e = mp->find(';', p);
      if (e == std::string::npos) e = mp->size();
      if (e > p) S.env_mod_dirs.push_back(mp->substr(p, e - p));
      p = e + 1;
    }
  }
  // Created before parsing because -D, -I, -d, -p and other options write straight into these
  // files as they are read.
  make_temp("qbrcg", &qbc.srclist, &qbc.srclist_path);
  make_temp("qbrcg2", &qbc.defines, &qbc.defines_path);
  // QUIBARC_ICONFIG gives a fixed configuration path. The path is still recorded, and keep_config
  // lets qbc_exit keep it when keep_named is passed.
  if (std::optional<std::string> ic = plat_getenv("QUIBARC_ICONFIG")) {
    qbc.config_path = *ic;
    std::fprintf(stderr, "%s: QUIBARC_ICONFIG=%s\n", qbc.prog.c_str(), ic->c_str());
    qbc.config = std::fopen(ic->c_str(), "w");
    if (!qbc.config) {
      std::fprintf(stderr, "%s: Error opening temporary file %s\n", qbc.prog.c_str(), ic->c_str());
      std::fprintf(stderr, "%s: Please check TMP or TMPDIR.\n", qbc.prog.c_str());
      qbc_exit(1, false);
    }
    qbc.keep_config = true;
    qbc.created.push_back(qbc.config_path);
  } else {
    make_temp("qbrch", &qbc.config, &qbc.config_path);
  }
  FILE* pre = nullptr;
  // Only the path is needed here; the file is closed at once, and its path reaches qblpp with -p
  // or -P.
  make_temp("qbrci", &pre, &qbc.precomp_path);
  std::fclose(pre);
  // Written before any -D, so __QUIBAR__ is always the first define.
  std::fputs("D:__QUIBAR__=1\n", qbc.defines);

  // Options, with the other words moved behind them.
  const char* with_value = "BcDdfgIlLMmNoPpsTtWyY";
  // Flags can be grouped, as in -vE. A value letter ends the group, so -vIfoo sets verbose and
  // adds include directory foo.
  const char* flags = "EhiRSuvV";
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // Words without a leading dash, and a lone "-", are kept as sources; after "--" every word is
    // a source.
    if (a[0] != '-' || a[1] == 0) { words.push_back(a); continue; }
    if (std::strcmp(a, "--") == 0) { for (++i; i < argc; ++i) words.push_back(argv[i]); break; }
    for (const char* p = a + 1; *p; ++p) {
      char o = *p;
      if (std::strchr(with_value, o)) {
        std::string v;
        if (p[1]) v = p + 1;
        else if (i + 1 < argc) v = argv[++i];
        else {
          std::fprintf(stderr, "%s: option requires an argument -- '%c'\n", qbc.prog.c_str(), o);
          qbc_exit(1, false);
        }
        // Each value is handled in command-line order. Lines for -d, -p, -s, -y, -Y, -m and -l
        // therefore come before write_config_head's basedir line.
        switch (o) {
          case 'B':
            // "-BPdir" sets the preprocessor directory to "dir". A value whose first letter is not
            // one of these replaces the whole base, e.g. "-B/opt/x".
            switch (v[0]) {
              case 'P': S.pp_dir = v.substr(1); break;
              case 'I': S.qbl_dir = v.substr(1); break;
              case 'M': S.mod_dir = v.substr(1); break;
              case 'V': S.vhdl_dir = v.substr(1); break;
              case 't': S.target_dir = v.substr(1); break;
              default: S.base = v;
            }
            break;
          case 'c': case 'f': S.cmdfiles.push_back(v); break;
          case 'D': std::fprintf(qbc.defines, "D:%s\n", v.c_str()); break;
          case 'd': std::fprintf(qbc.config, "debug:%s\n", v.c_str()); break;
          case 'g': generation(v); break;
          case 'I': std::fprintf(qbc.defines, "I:%s\n", v.c_str()); break;
          case 'L': S.mod_dirs.push_back(v); break;
          case 'l': qbc_source_argument(v, true); break;
          case 'M': dependency_option(v); break;
          case 'm': find_module(v); break;
          case 'N': S.nfile = v; break;
          case 'o': S.out = v; break;
          case 'P': S.defparams.push_back(v); break;
          case 'p': std::fprintf(qbc.config, "flag:%s\n", v.c_str()); break;
          case 's': std::fprintf(qbc.config, "root:%s\n", v.c_str()); break;
          case 'T':
            // Only min, typ and max are accepted; anything else exits with 1.
            if (v != "min" && v != "typ" && v != "max") {
              std::fprintf(stderr, "%s: invalid -T%s argument\n", qbc.prog.c_str(), v.c_str());
              qbc_exit(1);
            }
            S.delay = v;
            break;
          case 't': S.target = v; break;
          case 'W': warning_class(v); break;
          case 'y': std::fprintf(qbc.config, "-y:%s\n", v.c_str()); break;
          case 'Y': std::fprintf(qbc.config, "-Y:%s\n", v.c_str()); break;
        }
        // The value used up the rest of this word or the next argument, so this word's scan stops.
        break;
      }
      if (!std::strchr(flags, o)) {
        std::fprintf(stderr, "%s: invalid option -- '%c'\n", qbc.prog.c_str(), o);
        qbc_exit(1, false);
      }
      switch (o) {
        case 'E': S.preprocess_only = true; break;
        // -h and -R end the run at once, so later letters and words are never read.
        case 'h': std::fprintf(stderr, "%s\n", k_usage); qbc_exit(1);
        case 'i': S.ignore_missing = true; break;
        case 'R': std::printf("includedir: %s\n", ""); qbc_exit(0);
        case 'S': S.synth = true; break;
        case 'u': S.no_pp = true; break;
        case 'v': S.verbose = true; break;
        case 'V': S.version = true; break;
      }
    }
  }
  // Checked after all options, so the last -g word for verilog-ams decides; it is off by default.
  if (g_features[F_AMS].value == 0) std::fputs("D:__VAMS_ENABLE__=1\n", qbc.defines);
  if (S.synth) std::fputs("D:__QUIBAR_SYNTH__=1\n", qbc.defines);
  // The preprocessor is installed beside the driver; the other helpers under the base.
  if (S.pp_dir.empty()) S.pp_dir = g_self_dir;
  for (std::string* d : {&S.qbl_dir, &S.mod_dir, &S.vhdl_dir, &S.target_dir})
    if (d->empty()) *d = S.base;
  if (S.verbose || S.version) std::fputs(k_banner, stdout);
  // E.g. target qvx with -S gives <target_dir>/qvx-s.conf, passed to qbl as the second -C.
  std::string target_conf = S.target_dir + "/" + S.target + (S.synth ? "-s" : "") + ".conf";
  write_config_head(S.mod_dir);
  // Command files are read in -c/-f order. An unreadable file or a parse failure exits with 1.
  for (const std::string& cf : S.cmdfiles) {
    FILE* f = std::fopen(cf.c_str(), "r");
    if (!f) {
      std::fprintf(stderr, "%s: cannot open command file %s for reading.\n", qbc.prog.c_str(), cf.c_str());
      qbc_exit(1);
    }
    bool ok = qbc_read_command_file(f, cf);
    std::fclose(f);
    if (!ok) {
      std::fprintf(stderr, "%s: parsing failed in base command file %s.\n", qbc.prog.c_str(), cf.c_str());
      qbc_exit(1);
    }
  }
  // The preprocessor gets the dependency request as, e.g., "Mi:deps".
  if (!S.depfile.empty()) std::fprintf(qbc.defines, "M%c:%s\n", S.depmode, S.depfile.c_str());
  std::fprintf(qbc.defines, "qbxlat:%s/qbxlat\n", S.vhdl_dir.c_str());
  // Without a work library set, qbl_vhdl_work is used.
  std::fprintf(qbc.defines, "qbxlat-work:%s\n", qbc.vhdl_work.empty() ? "qbl_vhdl_work" : qbc.vhdl_work.c_str());
  for (const std::string& d : qbc.vhdl_libdirs) std::fprintf(qbc.defines, "qbxlat-libdir:%s\n", d.c_str());
  for (const std::string& d : S.defparams) std::fprintf(qbc.config, "defparam:%s\n", d.c_str());
  // Positional sources are added only now, after every option and command file.
  for (const std::string& w : words) qbc_source_argument(w, false);
  // The standard include directory comes after every -I, so it is searched last if directories are
  // searched in file order.
  if (S.std_include) std::fprintf(qbc.defines, "I:%s/include\n", S.base.c_str());
  std::fprintf(qbc.defines, "relative include:%s\n", S.rel_include ? "true" : "false");
  // fclose runs before && reads write_ok, so both files close even if the first failed; one
  // message then covers any failure.
  bool write_ok = std::fclose(qbc.srclist) == 0;
  write_ok = std::fclose(qbc.defines) == 0 && write_ok;
  // Nulled so qbc_exit does not close them a second time.
  qbc.srclist = qbc.defines = nullptr;
  // Creates or empties the dependency file before any child runs, so a bad path stops the run
  // early.
  if (!S.depfile.empty() && !plat_write_file(S.depfile.c_str(), "")) {
    std::fprintf(stderr, "%s: can't open %s file.\n\n%s\n", qbc.prog.c_str(), S.depfile.c_str(), k_usage);
    qbc_exit(1);
  }
  // -V needs no sources; otherwise a zero count from qbc_source_argument ends the run.
  if (qbc.sources == 0 && !S.version) {
    std::fprintf(stderr, "%s: no source files.\n\n%s\n", qbc.prog.c_str(), k_usage);
    qbc_exit(1);
  }
  std::fprintf(qbc.config, "iwidth:%u\nwidthcap:%u\n", qbc.iwidth, qbc.widthcap);
  // Records the preprocessor command line in the configuration, with the defines and
  // precompiled-macro paths in quotes.
  std::fprintf(qbc.config, "qblpp:%s/qblpp %s -L -F\"%s\" -P\"%s\"\n", S.pp_dir.c_str(), redef_flag(),
               qbc.defines_path.c_str(), qbc.precomp_path.c_str());
  write_ok = std::fclose(qbc.config) == 0 && write_ok;
  qbc.config = nullptr;
  if (!write_ok) {
    std::fprintf(stderr, "%s: cannot write the temporary files.\n", qbc.prog.c_str());
    qbc_exit(1);
  }

  std::vector<std::string> qbl = {S.qbl_dir + "/qbl"};
  // -V asks both programs for their versions. Failures are only reported, and the run exits 0.
  if (S.version) {
    std::vector<std::string> v1 = {S.pp_dir + "/qblpp", "-V"};
    std::vector<std::string> v2 = {qbl[0], "-V", "-C", qbc.config_path, "-C", target_conf};
    for (const auto* cmd : {&v1, &v2})
      if (qbc_run_to_file(*cmd, "", nullptr) != 0)
        std::fprintf(stderr, "Unable to get version from \"%s\"\n", joined(*cmd).c_str());
    qbc_exit(0);
  }
  // -E writes to the -o file, a.out by default, or to standard output for "-". A signal gives 255,
  // and a failure gives the child's status.
  if (S.preprocess_only) {
    std::vector<std::string> cmd = pp_argv(true);
    if (S.verbose) std::printf("preprocess: %s\n", joined(cmd).c_str());
    bool signaled = false;
    int st = qbc_run_to_file(cmd, S.out == "-" ? "" : S.out, &signaled);
    if (signaled) qbc_exit(255);
    if (st != 0) {
      std::fputs("errors preprocessing Verilog program.\n", stderr);
      qbc_exit(st);
    }
    qbc_exit(0);
  }
  if (S.verbose) qbl.push_back("-v");
  if (!S.nfile.empty()) qbl.insert(qbl.end(), {"-N", S.nfile});
  qbl.insert(qbl.end(), {"-C", qbc.config_path, "-C", target_conf});
  int st;
  // -u runs qbl alone on the source list. Otherwise qblpp writes into a pipe that qbl reads as "-"
  // after "--".
  if (S.no_pp) {
    qbl.insert(qbl.end(), {"-F", qbc.srclist_path});
    if (S.verbose) std::printf("translate: %s\n", joined(qbl).c_str());
    st = qbc_run_to_file(qbl, "", nullptr);
  } else {
    qbl.insert(qbl.end(), {"--", "-"});
    std::vector<std::string> pp = pp_argv(false);
    if (S.verbose) std::printf("translate: %s | %s\n", joined(pp).c_str(), joined(qbl).c_str());
    st = qbc_run_pipeline(pp, qbl);
  }
  // Statuses above 255 are capped at 255.
  qbc_exit(st > 255 ? 255 : st);
}
