#pragma once
// Korvex's stand-ins for the operating-system services the tools were designed around
// (own executable path, environment, file attributes, directory listing, processes,
// message boxes, dynamic libraries, temporary files, clocks, home folder). Every tool
// reaches the OS through here, so the rest of the code never calls a platform API
// directly. Paths use '/' and keep every file and directory name as it stands.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---- own executable, environment -------------------------------------------------------

// Full path of the running executable, or empty when the OS cannot tell.
std::string plat_self_exe_path();

// Value of an environment variable; nullopt when unset.
std::optional<std::string> plat_getenv(const char* name);
// Sets (or, with value == nullptr, removes) an environment variable. Returns 0 on success.
int plat_setenv(const char* name, const char* value);

// The user's home folder: USERPROFILE when set, else HOME, else the password database.
std::string plat_home_dir();

// ---- program file names ------------------------------------------------------------------

// File name of the program STEM on this platform: the stem itself here ("STEM.exe" on
// Windows). Tools look for other programs of an install under these names.
std::string plat_exe_name(std::string_view stem);
// File name of the variant of program STEM that opens no console window ("STEMw.exe" on
// Windows). Programs here never open a console of their own, so it is the program itself.
std::string plat_windowless_exe_name(std::string_view stem);

// ---- paths and file attributes ---------------------------------------------------------

enum plat_file_kind { PLAT_NONE = 0, PLAT_FILE = 1, PLAT_DIR = 2, PLAT_OTHER = 3 };
// What stands at a path (links followed).
plat_file_kind plat_file_kind_of(const char* path);
inline bool plat_is_file(const char* path) { return plat_file_kind_of(path) == PLAT_FILE; }
inline bool plat_is_dir(const char* path) { return plat_file_kind_of(path) == PLAT_DIR; }
// True when something exists that is not a directory (a "file" in the attribute sense).
inline bool plat_exists_not_dir(const char* path) {
  plat_file_kind k = plat_file_kind_of(path);
  return k == PLAT_FILE || k == PLAT_OTHER;
}
bool plat_exists(const char* path);
// Modification time in seconds since the epoch (with nanoseconds), or -1 when absent.
double plat_mtime(const char* path);
// Canonical absolute path (links resolved); nullopt when the path does not exist.
std::optional<std::string> plat_full_path(const char* path);
// The directory part of a path ("." when there is none) and the last component.
std::string plat_dirname(std::string_view path);
std::string plat_basename(std::string_view path);
// Joins two path pieces with one '/'.
std::string plat_join(std::string_view a, std::string_view b);
bool plat_is_absolute(std::string_view path);

struct plat_dir_entry {
  std::string name;
  bool is_dir;
};
// Entries of a directory in the order the OS returns them, without "." and "..".
// Returns false when the directory cannot be opened.
bool plat_list_dir(const char* dir, std::vector<plat_dir_entry>& out);

// Creates a directory and its parents; true when it exists afterwards.
bool plat_mkdirs(const char* path);
// Reads a whole file; nullopt when it cannot be read.
std::optional<std::string> plat_read_file(const char* path);
// Writes a whole file (truncating); true on success.
bool plat_write_file(const char* path, std::string_view data);

// ---- temporary files -------------------------------------------------------------------

// Creates a new file exclusively (never opening an existing one) in DIR (the system
// temporary folder when null or empty) named PREFIX + random + SUFFIX, mode 0600.
// Returns an open stream ("w+b") and stores the name in *path; nullptr on failure.
FILE* plat_temp_file(const char* dir, const char* prefix, const char* suffix, std::string* path);
// The system temporary folder (TMPDIR, else /tmp).
std::string plat_temp_dir();

// ---- processes ---------------------------------------------------------------------------

struct plat_spawn_opts {
  std::vector<std::string> argv;   // argv[0] is the program (searched on PATH when it has no '/')
  std::string cwd;                 // working directory; empty = inherit
  bool new_session = false;        // detach from the controlling terminal (a "new console")
  int stdin_fd = -1, stdout_fd = -1, stderr_fd = -1;  // -1 = inherit
};
// Starts a process without a shell. Returns its pid, or -1 with *err set.
long plat_spawn(const plat_spawn_opts& opts, std::string* err);
// Waits for a process; returns its exit status, 128+signal when killed, -1 on error.
int plat_wait(long pid);

struct plat_run_result {
  int status = -1;          // exit status as plat_wait gives it, -1 when it did not start
  std::string out, err;     // captured standard output and error
};
// Runs a program to completion, feeding INPUT on its standard input and capturing both
// output streams. Never goes through a shell.
plat_run_result plat_run(const std::vector<std::string>& argv, const std::string& cwd = {},
                         std::string_view input = {});

// Runs a command line through the system shell. Only for callers whose job is to run a
// user's command line (a "shell" command, a make invocation); returns the exit status.
int plat_system(const char* command_line);

// A child process connected by a pipe (read from its stdout, or write to its stdin).
struct plat_pipe {
  FILE* stream = nullptr;
  long pid = -1;
};
// Starts argv with its standard output ("r") or input ("w") on a pipe. No shell.
bool plat_pipe_open(const std::vector<std::string>& argv, const char* mode, plat_pipe* p);
// Closes the pipe and waits; returns the child's exit status.
int plat_pipe_close(plat_pipe* p);

// Process id of the running process.
long plat_getpid();

// ---- user interface ------------------------------------------------------------------------

// A modal error message box on a desktop; here the title and text go to standard error
// as "title: text".
void plat_message_box(const char* title, const char* text);

// ---- dynamic libraries ----------------------------------------------------------------------

using plat_lib = void*;
// Loads a shared library; nullptr on failure (plat_dl_error() tells why).
plat_lib plat_dl_open(const char* path);
void* plat_dl_sym(plat_lib lib, const char* name);
int plat_dl_close(plat_lib lib);
// The loader's last error text (empty when none).
std::string plat_dl_error();

// ---- clocks and machine ------------------------------------------------------------------------

// Monotonic seconds, for measuring intervals.
double plat_clock_monotonic();
// Wall-clock seconds since the epoch.
double plat_clock_wall();
// CPU time used by this process, in seconds.
double plat_clock_cpu();
// Number of processors available.
int plat_cpu_count();
// The processor's model name, or "unknown".
std::string plat_cpu_name();
// Resident and peak resident memory of this process, in bytes (0 when unknown).
std::uint64_t plat_mem_resident();
std::uint64_t plat_mem_peak();
// Total and available physical memory, in bytes.
std::uint64_t plat_mem_total();
std::uint64_t plat_mem_available();
