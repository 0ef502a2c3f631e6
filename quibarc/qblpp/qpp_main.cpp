// The qblpp program: options, the defines file, the source list, the output, the dependency
// and precompiled files, and the exit status.

#include "qpp.h"

#include <cerrno>
#include <cstring>

namespace {

// Each name is predefined as a keyword macro, so a use such as `timescale is copied to the output
// unchanged.
const char* const k_builtin_keywords[] = {
    "begin_keywords", "celldefine", "default_nettype", "end_keywords", "endcelldefine", "line",
    "nounconnected_drive", "pragma", "resetall", "timescale", "unconnected_drive",
    "default_decay_time", "default_trireg_strength", "delay_mode_distributed", "delay_mode_path",
    "delay_mode_unit", "delay_mode_zero", "disable_portfaults", "enable_portfaults", "endprotect",
    "nosuppress_faults", "protect", "suppress_faults", "uselib"};

// The single %s is filled with the program name.
const char k_usage[] =
    "\nUsage: %s [-v][-L][-F<fil>][-f<fil>] <file>...\n"
    "    -F<fil> - Get defines and includes from file\n"
    "    -f<fil> - Read the sources listed in the file\n"
    "    -K<def> - Define a keyword macro that I just pass\n"
    "    -L      - Emit line number directives\n"
    "    -o<fil> - Send the output to <fil>\n"
    "    -p<fil> - Write precompiled defines to <fil>\n"
    "    -P<fil> - Read precompiled defines from <fil>\n"
    "    -v      - Verbose\n"
    "    -V      - Print version information and quit\n"
    "    -W<cat> - Enable extra qblpp warning category:\n"
    "               o redef-all - all macro redefinitions\n"
    "               o redef-chg - macro definition changes\n";

const char k_banner[] =
    "Quibar Verilog Preprocessor version 14.0 (devel) ()\n\n"
    "This program is free software; it comes with no warranty of any kind.\n";

// These keep the -M*, qbxlat and qbxlat-work entries to one per run, even across several -F files;
// qpp_reset clears them.
bool g_dep_seen = false, g_xlat_seen = false, g_work_seen = false;

// Reads one line of at most 2047 characters (longer lines come back in pieces), with leading
// white space skipped and trailing white space removed. False at the end of the file.
bool read_trimmed_line(FILE* f, std::string* line) {
  char buf[2048];
  if (!std::fgets(buf, sizeof buf, f)) return false;
  const char* p = buf;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\b' || *p == '\f') ++p;
  *line = p;
  while (!line->empty() && std::strchr(" \t\r\n\b\f\v", line->back())) line->pop_back();
  return true;
}

}  // namespace

// Macro state is reset first; the scanner reset also clears the settings and the error count.
void qpp_reset() {
  qpp_macro_reset();
  qpp_scan_reset();
  g_dep_seen = g_xlat_seen = g_work_seen = false;
}

