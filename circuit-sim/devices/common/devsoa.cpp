// Shared safe-operating-area warnings.
#include "devsoa.h"

#include <cmath>
#include <cstdarg>

#include "alloc.h"
#include "devsup.h"

// The counter is checked before anything is formatted, so a suppressed warning costs no
// allocation. The message is built in a temporary buffer and passed through "%s", so a percent
// sign inside a formatted value is not read again as a directive. With a limit of 5, the sixth and
// later calls on the same counter return false.
bool DEVsoaWarn(CKTcircuit* ckt, GENinstance* inst, int* counter, const char* format, ...) {
  if (*counter >= ckt->CKTsoaWarnLimit) return false;
  va_list ap;
  va_start(ap, format);
  char* text = tvprintf(format, ap);
  va_end(ap);
  soa_printf(ckt, inst, "%s", text);
  tfree(text);
  ++*counter;
  return true;
}

namespace {

// One forward/reverse pair. Without a reverse limit the magnitude is held against the
// forward limit; with one, the sign decides, and a p-channel device swaps the two limits.
void pair(CKTcircuit* ckt, GENinstance* inst, int type, int* counter, const char* name, double v, double fwd,
          const char* fwdName, bool reverseGiven, double rev, const char* revName) {
  if (!reverseGiven) {
    if (std::fabs(v) > fwd) DEVsoaWarn(ckt, inst, counter, "%s=%g has exceeded %s=%g\n", name, v, fwdName, fwd);
    return;
  }
  // The device's polarity decides which limit faces which sign. For example, with fwd 5, rev 2 and
  // v = -3, an n-channel device gets up = 5 and down = 2, so -v = 3 > 2 warns against the reverse
  // limit. A p-channel device gets up = 2 and down = 5, and nothing is reported.
  const double up = type > 0 ? fwd : rev, down = type > 0 ? rev : fwd;
  const char* upName = type > 0 ? fwdName : revName;
  const char* downName = type > 0 ? revName : fwdName;
  if (v > up) DEVsoaWarn(ckt, inst, counter, "%s=%g has exceeded %s=%g\n", name, v, upName, up);
  if (-v > down) DEVsoaWarn(ckt, inst, counter, "%s=%g has exceeded %s=%g\n", name, v, downName, down);
}

}  // namespace

void DEVsoaMosCheck(CKTcircuit* ckt, GENinstance* inst, int type, const DEVsoaMosLimits& l, const DEVsoaMosVoltages& v,
                    int* c) {
  // Without Vgsr_max, Vgs is a magnitude test. Here Vgb is held against Vgb_max when that limit is
  // given, or against Vgs_max when it is not. The pair call further down tests Vgb again on the
  // same counter.
  if (!l.vgsrMaxGiven) {
    if (std::fabs(v.vgs) > l.vgsMax)
      DEVsoaWarn(ckt, inst, &c[DEV_SOA_VGS], "Vgs=%g has exceeded Vgs_max=%g\n", v.vgs, l.vgsMax);
    if (!l.vgbMaxGiven) {
      if (std::fabs(v.vgb) > l.vgsMax)
        DEVsoaWarn(ckt, inst, &c[DEV_SOA_VGB], "Vgb=%g has exceeded Vgs_max=%g\n", v.vgb, l.vgsMax);
    } else if (std::fabs(v.vgb) > l.vgbMax) {
      DEVsoaWarn(ckt, inst, &c[DEV_SOA_VGB], "Vgb=%g has exceeded Vgb_max=%g\n", v.vgb, l.vgbMax);
    }
  } else {
    pair(ckt, inst, type, &c[DEV_SOA_VGS], "Vgs", v.vgs, l.vgsMax, "Vgs_max", true, l.vgsrMax, "Vgsr_max");
  }
  pair(ckt, inst, type, &c[DEV_SOA_VGD], "Vgd", v.vgd, l.vgdMax, "Vgd_max", l.vgdrMaxGiven, l.vgdrMax, "Vgdr_max");
  if (std::fabs(v.vds) > l.vdsMax)
    DEVsoaWarn(ckt, inst, &c[DEV_SOA_VDS], "Vds=%g has exceeded Vds_max=%g\n", v.vds, l.vdsMax);
  pair(ckt, inst, type, &c[DEV_SOA_VGB], "Vgb", v.vgb, l.vgbMax, "Vgb_max", l.vgbrMaxGiven, l.vgbrMax, "Vgbr_max");
  // When Vbs_max is not given, Vbs is held against Vbd_max, and the message names Vbd_max.
  const double vbsFwd = l.vbsMaxGiven ? l.vbsMax : l.vbdMax;
  pair(ckt, inst, type, &c[DEV_SOA_VBS], "Vbs", v.vbs, vbsFwd, l.vbsMaxGiven ? "Vbs_max" : "Vbd_max", l.vbsrMaxGiven,
       l.vbsrMax, "Vbsr_max");
  pair(ckt, inst, type, &c[DEV_SOA_VBD], "Vbd", v.vbd, l.vbdMax, "Vbd_max", l.vbdrMaxGiven, l.vbdrMax, "Vbdr_max");
}
