#pragma once
// Raw data files: writing one plot (text or binary) and reading every plot of a file.

#include <cstdio>

struct plot;

// Writes PL's vectors (its scale first) to NAME; false after a message.
bool raw_write(const char* name, plot* pl, bool append, bool binary);
// Reads every plot of NAME as a list linked by pl_next (not on the plot list); null when
// nothing could be read.
plot* raw_read(const char* name);
