/*
 * Sets process-wide path and option strings from environment variables, falling back to
 * directories relative to the executable or the build-time defaults. It also provides helpers for
 * temporary files, home and tilde expansion, path splitting, joining and normalising, a date text
 * and elapsed-time stamps. init_environment_paths must set lib_dir before the strings derived from
 * it, and free_environment_paths releases what it allocated. Strings taken from the environment
 * without copying point into the environment itself and are never freed.
 */
#include "envpaths.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "alloc.h"
#include "platform.h"

#ifndef CORVANE_SHARE_DIR
#define CORVANE_SHARE_DIR "/usr/local/share/corvane"
#endif
#ifndef CORVANE_PROGRAM_DIR
#define CORVANE_PROGRAM_DIR "/usr/local/bin"
#endif

// The build-time shared-data directory until init_environment_paths looks at the environment.
char* lib_dir = copy_string(CORVANE_SHARE_DIR);
// Null until init_environment_paths allocates them with tprintf or copy_string.
char* news_file = nullptr;
char* help_dir = nullptr;
char* scripts_dir = nullptr;
char* spice_path = nullptr;
char* input_dir = nullptr;
const char* spice_host = "";
const char* bug_address = "https://korvex.dev/bugs";
const char* editor_command = "vi";
int ascii_rawfile = 0;
char* program_dir_prefix = nullptr;
// Its seconds field is the reference that seconds_elapsed subtracts; while it stays 0 the elapsed
// time is the raw monotonic clock.
TimerStamp timer_startup = {0.0, 0, 0};

namespace {

// The environment's own text of NAME (not copied), or null.
const char* env_text(const char* name) { return std::getenv(name); }

// Returns a copy of VAR's value when it is set, else BASE/NAME; either way the result is a new
// string for the caller to free.
char* setting(const char* var, const char* base, const char* name) {
  if (const char* v = env_text(var)) return copy_string(v);
  return tprintf("%s%s%s", base, "/", name);
}

// HOME, else USERPROFILE, else the current directory (empty).
std::string temp_dir_of_user() {
  if (const char* h = env_text("HOME")) return h;
  if (const char* u = env_text("USERPROFILE")) return u;
  return ".";
}

}  // namespace

void init_environment_paths(const char* program_path) {
  char* exe_dir = path_dirname(program_path);
  // The old lib_dir is kept until its replacement exists, then freed. lib_dir is set first because
  // the next three settings are built on it.
  char* old_lib = lib_dir;
  lib_dir = setting("SPICE_LIB_DIR", exe_dir, "../share/corvane");
  tfree(old_lib);
  tfree(news_file);
  tfree(help_dir);
  tfree(scripts_dir);
  tfree(spice_path);
  tfree(input_dir);
  news_file = setting("SPICE_NEWS", lib_dir, "news");
  help_dir = setting("SPICE_HELP_DIR", lib_dir, "helpdir");
  scripts_dir = setting("SPICE_SCRIPTS", lib_dir, "scripts");
  spice_path = setting("SPICE_PATH", CORVANE_PROGRAM_DIR, "corvane");
  input_dir = setting("CORVANE_INPUT_DIR", exe_dir, "input");
  // These keep the environment's own text, not a copy, which is why free_environment_paths does
  // not release them.
  if (const char* v = env_text("SPICE_HOST")) spice_host = v;
  if (const char* v = env_text("SPICE_BUGADDR")) bug_address = v;
  if (const char* v = env_text("SPICE_EDITOR")) editor_command = v;
  if (const char* v = env_text("SPICE_ASCIIRAWFILE")) ascii_rawfile = std::atoi(v);
  tfree(program_dir_prefix);
  program_dir_prefix = nullptr;
  if (program_path) {
    program_dir_prefix = copy_string(program_path);
    char* last = nullptr;
    // Cuts at the last occurrence of the program name, keeping the directory with its trailing
    // slash; a path without the name is kept whole.
    for (char* p = std::strstr(program_dir_prefix, "corvane"); p; p = std::strstr(p + 1, "corvane")) last = p;
    if (last) *last = '\0';
  }
  tfree(exe_dir);
}

void free_environment_paths() {
  // Each pointer is reset to null after freeing, leaving the globals unset for a later
  // init_environment_paths.
  for (char** s : {&news_file, &help_dir, &scripts_dir, &spice_path, &input_dir, &program_dir_prefix}) {
    tfree(*s);
    *s = nullptr;
  }
}

FILE* temp_file_open(const char* prefix, char** name) {
  // The name carries the process id like the classic form, plus a random part, and the file
  // is created exclusively so that nobody can plant a file or link under a guessable name.
  std::string pre = std::string(prefix ? prefix : "sp") + std::to_string(plat_getpid());
  std::string path;
  // The file is made in the user's home directory (or "."). The name is copied out only when both
  // the file and NAME exist, and the caller frees it.
  FILE* f = plat_temp_file(temp_dir_of_user().c_str(), pre.c_str(), ".tmp", &path);
  if (f && name) *name = copy_string(path.c_str());
  return f;
}

namespace {
// Creates the file, closes the handle and returns only its path; null when creation fails.
char* make_temp(const std::string& pre) {
  std::string path;
  FILE* f = plat_temp_file(temp_dir_of_user().c_str(), pre.c_str(), ".tmp", &path);
  if (!f) return nullptr;
  std::fclose(f);
  return copy_string(path.c_str());
}
}  // namespace

char* temp_file_name(const char* prefix) {
  return make_temp(std::string(prefix ? prefix : "sp") + std::to_string(plat_getpid()));
}

