// Geometry helpers of the area calculation method (ACM) used by the BSIM3 models:
// source/drain resistances, saturation currents and junction capacitances.

#include "devsup.h"

namespace {

// ACM values 1, 2, 3, 11, 12 and 13 are handled. For any other value the saturation and
// capacitance functions return without writing their outputs.
bool known(int acm) { return acm == 1 || acm == 2 || acm == 3 || acm == 11 || acm == 12 || acm == 13; }

// Area and perimeter of one side: given values are scaled, others follow the geometry.
void sideGeometry(int acm, int geo, bool drain, double HDIF, double s, double Weff, int Agiven, double A,
                  int Pgiven, double P, double* area, double* perim) {
  // For ACM 3 and 13, the drain side is doubled when geo is 0 or 2 and the source side when geo is
  // 0 or 1. With HDIF 1e-6, s 1 and Weff 1e-5, a doubled side gets area 2e-11 and perimeter
  // 1.4e-5, a single side 1e-11 and 2e-6. Given area scales by s², given perimeter by s.
  if (acm == 3 || acm == 13) {
    bool doubled = drain ? (geo == 0 || geo == 2) : (geo == 0 || geo == 1);
    *area = Agiven ? s * s * A : (doubled ? 2 * HDIF * s * Weff : HDIF * s * Weff);
    *perim = Pgiven ? s * P : (doubled ? 4 * HDIF * s + Weff : 2 * HDIF * s);
  } else {
    *area = Agiven ? s * s * A : 2 * HDIF * s * Weff;
    *perim = Pgiven ? s * P : 2 * Weff + 4 * HDIF * s;
  }
}

// A non-positive saturation current is replaced by 1e-14.
double atLeast(double v) { return v <= 0 ? 1e-14 : v; }

}  // namespace

// Weff = W*s+XW and L = LD+LDIF. With an unknown acm the outputs are left unwritten, and 0 is
// always returned.
int ACMresistances(int acm, double LD, double LDIF, double HDIF, double s, double W, double XW, double RSH,
                   int NRSgiven, double RS, double RSC, double NRS, int NRDgiven, double RD, double RDC, double NRD,
                   double* Rsource, double* Rdrain) {
  double Weff = W * s + XW;
  double L = LD + LDIF;
  switch (acm) {
    case 1:
    case 11:
      *Rsource = L / Weff * RS + NRS * RSH + RSC;
      *Rdrain = L / Weff * RD + NRD * RSH + RDC;
      break;
    case 2:
    case 3:
    case 12:
    case 13:
      *Rsource = (NRSgiven ? L / Weff * RS + NRS * RSH : (s * HDIF * RSH + L * RS) / Weff) + RSC;
      *Rdrain = (NRDgiven ? L / Weff * RD + NRD * RSH : (s * HDIF * RSH + L * RD) / Weff) + RDC;
      break;
    default:
      break;
  }
  return 0;
}

int ACMsaturationCurrents(int acm, int CALCACM, int geo, double HDIF, double s, double W, double XW, double JS,
                          double JSW, int ADgiven, double AD, int PDgiven, double PD, int ASgiven, double AS,
                          int PSgiven, double PS, double* Isdrain, double* Issource) {
  if (!known(acm)) return 0;
  double Weff = W * s + XW;
  double ad, pd, as, ps;
  switch (acm) {
    case 1:
    case 11:
      *Isdrain = *Issource = s * Weff * JS + Weff * JSW;
      break;
    case 12:
      // ACM 12 uses AD, PD, AS and PS unscaled unless CALCACM is 1, in which case it joins the
      // geometry path below.
      if (CALCACM != 1) {
        *Isdrain = AD * JS + PD * JSW;
        *Issource = AS * JS + PS * JSW;
        break;
      }
      [[fallthrough]];
    case 2:
    case 3:
    case 13:
      // ACM 13 is passed on as 3; sideGeometry gives both the same shape.
      sideGeometry(acm == 13 ? 3 : acm, geo, true, HDIF, s, Weff, ADgiven, AD, PDgiven, PD, &ad, &pd);
      sideGeometry(acm == 13 ? 3 : acm, geo, false, HDIF, s, Weff, ASgiven, AS, PSgiven, PS, &as, &ps);
      *Isdrain = ad * JS + pd * JSW;
      *Issource = as * JS + ps * JSW;
      break;
  }
  *Isdrain = atLeast(*Isdrain);
  *Issource = atLeast(*Issource);
  return 0;
}

