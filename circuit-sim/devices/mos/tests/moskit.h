#pragma once
// Helpers of the MOSFET tests: a circuit with the MOSFET kinds registered, a transistor
// held at fixed terminal voltages by sources, and its operating point through the engine.
#include <map>
#include <string>

#include "devkit.h"

namespace moskit {

// Registers the MOSFET kinds with the engine (once).
void install();

// Kind name of a level: "Mos1" ... "Mos9".
std::string kindOf(int level);

struct Op {
  int err = 0;
  double id = 0, gm = 0, gds = 0, gmbs = 0, von = 0, vdsat = 0, vd = 0;
};

// One transistor of LEVEL with the model parameters given, its terminals driven by
// sources vgs, vds, vbs (source at ground), solved through the operating point.
Op fixedBias(int level, const std::map<std::string, double>& model, double w, double l, double vgs, double vds,
             double vbs, bool pmos = false, bool klu = false);

}  // namespace moskit
