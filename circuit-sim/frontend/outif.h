#pragma once
// The output interface during a run: the front end's callback record for the engine (names,
// pause test, messages, plots of results in memory or streamed into a raw file).

#include <cstdio>
#include <string>

struct IFfrontEnd;

// The record handed to the engine at start-up.
IFfrontEnd* out_frontend_record();

// Set by a stop condition or a raw-file write error; the next pause test stops the run.
extern bool out_stop_requested;

// Vector type of an output name (plot type may be null).
int out_name_type(const char* name, const char* plot_type);
// Compares two output names by their parenthesised part when they have one.
bool out_name_eq(const char* a, const char* b);

// Writes the point count into the header placeholder at POS of a streamed raw file. The
// placeholder holds any count: counts of more than eight digits are written in a widened
// field only when the header was written with room for them.
void out_write_point_count(FILE* fp, long pos, long long count);
// Width of the streamed point-count field.
constexpr int OUT_COUNT_FIELD = 20;
