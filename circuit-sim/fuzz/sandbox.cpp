/*
 * Confines each fuzz input to the process. While fuzz_run executes a body, the __wrap_ functions
 * (reached through the linker's --wrap symbol renaming) refuse file, directory, process and
 * library calls with EACCES; only fopen and open still reach their real versions, and only for
 * paths that start with a libFuzzer artifact prefix. A call to exit during an input throws
 * instead, and fuzz_run catches it, flushes output and calls the hook set by fuzz_set_after_input.
 * Each run also sets a monotonic deadline that fuzz_over_budget and fuzz_take_budget report to the
 * interpreter's interrupt polls. fuzz_sandbox_init must see argv before inputs run so that
 * configured artifact paths are allowed.
 */
#include "sandbox.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

bool g_inside = false;    // an input is running: the wrappers refuse
double g_deadline = 0.0;  // monotonic seconds after which loops see an interrupt
void (*g_after)() = nullptr;
// Makes fuzz_take_budget report the expired budget once per run. fuzz_over_budget keeps reporting
// it, so the pending check still ends loops.
bool g_budget_taken = false;  // the interrupt at the end of the budget was taken

struct fuzz_exit {
  int status;
};

// A monotonic clock, so changes to the wall clock do not move the deadline.
double now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Where libFuzzer writes the input that crashed or hung: while the input is still running.
std::vector<std::string> g_allowed = {"crash-", "timeout-", "oom-", "leak-", "slow-unit-"};

// Refuses only while an input runs. Setting errno to EACCES lets callers see an ordinary failed
// call.
bool refuse() {
  if (!g_inside) return false;
  errno = EACCES;
  return true;
}

// A path is allowed only if it starts with one of the artifact prefixes; a null path is refused
// during an input.
bool refuse_path(const char* path) {
  if (!g_inside) return false;
  for (const std::string& p : g_allowed)
    if (path && std::strncmp(path, p.c_str(), p.size()) == 0) return false;
  errno = EACCES;
  return true;
}

}  // namespace

// An input ended by the program's fatal path leaves behind what it had allocated, as the
// program would at its end: leak reports would only repeat that.
extern "C" int __lsan_is_turned_off() { return 1; }

extern "C" {
FILE* __real_fopen(const char* path, const char* mode);
FILE* __real_freopen(const char* path, const char* mode, FILE* stream);
FILE* __real_fdopen(int fd, const char* mode);
FILE* __real_popen(const char* command, const char* mode);
FILE* __real_tmpfile();
int __real_open(const char* path, int flags, ...);
DIR* __real_opendir(const char* path);
int __real_system(const char* command);
pid_t __real_fork();
int __real_execvp(const char* file, char* const argv[]);
void* __real_dlopen(const char* path, int flags);
int __real_chdir(const char* path);
int __real_remove(const char* path);
int __real_unlink(const char* path);
int __real_rename(const char* from, const char* to);
[[noreturn]] void __real_exit(int status);

FILE* __wrap_fopen(const char* path, const char* mode) { return refuse_path(path) ? nullptr : __real_fopen(path, mode); }
FILE* __wrap_freopen(const char* path, const char* mode, FILE* stream) {
  return refuse() ? nullptr : __real_freopen(path, mode, stream);
}
FILE* __wrap_fdopen(int fd, const char* mode) { return refuse() ? nullptr : __real_fdopen(fd, mode); }
FILE* __wrap_popen(const char* command, const char* mode) { return refuse() ? nullptr : __real_popen(command, mode); }
FILE* __wrap_tmpfile() { return refuse() ? nullptr : __real_tmpfile(); }
// The mode argument is read only with O_CREAT, which follows the variadic contract of open.
int __wrap_open(const char* path, int flags, ...) {
  if (refuse_path(path)) return -1;
  va_list ap;
  va_start(ap, flags);
  int mode = (flags & O_CREAT) ? va_arg(ap, int) : 0;
  va_end(ap);
  return __real_open(path, flags, mode);
}
DIR* __wrap_opendir(const char* path) { return refuse() ? nullptr : __real_opendir(path); }
int __wrap_system(const char* command) { return refuse() ? -1 : __real_system(command); }
pid_t __wrap_fork() { return refuse() ? -1 : __real_fork(); }
int __wrap_execvp(const char* file, char* const argv[]) { return refuse() ? -1 : __real_execvp(file, argv); }
void* __wrap_dlopen(const char* path, int flags) { return refuse() ? nullptr : __real_dlopen(path, flags); }
int __wrap_chdir(const char* path) { return refuse() ? -1 : __real_chdir(path); }
int __wrap_remove(const char* path) { return refuse() ? -1 : __real_remove(path); }
int __wrap_unlink(const char* path) { return refuse() ? -1 : __real_unlink(path); }
int __wrap_rename(const char* from, const char* to) { return refuse() ? -1 : __real_rename(from, to); }
// Inside an input, the throw unwinds the program's fatal path back to fuzz_run instead of ending
// the process.
void __wrap_exit(int status) {
  if (g_inside) throw fuzz_exit{status};
  __real_exit(status);
}
}

// Adds the value of each -artifact_prefix= or -exact_artifact_path= option to the allowed
// prefixes, e.g. "-artifact_prefix=out/" allows paths under "out/". An empty value is ignored.
void fuzz_sandbox_init(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    for (const char* opt : {"-artifact_prefix=", "-exact_artifact_path="}) {
      size_t n = std::strlen(opt);
      if (std::strncmp(argv[i], opt, n) == 0 && argv[i][n]) g_allowed.emplace_back(argv[i] + n);
    }
  }
}

// The deadline and the taken flag are reset on every call. g_inside is cleared before the flushes
// and the hook, so their file calls are not refused.
void fuzz_run(double budget_seconds, const std::function<void()>& body) {
  g_deadline = now() + budget_seconds;
  g_budget_taken = false;
  g_inside = true;
  try {
    body();
  } catch (const fuzz_exit&) {
    // the program's fatal path ended the input
  }
  g_inside = false;
  fflush(stdout);
  fflush(stderr);
  if (g_after) g_after();
}

// Empty input runs nothing, not even the after-input hook. text is declared before fp, so the
// memory stream is closed before the buffer it reads is destroyed.
void fuzz_run_stream(double budget_seconds, const uint8_t* data, size_t size, const std::function<void(FILE*)>& body) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (text.empty()) return;
  std::unique_ptr<FILE, int (*)(FILE*)> fp(fmemopen(text.data(), text.size(), "r"), fclose);
  if (!fp) return;
  fuzz_run(budget_seconds, [&] { body(fp.get()); });
}

bool fuzz_over_budget() { return g_inside && now() > g_deadline; }

// Returns true only on the first poll past the deadline within a run.
bool fuzz_take_budget() {
  if (g_budget_taken || !fuzz_over_budget()) return false;
  g_budget_taken = true;
  return true;
}

void fuzz_set_after_input(void (*after)()) { g_after = after; }

// Calls the real open directly, so it is never refused, even during an input.
int fuzz_open_real(const char* path, int flags) { return __real_open(path, flags); }

