#pragma once
// The device-model verifier. For one device kind in a small circuit whose terminals are held
// by ideal sources, it evaluates the kind's load at the operating point and checks:
//  - every stamped conductance against central differences of the device's own currents
//    (the currents are recovered from the Newton companion as J*v - rhs);
//  - every stamped capacitance the same way through the transient companion of a short step;
//  - that the small-signal load at a low frequency equals the DC small-signal values (real
//    part) and the capacitances (imaginary part over omega);
//  - that the pole-zero load at s = 0 equals the small-signal load at f = 0;
//  - that 1 and 8 load threads give bit-identical stamps.
// It returns one text per mismatch, empty when the kind passes.

#include <string>
#include <vector>

#include "devkit.h"

namespace verifier {

struct Options {
  double rtol = 1e-4;   // relative tolerance of every comparison
  double atol = 1e-12;  // absolute floor (siemens, farads)
  double step = 2e-3;   // voltage step of the central differences (refined once)
  double ag0 = 1e9;     // integration coefficient of the transient check (1 / step time)
  double omega = 2 * 3.141592653589793 * 1e-2;  // angular frequency of the low-frequency check
  bool transient = true;
  bool smallSignal = true;
  bool threads = true;
  // Replaces the kind's load (a test fixture uses it to plant a wrong derivative).
  int (*load)(GENmodel* models, CKTcircuit* ckt) = nullptr;
};

// Checks kind KIND of circuit C, which is set up and holds its operating point.
std::vector<std::string> check(devkit::Circuit& c, const std::string& kind, const Options& options = {});

}  // namespace verifier
