#pragma once
// The safe-operating-area check the device kinds share: per-kind warning counters that stop
// each kind of warning at the circuit's `maxwarns`, the strict limit test, the power limit
// derated by temperature, and the six-voltage check of the MOSFET families with its forward
// and reverse limits.

#include "cktdefs.h"

// Prints one warning through soa_printf when *COUNTER is below the circuit's warning limit,
// and counts it. True when it printed.
bool DEVsoaWarn(CKTcircuit* ckt, GENinstance* inst, int* counter, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Zeroes N counters (the reset call with no circuit).
inline void DEVsoaReset(int* counters, int n) {
  for (int i = 0; i < n; i++) counters[i] = 0;
}

// The power limit at temperature TE (kelvin): lowered by (TE - TNOM) / RTH0 above TNOM, never
// below 0, unchanged below TNOM.
inline double DEVsoaDeratedPower(double pdMax, double te, double tnom, double rth0) {
  if (te < tnom) return pdMax;
  double limit = pdMax - (te - tnom) / rth0;
  return limit < 0 ? 0 : limit;
}

// Voltage limits of the MOSFET families (defaults 1e99) with the given flags that select the
// form of each test.
struct DEVsoaMosLimits {
  double vgsMax, vgdMax, vgbMax, vdsMax, vbsMax, vbdMax;
  double vgsrMax, vgdrMax, vgbrMax, vbsrMax, vbdrMax;
  bool vgbMaxGiven, vbsMaxGiven;
  bool vgsrMaxGiven, vgdrMaxGiven, vgbrMaxGiven, vbsrMaxGiven, vbdrMaxGiven;
};

// The six counters of that check, in the order Vgs, Vgd, Vgb, Vds, Vbs, Vbd.
enum : int { DEV_SOA_VGS, DEV_SOA_VGD, DEV_SOA_VGB, DEV_SOA_VDS, DEV_SOA_VBS, DEV_SOA_VBD, DEV_SOA_MOS_COUNT };

// Branch voltages of one MOSFET instance, each as the difference of node voltages.
struct DEVsoaMosVoltages {
  double vgs, vgd, vgb, vds, vbs, vbd;
};

// Runs the six voltage tests of one instance of polarity TYPE (+1 n-channel, -1 p-channel).
void DEVsoaMosCheck(CKTcircuit* ckt, GENinstance* inst, int type, const DEVsoaMosLimits& lim,
                    const DEVsoaMosVoltages& v, int* counters);
