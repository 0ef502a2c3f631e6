#pragma once
// The dialects of the netlist language in force: the netlist reader sets them from the shell
// variable cvbehavior at the start of every read, and the reader's preprocessing steps, the
// devices and the output layer consult them.

struct compat_modes {
  bool any = false, hs = false, s3 = false, ll = false, ps = false, lt = false, ki = false,
       a = false, spe = false, eg = false, mc = false, xs = false;
};

extern compat_modes newcompat;
