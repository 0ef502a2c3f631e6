#pragma once
// The Verilog preprocessor: macro table, scanner and program. One run per process in the
// program; qpp_reset() clears every table so tests and the fuzz target can run many.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Deepest nesting of include files and of macro expansions; past either the run stops with
// an error instead of recursing without end (a file that includes itself, a macro that uses
// itself).
enum { QPP_MAX_INCLUDE_DEPTH = 200, QPP_MAX_EXPANSION_DEPTH = 1000 };

// A fatal error: the scanner throws it, qpp_main catches it and ends the run.
struct qpp_fatal {};

struct qpp_macro {
  std::string name;
  std::string value;   // formal arguments replaced by the byte 7 and their index
  bool keyword = false;
  bool builtin = false;
  int argc = 1;        // 1 + number of formal arguments; 0 for "D" lines
  std::vector<std::string> defaults;  // by argument index (index 0 unused)
  std::vector<bool> has_default;
  qpp_macro *left = nullptr, *right = nullptr, *parent = nullptr;
};

enum qpp_redef { QPP_REDEF_NONE, QPP_REDEF_CHG, QPP_REDEF_ALL };

// ---- macro table (qpp_macro.cpp) ----
void qpp_macro_reset();
qpp_macro* qpp_lookup(std::string_view name);
bool qpp_is_defined(std::string_view name);
// Defines (or replaces) a macro. WARN enables the redefinition warning.
void qpp_define(std::string_view name, std::string_view value, bool keyword, int argc,
                const std::vector<std::string>* defaults, const std::vector<bool>* has_default,
                bool warn);
void qpp_define_keyword(std::string_view name);
void qpp_undefine(std::string_view name);
void qpp_write_table(FILE* f);
void qpp_read_table(FILE* f);
extern qpp_redef qpp_redef_mode;

// ---- scanner (qpp_scan.cpp) ----
struct qpp_settings {
  bool line_markers = false;
  bool verbose = false;
  bool relative_include = false;
  std::vector<std::string> include_dirs;  // [0] = slot for the includer's directory, [1] = "."
  std::string xlat_cmd, xlat_work;
  std::vector<std::string> xlat_libdirs;
  std::vector<std::string> sources;
  std::string dep_name;
  FILE* dep = nullptr;
  char dep_mode = 'a';
};
extern qpp_settings qpp_set;
extern unsigned qpp_errors;

void qpp_scan_reset();
// Pushes the first source as an in-memory text (used by the fuzz target and tests).
void qpp_push_text(std::string_view name, std::string text);
// Opens the next queued source; false when the queue is empty or it cannot be opened.
bool qpp_open_next_source(bool first);
// Where the text goes: appended to OUT, which is flushed to SINK (when not null) as it grows.
void qpp_set_output(std::string& out, FILE* sink);
// Scans until every input has ended.
void qpp_scan();
// "%s:%u: " for the current file, on standard error.
void qpp_prefix();

// ---- program (qpp_main.cpp) ----
void qpp_reset();
int qpp_main(int argc, char** argv);
// Reads a defines file; false when it cannot be opened.
bool qpp_read_defines_file(const char* path);
