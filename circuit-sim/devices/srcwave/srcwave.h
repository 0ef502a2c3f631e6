#pragma once
// Time functions of the independent sources: pulse, damped sine, two-step exponential,
// single-frequency FM, piecewise linear, AM, transient noise and random steps. The voltage
// and the current source share the storage and most formulas; where they differ (the FM
// delay, the PWL delay and repeat, the breakpoint schemes) the caller says which it is.

#include "devcommon.h"
#include "trnoise.h"

enum : int {
  SRC_NONE = 0,
  SRC_PULSE = 1,
  SRC_SINE = 2,
  SRC_EXP = 3,
  SRC_SFFM = 4,
  SRC_PWL = 5,
  SRC_AM = 6,
  SRC_TRNOISE = 7,
  SRC_TRRANDOM = 8,
  SRC_PORT = 10,
};

// The time function of one source instance; the coefficient array and the noise states are
// owned by it.
struct SRCwave {
  int function;
  int order;
  double* coeffs;
  trnoise_state* trnoise;
  trrandom_state* trrandom;
  bool funcGiven;
  bool coeffsGiven;
  bool noiseAtZero;  // the transient-noise state was last asked at time 0
  bool failed;       // the transient-noise data ran out: the load reports an error
  // Voltage source only: PWL delay and repeat, and the next-breakpoint threshold.
  double td;
  double repeatTime;
  int repeatIndex;
  bool repeatGiven;
  double breakThreshold;
};

enum SRCside : int { SRC_VOLTAGE = 0, SRC_CURRENT = 1 };

// Stores a function given as a vector; 7 for fewer than two values of the kinds that need
// them. NAME and SIDE word the PWL warning.
int SRCsetFunction(SRCwave* w, int kind, const IFvalue* value, const char* name, SRCside side);
// The PWL repeat start (voltage source); 0 or 11.
int SRCsetRepeat(SRCwave* w, double r);
// Value of the function at time T (before any DC addition or multiplier).
double SRCvalue(SRCwave* w, CKTcircuit* ckt, double t, SRCside side, const char* name, double dc, bool dcGiven);
// The function's value at time 0 as the DC check takes it; false when there is no check.
bool SRCtimeZeroValue(const SRCwave* w, double* value);
// Breakpoints at an accepted time point.
int SRCvoltageBreaks(SRCwave* w, CKTcircuit* ckt);
int SRCcurrentBreaks(SRCwave* w, CKTcircuit* ckt);
// Whether the deck reader's code-model dialect is on: the pulse's eighth value is then a
// phase in degrees instead of a pulse count.
bool SRCpulsePhaseMode();
// The time shift (at most 0) a pulse of period PER takes from its phase value.
double SRCpulseShift(const SRCwave* w, double per);
// Releases the coefficient array and both noise states.
void SRCfree(SRCwave* w);
// A new copy of the coefficients as a vector value.
void SRCaskCoeffs(const SRCwave* w, IFvalue* value);