int ACMjunctionCapacitances(int acm, int CALCACM, int geo, double HDIF, double s, double W, double XW, int ADgiven,
                            double AD, int PDgiven, double PD, int ASgiven, double AS, int PSgiven, double PS,
                            double CJ, double CJSW, double CJGATE, double* drainBottom, double* drainSidewall,
                            double* drainGate, double* sourceBottom, double* sourceSidewall, double* sourceGate) {
  if (!known(acm)) return 0;
  double Weff = W * s + XW;
  double ad, pd, as, ps;
  // Both helpers, when the perimeter exceeds Weff, charge perim-Weff at CJSW and Weff at CJGATE.
  // Otherwise edge2 charges the whole perimeter at CJGATE into the sidewall output with gate 0,
  // while edge12 puts it in the gate output with sidewall 0.
  auto edge2 = [&](double area, double perim, double* bottom, double* side, double* gate) {
    *bottom = area * CJ;
    if (perim > Weff) {
      *side = (perim - Weff) * CJSW;
      *gate = Weff * CJGATE;
    } else {
      *side = perim * CJGATE;
      *gate = 0;
    }
  };
  auto edge12 = [&](double area, double perim, double* bottom, double* side, double* gate) {
    *bottom = area * CJ;
    if (perim > Weff) {
      *side = (perim - Weff) * CJSW;
      *gate = Weff * CJGATE;
    } else {
      *side = 0;
      *gate = perim * CJGATE;
    }
  };
  switch (acm) {
    // ACM 1 and 11 use fixed-length diffusions from s and Weff alone, with no gate-edge part.
    case 1:
    case 11:
      *drainBottom = *sourceBottom = s * Weff * CJ;
      *drainSidewall = *sourceSidewall = Weff * CJSW;
      *drainGate = *sourceGate = 0;
      break;
    case 2:
      sideGeometry(2, geo, true, HDIF, s, Weff, ADgiven, AD, PDgiven, PD, &ad, &pd);
      sideGeometry(2, geo, false, HDIF, s, Weff, ASgiven, AS, PSgiven, PS, &as, &ps);
      edge2(ad, pd, drainBottom, drainSidewall, drainGate);
      edge2(as, ps, sourceBottom, sourceSidewall, sourceGate);
      break;
    case 3:
      sideGeometry(3, geo, true, HDIF, s, Weff, ADgiven, AD, PDgiven, PD, &ad, &pd);
      sideGeometry(3, geo, false, HDIF, s, Weff, ASgiven, AS, PSgiven, PS, &as, &ps);
      *drainBottom = ad * CJ;
      *drainSidewall = pd * CJSW;
      *drainGate = Weff * CJGATE;
      *sourceBottom = as * CJ;
      *sourceSidewall = ps * CJSW;
      *sourceGate = Weff * CJGATE;
      break;
    case 12:
      if (CALCACM == 1) {
        sideGeometry(2, geo, true, HDIF, s, Weff, ADgiven, AD, PDgiven, PD, &ad, &pd);
        sideGeometry(2, geo, false, HDIF, s, Weff, ASgiven, AS, PSgiven, PS, &as, &ps);
      } else {
        ad = AD;
        pd = PD;
        as = AS;
        ps = PS;
      }
      edge12(ad, pd, drainBottom, drainSidewall, drainGate);
      edge12(as, ps, sourceBottom, sourceSidewall, sourceGate);
      break;
    case 13:
      // ACM 13 scales AD, PD, AS and PS directly, whether or not they were given and whatever geo
      // is.
      edge12(s * s * AD, s * PD, drainBottom, drainSidewall, drainGate);
      edge12(s * s * AS, s * PS, sourceBottom, sourceSidewall, sourceGate);
      break;
  }
  return 0;
}
