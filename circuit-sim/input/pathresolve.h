#pragma once
// Turning file names met by the netlist input into paths of existing files.

#include <cstdio>
#include <string>

// The name itself, then under each directory of the shell variable "sourcepath".
// Returns false when nothing was found.
bool inp_pathresolve(const char* name, std::string* out);
// A name written inside a netlist: leading $VAR and ~ expanded, then tried relative to the
// current directory, "sourcepath" and finally the directory DIR of the including file.
bool inp_pathresolve_at(const char* name, const char* dir, std::string* out);
// Opens a file found by inp_pathresolve; nullptr when not found or not openable.
FILE* inp_open_resolved(const char* name, const char* mode);
