#pragma once
// The reader's choice of the netlist dialects through the shell variable cvbehavior, made at
// the start of every read; the flags themselves live below the reader and the devices.

#include "compat_modes.h"

// Sets the flags from cvbehavior.
void inp_select_compat();
// Sets the flags from a text as cvbehavior would hold it (nullptr: none).
void inp_select_compat_from(const char* text);
// The "Note: ..." line on standard output.
void inp_print_compat();