// The name carries the prefix, the process id and N between underscores, such as "sp" + pid +
// "_7_" before the random part.
char* temp_file_name_n(const char* prefix, int n) {
  return make_temp(std::string(prefix ? prefix : "sp") + std::to_string(plat_getpid()) + "_" +
                   std::to_string(n) + "_");
}

// Returns the length of the home text, or -1 when none is found. When SIZE cannot hold the text
// and its terminator, *buffer is replaced by a new tmalloc block; otherwise the caller's buffer is
// filled.
int get_home_dir(size_t size, char** buffer) {
  std::string home;
  if (const char* h = env_text("HOME")) {
    home = h;
  } else if (const char* u = env_text("USERPROFILE")) {
    home = u;
  } else {
    home = plat_home_dir();
    if (home.empty()) return -1;
  }
  if (size < home.size() + 1) *buffer = static_cast<char*>(tmalloc(home.size() + 1));
  std::memcpy(*buffer, home.c_str(), home.size() + 1);
  return static_cast<int>(home.size());
}

char* tilde_expand(const char* s) {
  if (!s) return nullptr;
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v') ++s;
  // Leading whitespace is skipped first; text not starting with a tilde is copied as it is.
  if (*s != '~') return copy_string(s);
  ++s;
  if (*s != '\0' && *s != '/') return copy_string(s);  // "~user": the tilde is dropped
  char* home = nullptr;
  // A size of 0 always makes get_home_dir allocate, so home is freed below. With no home found,
  // the text after the tilde is returned.
  if (get_home_dir(0, &home) < 0) return copy_string(s);
  char* r = tprintf("%s%s", home, s);
  tfree(home);
  return r;
}

// "a/b" gives "a", "/x" gives "/", and a name without a slash gives ".".
char* path_dirname(const char* path) {
  if (!path || !*path) return copy_string(".");
  const char* slash = std::strrchr(path, '/');
  if (!slash) return copy_string(".");
  if (slash == path) return copy_string("/");
  // "dir/" keeps "dir": the text before the last separator.
  return copy_substring(path, slash);
}

char* path_join(const char* name, const char* dir) {
  // Arguments are name then directory. An absolute name or a missing directory returns the name
  // alone.
  if (!dir || (name && name[0] == '/')) return copy_string(name);
  if (!name) name = "";
  if (!*dir) return tprintf("./%s", name);
  const size_t n = std::strlen(dir);
  // A separator is added only when dir lacks one: ("f", "d") and ("f", "d/") both give "d/f", and
  // an empty dir gives "./f".
  return tprintf("%s%s%s", dir, dir[n - 1] == '/' ? "" : "/", name);
}

// PATH must not be null. Components go on a stack, with ".." popping the previous real name:
// "/a/./b/../c" gives "/a/c", "x/.." gives ".", and "../x/.." keeps "..".
char* path_canonicalize(const char* path) {
  const bool absolute = path[0] == '/';
  std::string out;
  std::vector<std::string> stack;
  const char* p = path;
  while (*p) {
    while (*p == '/') ++p;
    const char* start = p;
    while (*p && *p != '/') ++p;
    std::string comp(start, p);
    if (comp.empty() || comp == ".") continue;
    // A leading ".." in a relative path has nothing to cancel, so it is kept; a later ".." does
    // not cancel it either.
    if (comp == ".." && !stack.empty() && stack.back() != "..") {
      stack.pop_back();
      continue;
    }
    if (comp == ".." && absolute) continue;  // nothing above the root
    stack.push_back(comp);
  }
  if (absolute) out = "/";
  for (size_t i = 0; i < stack.size(); ++i) {
    if (i) out += '/';
    out += stack[i];
  }
  if (out.empty()) out = ".";
  return copy_string(out.c_str());
}

FILE* fopen_utf8(const char* name, const char* mode) {
  if (!name) return nullptr;
  return std::fopen(name, mode);
}

// The text lives in a per-thread buffer that the next call in the same thread overwrites; an empty
// string is returned if formatting fails.
const char* date_string() {
  thread_local char buf[64];
  char text[32];
  std::time_t now = std::time(nullptr);
  std::tm tmv;
  localtime_r(&now, &tmv);
  if (!asctime_r(&tmv, text)) return "";
  // The classic text with the blank before the year doubled and the newline dropped.
  std::string s(text);
  if (!s.empty() && s.back() == '\n') s.pop_back();
  // Index 19 is the blank before the year in the asctime layout, so it appears twice in the
  // result.
  if (s.size() > 20) s = s.substr(0, 20) + s.substr(19);
  std::snprintf(buf, sizeof buf, "%s", s.c_str());
  return buf;
}

double seconds_elapsed() { return plat_clock_monotonic() - timer_startup.seconds; }

void timer_stamp(TimerStamp* stamp) {
  const double s = seconds_elapsed();
  stamp->seconds = s;
  stamp->whole_seconds = static_cast<int>(s);
  // Splits the elapsed time into whole seconds and milliseconds, truncating: 12.3456 gives 12 and
  // 345.
  stamp->milliseconds = static_cast<int>((s - stamp->whole_seconds) * 1000.0);
}

void timer_diff(const TimerStamp* a, const TimerStamp* b, int* seconds, int* milliseconds) {
  int s = a->whole_seconds - b->whole_seconds;
  int ms = a->milliseconds - b->milliseconds;
  // Borrows a second when the millisecond parts go negative: 5.100 minus 3.900 gives 2 and -800,
  // then 1 and 200.
  if (ms < 0) {
    ms += 1000;
    --s;
  }
  *seconds = s;
  *milliseconds = ms;
}
