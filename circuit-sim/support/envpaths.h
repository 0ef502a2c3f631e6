#pragma once
// Where the simulator's shared data lives, temporary file names, the home directory and tilde
// expansion, path pieces, opening user-named files, and the clocks for progress and timing.
// Paths use '/' as the separator.

#include <cstddef>
#include <cstdio>

// Settings fixed once at start-up by init_environment_paths (heap strings unless noted).
extern char* lib_dir;            // SPICE_LIB_DIR, else <exe dir>/../share/corvane
extern char* news_file;          // SPICE_NEWS, else <lib_dir>/news
extern char* help_dir;           // SPICE_HELP_DIR, else <lib_dir>/helpdir
extern char* scripts_dir;        // SPICE_SCRIPTS, else <lib_dir>/scripts
extern char* spice_path;         // SPICE_PATH, else <build-time program dir>/corvane
extern char* input_dir;          // CORVANE_INPUT_DIR, else <exe dir>/input
extern const char* spice_host;      // SPICE_HOST (the environment's own text), else ""
extern const char* bug_address;     // SPICE_BUGADDR, else the project's address
extern const char* editor_command;  // SPICE_EDITOR, else the system editor
extern int ascii_rawfile;        // SPICE_ASCIIRAWFILE as an integer, else 0
extern char* program_dir_prefix; // the executable path cut before its last "corvane"

void init_environment_paths(const char* program_path);
void free_environment_paths();

// A new, empty temporary file created exclusively (mode 0600) for this process, in HOME,
// else USERPROFILE, else the current directory, named PREFIX ("sp" when null), the process
// id, a random part and ".tmp". Returns its name (tfree), or null when none could be made.
char* temp_file_name(const char* prefix);
// The same with "_N" after the process id, for numbered files.
char* temp_file_name_n(const char* prefix, int n);
// Creates such a file and returns it open for reading and writing; stores the name in *NAME
// (tfree) when NAME is given. Null when it cannot be created.
FILE* temp_file_open(const char* prefix, char** name);

// The home directory: HOME, else USERPROFILE, else the account's home. Copied into *BUFFER
// (a new tmalloc block of SIZE bytes is stored there first when it does not fit). Returns its
// length, or -1 when there is none.
int get_home_dir(size_t size, char** buffer);
// New string with a leading "~" (alone or before '/') replaced by the home directory.
char* tilde_expand(const char* s);

// New string: the directory part of PATH ("." when there is none; the root stays "/").
char* path_dirname(const char* path);
// New string: NAME under DIR (NAME itself when absolute or DIR is null).
char* path_join(const char* name, const char* dir);
// New string with repeated slashes, "." components and "x/.." pairs removed.
char* path_canonicalize(const char* path);

// Opens a file named by the user (names are UTF-8 bytes on this system). Null name: null.
FILE* fopen_utf8(const char* name, const char* mode);

// The current local date and time, "Thu Dec 17 18:22:26  2026" (two blanks before the year),
// in a buffer of the calling thread.
const char* date_string();

struct TimerStamp {
  double seconds;      // elapsed since start-up
  int whole_seconds;
  int milliseconds;    // 0..999
};
// The start-up stamp, filled once by the simulator's main with timer_stamp.
extern TimerStamp timer_startup;
// Seconds since the start-up stamp.
double seconds_elapsed();
void timer_stamp(TimerStamp* stamp);
// Whole seconds and milliseconds of A minus B.
void timer_diff(const TimerStamp* a, const TimerStamp* b, int* seconds, int* milliseconds);
