#pragma once
// Switch records, shared by both kinds: the current switch has two terminals and names
// its controlling source; the voltage switch has four terminals.
#include "devcommon.h"
#include "devnoise.h"

struct SWmodel {
  GENmodel gen;
  double ron, roff, threshold, hysteresis, gon, goff;
  bool ronGiven, roffGiven, thresholdGiven, hysteresisGiven;
};

// Voltage switch: terminals S+, S-, SC+, SC-. State slots: state, control value.
struct SWinstance {
  GENinstance gen;
  int negNode, contPosNode, contNegNode;
  double *posPos, *negPos, *posNeg, *negNeg;
  double cond;
  bool initOn;
  DEVnoiseHistory noise;
};

// Current switch: terminals W+, W-.
struct CSWinstance {
  GENinstance gen;
  int negNode;
  int contBranch;
  IFuid contName;
  double *posPos, *negPos, *posNeg, *negNeg;
  double cond;
  bool initOn;
  DEVnoiseHistory noise;
};

enum SWkind : int { SW_VOLTAGE = 0, SW_CURRENT = 1 };

// The new state of a switch from its control value (shared by both kinds).
double SWnewState(SWkind kind, unsigned mode, double c, double T, double H, bool initOn, double old, double prev,
                  bool* changed);
// The step limit near the thresholds.
void SWtruncStep(SWkind kind, double s, double c, double cPrev, double T, double H, double delta, double* timeStep);
