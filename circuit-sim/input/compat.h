#pragma once
// The dialects of the netlist language the reader accepts, chosen through the shell variable
// cvbehavior at the start of every read and consulted by every preprocessing step.

struct compat_modes {
  bool any = false, hs = false, s3 = false, ll = false, ps = false, lt = false, ki = false,
       a = false, spe = false, eg = false, mc = false, xs = false;
};

extern compat_modes newcompat;

// Sets the flags from cvbehavior.
void inp_select_compat();
// Sets the flags from a text as cvbehavior would hold it (nullptr: none).
void inp_select_compat_from(const char* text);
// The "Note: ..." line on standard output.
void inp_print_compat();
