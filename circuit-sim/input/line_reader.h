#pragma once
// Reading the lines of a netlist (a file, or the lines handed over in memory) into cards,
// with include files, library sections, case folding, comments and continuation lines.

#include <cstdio>
#include <string>
#include <vector>

#include "card.h"

// Reads one netlist. DEPTH 0 is the top file; included files are read at depth+1 and library
// files at depth 1. Returns the first card (or nullptr) and in *next_linenum the next free deck
// number.
card* inp_read_lines(FILE* fp, int depth, const char* dir, const char* file_name, bool comfile,
                     bool intfile, unsigned* next_linenum);

// Adds the directory of FILE_NAME (or DIR) to the shell variable "sourcepath". Exactly one of
// the two must be given; returns 1 otherwise, 0 on success.
int inp_add_sourcepath(const char* file_name, const char* dir);

// The in-memory line array of circbyline: the reader takes (and clears) it.
std::vector<std::string>& inp_memory_lines();

// Library sections: expands the .lib/.libsave card C (section of a library file) in place.
// Returns the last inserted card, or C when nothing was inserted.
card* inp_expand_library(card* c, const char* dir);
// Empties the library cache (before and after each read).
void inp_library_cache_clear();

// The channel to a controlling front end of the event-driven extension: while it is active,
// every line (also of included files) comes from it. read_line returns 0 for a line, 2 at the
// end, anything else on failure.
struct inp_ipc_channel {
  bool (*active)() = nullptr;
  int (*read_line)(std::string* line) = nullptr;
};
extern inp_ipc_channel inp_ipc;

// The .control nesting count of the line reader (process-wide, never reset).
extern int inp_control_nesting;