// Reads "key:value" lines, skipping blank lines and '#' lines, and applies each at once. Unknown
// keys are reported but reading goes on. Returns false only when the file cannot be opened.
bool qpp_read_defines_file(const char* path) {
  FILE* f = std::fopen(path, "r");
  if (!f) {
    std::fprintf(stderr, "%s: unable to open for reading.\n", path);
    return false;
  }
  std::string line;
  while (read_trimmed_line(f, &line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t colon = line.find(':');
    std::string key = line.substr(0, colon);
    std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
    // key is not empty here because empty lines were skipped above.
    if (colon == std::string::npos && (key[0] == 'D' || key[0] == 'I')) {
      // A line without a colon names nothing to define or search.
      std::fprintf(stderr, "%s: Invalid keyword %s\n", path, key.c_str());
      continue;
    }
    if (key == "D") {
      size_t eq = value.find('=');
      // "D:WIDTH=8" defines WIDTH as "8"; "D:FAST" defines FAST as "1".
      if (eq == std::string::npos) qpp_define(value, "1", false, 0, nullptr, nullptr, false);
      else qpp_define(value.substr(0, eq), value.substr(eq + 1), false, 0, nullptr, nullptr, false);
    } else if (key == "I") {
      // Search directories follow the two slots set by qpp_scan_reset, so they are tried after the
      // current-file slot and ".".
      qpp_set.include_dirs.push_back(value);
    } else if (key == "keyword") {
      qpp_define_keyword(value);
    } else if (key.size() == 2 && key[0] == 'M' && std::strchr("aimp", key[1])) {
      if (g_dep_seen) {
        std::fputs("duplicate -M flag.\n", stderr);
      } else {
        g_dep_seen = true;
        qpp_set.dep_name = value;
        qpp_set.dep_mode = key[1];
      }
    } else if (key == "relative include") {
      qpp_set.relative_include = value == "true";
    } else if (key == "qbxlat") {
      if (g_xlat_seen) std::fputs("Ignore multiple qbxlat flags\n", stderr);
      else { g_xlat_seen = true; qpp_set.xlat_cmd = value; }
    } else if (key == "qbxlat-work") {
      if (g_work_seen) std::fputs("Ignore duplicate qbxlat-work flags\n", stderr);
      else { g_work_seen = true; qpp_set.xlat_work = value; }
    } else if (key == "qbxlat-libdir") {
      qpp_set.xlat_libdirs.push_back(value);
    } else {
      std::fprintf(stderr, "%s: Invalid keyword %s\n", path, key.c_str());
    }
  }
  std::fclose(f);
  return true;
}

// Resets all state, predefines the keywords and handles the options in order. It then collects the
// sources, opens the output, precompiled and dependency files, and scans. The exit status is the
// error count, capped at 255.
int qpp_main(int argc, char** argv) {
  const char* prog = argv[0];
  qpp_reset();
  for (const char* k : k_builtin_keywords) qpp_define_keyword(k);
  std::string out_name, pre_name, list_name;
  bool have_out = false, have_pre = false, have_list = false;
  int opt_errors = 0;
  int i = 1;
  for (; i < argc; ++i) {
    const char* a = argv[i];
    // The first argument that is not an option, or a lone "-", ends option processing.
    if (a[0] != '-' || a[1] == 0) break;
    if (std::strcmp(a, "--") == 0) { ++i; break; }
    // Flags can be grouped, as in "-Lv"; an option that takes a value ends the group.
    for (const char* p = a + 1; *p; ++p) {
      char o = *p;
      if (std::strchr("FfKopPW", o)) {
        // The value is the rest of the argument ("-oout.v") or the next argument ("-o out.v").
        const char* v = p[1] ? p + 1 : (i + 1 < argc ? argv[++i] : nullptr);
        if (!v) { std::fprintf(stderr, "%s: option requires an argument -- '%c'\n", prog, o); ++opt_errors; break; }
        switch (o) {
          // Defines files take effect at once, so their order against -K and -P matters. An
          // unreadable file is reported but not counted as an option error.
          case 'F': qpp_read_defines_file(v); break;
          case 'f':
            // A second -f counts as an error, but its name still replaces the first.
            if (have_list) { std::fprintf(stderr, "%s: duplicate -f flag\n", prog); ++opt_errors; }
            have_list = true;
            list_name = v;
            break;
          case 'K': qpp_define_keyword(v); break;
          case 'o':
            if (have_out) std::fputs("duplicate -o flag.\n", stderr);
            else { have_out = true; out_name = v; }
            break;
          case 'p':
            if (have_pre) std::fputs("duplicate -p flag.\n", stderr);
            else { have_pre = true; pre_name = v; }
            break;
          case 'P': {
            FILE* f = std::fopen(v, "rb");
            // An unreadable precompiled file stops the run with status 1.
            if (!f) { std::fprintf(stderr, "%s: %s\n", v, std::strerror(errno)); return 1; }
            qpp_read_table(f);
            std::fclose(f);
            break;
          }
          case 'W':
            // Unknown warning categories are ignored.
            if (std::strcmp(v, "redef-all") == 0) qpp_redef_mode = QPP_REDEF_ALL;
            else if (std::strcmp(v, "redef-chg") == 0) qpp_redef_mode = QPP_REDEF_CHG;
            break;
        }
        break;
      } else if (o == 'L') {
        qpp_set.line_markers = true;
      } else if (o == 'v') {
        std::fputs(k_banner, stderr);
        qpp_set.verbose = true;
      } else if (o == 'V') {
        std::fputs(k_banner, stdout);
        return 0;
      } else {
        std::fprintf(stderr, "%s: invalid option -- '%c'\n", prog, o);
        ++opt_errors;
      }
    }
  }
  if (opt_errors) {
    std::fprintf(stderr, k_usage, prog);
    // The exit status is the number of option errors.
    return opt_errors;
  }
  // Command-line sources come before those read from the list file.
  for (; i < argc; ++i) qpp_set.sources.push_back(argv[i]);
  if (have_list) {
    FILE* f = std::fopen(list_name.c_str(), "r");
    if (!f) { std::fprintf(stderr, "%s: unable to open for reading.\n", list_name.c_str()); return 1; }
    std::string line;
    while (read_trimmed_line(f, &line))
      if (!line.empty()) qpp_set.sources.push_back(line);
    std::fclose(f);
  }
  FILE* out = stdout;
  FILE* pre = nullptr;
  if (have_out && !(out = std::fopen(out_name.c_str(), "w"))) {
    std::fprintf(stderr, "%s: %s\n", out_name.c_str(), std::strerror(errno));
    return 1;
  }
  // Handles are set to null after closing, so close_all can run more than once.
  auto close_all = [&]() {
    if (out && out != stdout) std::fclose(out);
    if (pre) std::fclose(pre);
    if (qpp_set.dep) std::fclose(qpp_set.dep);
    out = nullptr;
    pre = qpp_set.dep = nullptr;
  };
  if (have_pre && !(pre = std::fopen(pre_name.c_str(), "wb"))) {
    std::fprintf(stderr, "%s: %s\n", pre_name.c_str(), std::strerror(errno));
    close_all();
    return 1;
  }
  // The dependency file is appended to, not replaced.
  if (!qpp_set.dep_name.empty() && !(qpp_set.dep = std::fopen(qpp_set.dep_name.c_str(), "a"))) {
    std::fprintf(stderr, "%s: %s\n", qpp_set.dep_name.c_str(), std::strerror(errno));
    close_all();
    return 1;
  }
  if (qpp_set.sources.empty()) {
    std::fprintf(stderr, "%s: No input files given.\n", prog);
    close_all();
    return 1;
  }
  if (qpp_set.xlat_work.empty()) qpp_set.xlat_work = "qbl_vhdl_work";
  std::string text;
  int status;
  bool fatal = false;
  // The scanner appends to text and writes it to out whenever it grows past 64 KiB.
  qpp_set_output(text, out);
  try {
    // If the first source cannot be read, the error line goes to the output and the run ends with
    // status 1.
    if (!qpp_open_next_source(true)) {
      std::fprintf(out, "// Quibar preprocessor had (%u) errors.\n", qpp_errors);
      close_all();
      return 1;
    }
    qpp_scan();
  } catch (const qpp_fatal&) {
    fatal = true;
  }
  std::fwrite(text.data(), 1, text.size(), out);
  if (qpp_set.dep) { std::fclose(qpp_set.dep); qpp_set.dep = nullptr; }
  // The precompiled table holds every macro left defined after all sources, and is written only
  // when no fatal error occurred.
  if (pre && !fatal) qpp_write_table(pre);
  if (qpp_errors || fatal) {
    std::fprintf(out, "// Quibar preprocessor had (%u) errors.\n", qpp_errors);
    if (out != stdout && !fatal) std::fprintf(stderr, "%s: had (%u) errors.\n", prog, qpp_errors);
  }
  // Flush and close failures both count, so a full disk still gives a nonzero status.
  bool write_failed = std::fflush(out) != 0 || std::ferror(out);
  if (out != stdout && std::fclose(out) != 0) write_failed = true;
  out = nullptr;
  close_all();
  status = fatal ? 1 : (int)qpp_errors;
  if (write_failed) {
    std::fprintf(stderr, "%s: error writing the output.\n", prog);
    if (status == 0) status = 1;
  }
  qpp_reset();
  // Process exit status holds only 8 bits, so large error counts are capped at 255 instead of
  // wrapping to a small or zero value.
  return status > 255 ? 255 : status;
}
