// Level 1 distortion coefficients against finite differences of the channel current, and
// the distortion currents of one product against the hand-formed Taylor products.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "mosdefs.h"

namespace {

// Hand-built level 1 model and instance with no engine set-up. The circuit's rhsOld, rhs and irhs
// point into the fixture's five-slot vectors, so a test sets the bias in rhsOld and reads
// distortion currents from rhs.
struct Fixture {
  MOSmodel m{};
  MOSinstance h{};
  CKTcircuit ckt{};
  std::vector<double> rhsOld = std::vector<double>(5, 0.0);
  std::vector<double> rhs = std::vector<double>(5, 0.0), irhs = std::vector<double>(5, 0.0);
  Fixture(int type) {
    m.level = 1;
    m.type = type;
    m.gamma = 0.4;
    m.lambda = 0.05;
    m.cox = 3.45314379969e-4;
    m.mj = 0.5;
    m.mjsw = 0.33;
    m.gen.GENinstances = &h.gen;
    h.gen.GENmodPtr = &m.gen;
    // Node numbers double as slot indices: 1 drain, 2 gate, 3 source, 4 bulk. The drain has no
    // separate primed node.
    h.gen.GENnode[0] = 1;  // drain
    h.dnodeprime = 1;
    h.gnode = 2;
    h.snode = h.snodeprime = 3;
    h.bnode = 4;
    h.m = 2;
    h.l = 1e-6;
    h.w = 10e-6;
    h.temp = 300.15;
    h.tKp = 2e-5;
    h.tPhi = 0.6;
    h.tVbi = type * 0.6;
    h.tIs = 1e-14;
    h.tPb = 0.8;
    h.tDepCap = 0.4;
    h.cbs0 = h.cbd0 = 1e-14;
    h.cbssw0 = h.cbdsw0 = 2e-15;
    ckt.CKTrhsOld = rhsOld.data();
    ckt.CKTrhs = rhs.data();
    ckt.CKTirhs = irhs.data();
  }
  // Channel current from D' to S' in circuit polarity at circuit voltages x, y, z.
  double current(double x, double y, double z) {
    // Voltages go into channel polarity through type, and the result comes back through type and
    // the mode sign, so a reversed device still reports current from D' to S'.
    MOSchannel c{};
    c.vgs = m.type * x;
    c.vbs = m.type * y;
    c.vds = m.type * z;
    MOS1channel(&m, &h, &c);
    return m.type * c.mode * c.cdrain;
  }
};

// MOS1distoSetup fills the stored coefficients from the bias in rhsOld. For each polarity and
// bias, each coefficient must equal its Taylor factor times the matching mixed partial of
// current().
TEST(MosDisto, Level1CoefficientsMatchFiniteDifferences) {
  struct Bias {
    const char* what;
    double vgs, vds, vbs;
  } biases[] = {{"saturation", 2, 3, -0.5},
                {"linear", 3, 0.5, -0.3},
                {"reversed linear", 2, -3, -3.5},
                {"reversed saturation", 0.5, -3, -3.5},
                {"cut off", 0.2, 1, -1}};
  for (int type : {1, -1}) {
    for (const Bias& b : biases) {
      Fixture f(type);
      // x, y and z are the gate, bulk and drain voltages in circuit polarity. They fill the gate,
      // bulk and drain slots, and the source slot stays 0.
      const double x0 = type * b.vgs, y0 = type * b.vbs, z0 = type * b.vds;
      f.rhsOld[2] = x0;
      f.rhsOld[4] = y0;
      f.rhsOld[1] = z0;
      ASSERT_EQ(MOS1distoSetup(&f.m.gen, &f.ckt), 0);
      // The third differences divide by (2*hs)^3 = 8e-6.
      const double hs = 1e-2;
      auto I = [&](double dx, double dy, double dz) { return f.current(x0 + dx, y0 + dy, z0 + dz); };
      // d^n I / (dx^a dy^b dz^c) by nested central differences.
      std::function<double(int, int, int)> D = [&](int a, int b2, int c) -> double {
        std::function<double(int, int, int, double, double, double)> rec = [&](int a1, int b1, int c1, double dx,
                                                                                double dy, double dz) -> double {
          // Each nonzero order peels off one central difference, so order n costs 2^n evaluations;
          // D(2,0,1) takes eight.
          if (a1) return (rec(a1 - 1, b1, c1, dx + hs, dy, dz) - rec(a1 - 1, b1, c1, dx - hs, dy, dz)) / (2 * hs);
          if (b1) return (rec(a1, b1 - 1, c1, dx, dy + hs, dz) - rec(a1, b1 - 1, c1, dx, dy - hs, dz)) / (2 * hs);
          if (c1) return (rec(a1, b1, c1 - 1, dx, dy, dz + hs) - rec(a1, b1, c1 - 1, dx, dy, dz - hs)) / (2 * hs);
          return I(dx, dy, dz);
        };
        return rec(a, b2, c, 0, 0, 0);
      };
      struct Coef {
        const char* name;
        double stored;
        int a, b, c;
        double factor;  // Taylor factor of the monomial
      } coefs[] = {{"idX2", f.h.idX2, 2, 0, 0, 0.5},        {"idY2", f.h.idY2, 0, 2, 0, 0.5},
                   {"idZ2", f.h.idZ2, 0, 0, 2, 0.5},        {"idXY", f.h.idXY, 1, 1, 0, 1},
                   {"idYZ", f.h.idYZ, 0, 1, 1, 1},          {"idXZ", f.h.idXZ, 1, 0, 1, 1},
                   {"idY3", f.h.idY3, 0, 3, 0, 1.0 / 6},  {"idZ3", f.h.idZ3, 0, 0, 3, 1.0 / 6},
                   {"idX2Z", f.h.idX2Z, 2, 0, 1, 0.5}, {"idY2Z", f.h.idY2Z, 0, 2, 1, 0.5},
                   {"idXY2", f.h.idXY2, 1, 2, 0, 0.5}, {"idXZ2", f.h.idXZ2, 1, 0, 2, 0.5},
                   {"idYZ2", f.h.idYZ2, 0, 1, 2, 0.5}, {"idXYZ", f.h.idXYZ, 1, 1, 1, 1}};
      // In circuit voltages the polarity enters the second order once and cancels in the third.
      for (const Coef& k : coefs) {
        double numeric = k.factor * D(k.a, k.b, k.c);
        // Absolute floor of 8e-7 plus 0.1% of the numeric value.
        EXPECT_NEAR(k.stored, numeric, 2e-3 * 2 * 2e-4 + 1e-3 * std::fabs(numeric))
            << b.what << ", type " << type << ": " << k.name;
      }
      // In cut-off the current is zero around the bias, so these coefficients must be exactly
      // zero, not merely small.
      if (std::string(b.what) == "cut off") {
        EXPECT_EQ(f.h.idX2, 0.0);
        EXPECT_EQ(f.h.idZ3, 0.0);
      }
      // The channel vds is type*type*b.vds = b.vds, so the mode follows the table's sign for both
      // polarities.
      EXPECT_EQ(f.h.mode, b.vds >= 0 ? 1 : -1);
    }
  }
}

// Finite-difference Taylor coefficient of the monomial x^a y^b z^c of I around zero.
double taylor(const std::function<double(double, double, double)>& I, int a, int b, int c, double hs) {
  // Unlike D, this divides by a!b!c!, so it returns the Taylor coefficient itself. Each exponent
  // must stay within 0..3, the range of fact.
  std::function<double(int, int, int, double, double, double)> rec = [&](int a1, int b1, int c1, double dx, double dy,
                                                                          double dz) -> double {
    if (a1) return (rec(a1 - 1, b1, c1, dx + hs, dy, dz) - rec(a1 - 1, b1, c1, dx - hs, dy, dz)) / (2 * hs);
    if (b1) return (rec(a1, b1 - 1, c1, dx, dy + hs, dz) - rec(a1, b1 - 1, c1, dx, dy - hs, dz)) / (2 * hs);
    if (c1) return (rec(a1, b1, c1 - 1, dx, dy, dz + hs) - rec(a1, b1, c1 - 1, dx, dy, dz - hs)) / (2 * hs);
    return I(dx, dy, dz);
  };
  const double fact[] = {1, 1, 2, 6};
  return rec(a, b, c, 0, 0, 0) / (fact[a] * fact[b] * fact[c]);
}

// The cases include velocity saturation (vmax) and weak inversion (nfs). The tolerance is 0.1% of
// the largest stored coefficient, so small coefficients are judged on the scale of the big ones.
TEST(MosDisto, Level3CoefficientsMatchTheLoadEquations) {
  struct Bias {
    const char* what;
    double vgs, vds, vbs, vmax, nfs;
  } biases[] = {{"saturation", 2, 3, -0.5, 0, 0},          {"linear", 3, 0.4, -0.3, 0, 0},
                {"velocity saturation", 2.5, 3, -0.5, 1e5, 0}, {"reversed", 2, -0.3, -0.2, 0, 0},
                {"weak inversion", 0.05, 2, -0.2, 0, 2e11},      {"cut off", 0.2, 1, -1, 0, 0}};
  for (int type : {1, -1}) {
    for (const Bias& b : biases) {
      Fixture f(type);
      f.m.level = 3;
      f.m.gamma = 0.5;
      f.m.alpha = 2.0718862798139998e-10 / (1e16 * 1.6021766208e-19 * 1e6);
      f.m.xd = std::sqrt(f.m.alpha);
      f.m.xj = 2e-7;
      f.m.delta = 1e-7;
      f.m.eta = 0.5;
      f.m.theta = 0.1;
      f.m.kappa = 0.3;
      f.m.vmax = b.vmax;
      f.m.nfs = b.nfs;
      f.m.cox = 3.45314379969e-11 / 2e-8;
      f.h.tU0 = 500;
      f.h.tKp = 500 * f.m.cox * 1e-4;
      f.h.tVbi = type * 0.2;
      const double x0 = type * b.vgs, y0 = type * b.vbs, z0 = type * b.vds;
      // Slot order is drain z0, gate x0, source 0, bulk y0.
      f.rhsOld = {0, z0, x0, 0, y0};
      ASSERT_EQ(MOS3distoSetup(&f.m.gen, &f.ckt), 0);
      auto I = [&](double dx, double dy, double dz) {
        MOSchannel c{};
        c.vgs = type * (x0 + dx);
        c.vbs = type * (y0 + dy);
        c.vds = type * (z0 + dz);
        c.vt = 300.15 * 8.617330337217213e-5;
        MOS3channel(&f.m, &f.h, true, &c);
        return type * c.mode * c.cdrain;
      };
      struct Coef {
        const char* name;
        double stored;
        int a, b, c, order;
      } coefs[] = {{"idX2", f.h.idX2, 2, 0, 0, 2},   {"idY2", f.h.idY2, 0, 2, 0, 2},   {"idZ2", f.h.idZ2, 0, 0, 2, 2},
                   {"idXY", f.h.idXY, 1, 1, 0, 2},   {"idYZ", f.h.idYZ, 0, 1, 1, 2},   {"idXZ", f.h.idXZ, 1, 0, 1, 2},
                   {"idX3", f.h.idX3, 3, 0, 0, 3},   {"idZ3", f.h.idZ3, 0, 0, 3, 3},   {"idX2Z", f.h.idX2Z, 2, 0, 1, 3},
                   {"idX2Y", f.h.idX2Y, 2, 1, 0, 3}, {"idXZ2", f.h.idXZ2, 1, 0, 2, 3}, {"idXYZ", f.h.idXYZ, 1, 1, 1, 3}};
      double scale = 0;
      for (const Coef& k : coefs) scale = std::max(scale, std::fabs(k.stored));
      for (const Coef& k : coefs) {
        // Uses a 1 mV step, ten times smaller than in the level 1 test.
        double numeric = taylor(I, k.a, k.b, k.c, 1e-3);
        EXPECT_NEAR(k.stored, numeric, 1e-3 * scale + 1e-14) << b.what << ", type " << type << ": " << k.name;
      }
      if (std::string(b.what) == "cut off") {
        // All twelve stored coefficients must be exactly zero in cut-off.
        EXPECT_EQ(scale, 0.0);
      }
      if (std::string(b.what) == "weak inversion") {
        MOSchannel c{};
        c.vgs = b.vgs, c.vbs = b.vbs, c.vds = b.vds, c.vt = 0.0258;
        MOS3channel(&f.m, &f.h, true, &c);
        EXPECT_LT(b.vgs, c.von) << "the bias must sit below the turn-on voltage";
      }
    }
  }
}

// Adds a given-lambda case and doubles the level 3 tolerance to 0.2% of the largest coefficient.
TEST(MosDisto, Level2CoefficientsMatchTheLoadEquations) {
  struct Bias {
    const char* what;
    double vgs, vds, vbs, vmax, nfs, lambda;
  } biases[] = {{"saturation", 2, 3, -0.5, 0, 0, 0},           {"linear", 3, 0.4, -0.3, 0, 0, 0},
                {"velocity saturation", 2.5, 3, -0.5, 5e4, 0, 0}, {"reversed", 2, -0.3, -0.2, 0, 0, 0},
                {"given lambda", 2, 3, -0.5, 0, 0, 0.03},        {"weak inversion", 0.3, 2, -0.2, 0, 2e11, 0},
                {"cut off", 0.0, 1, -1, 0, 0, 0}};
  for (int type : {1, -1}) {
    for (const Bias& b : biases) {
      Fixture f(type);
      f.m.level = 2;
      f.m.gamma = 0.5;
      f.m.nsub = 1e16;
      f.m.xd = std::sqrt(2.0718862798139998e-10 / (1e16 * 1.6021766208e-19 * 1e6));
      f.m.xj = 2e-7;
      f.m.delta = 0.5;
      f.m.ucrit = 1e4;
      f.m.uexp = 0.1;
      f.m.u0 = 500;
      f.m.neff = 2;
      f.m.vmax = b.vmax;
      f.m.nfs = b.nfs;
      f.m.lambda = b.lambda;
      f.m.cox = 3.45314379969e-11 / 2e-8;
      f.h.l = 2e-6;
      f.h.tKp = 500 * f.m.cox * 1e-4;
      f.h.tVbi = type * 0.2;
      const double x0 = type * b.vgs, y0 = type * b.vbs, z0 = type * b.vds;
      f.rhsOld = {0, z0, x0, 0, y0};
      ASSERT_EQ(MOS2distoSetup(&f.m.gen, &f.ckt), 0);
      auto I = [&](double dx, double dy, double dz) {
        MOSchannel c{};
        c.vgs = type * (x0 + dx);
        c.vbs = type * (y0 + dy);
        c.vds = type * (z0 + dz);
        c.vt = 300.15 * 8.617330337217213e-5;
        MOS2channel(&f.m, &f.h, &c);
        return type * c.mode * c.cdrain;
      };
      struct Coef {
        const char* name;
        double stored;
        int a, b, c;
      } coefs[] = {{"idX2", f.h.idX2, 2, 0, 0},   {"idY2", f.h.idY2, 0, 2, 0},   {"idZ2", f.h.idZ2, 0, 0, 2},
                   {"idXY", f.h.idXY, 1, 1, 0},   {"idYZ", f.h.idYZ, 0, 1, 1},   {"idXZ", f.h.idXZ, 1, 0, 1},
                   {"idX3", f.h.idX3, 3, 0, 0},   {"idZ3", f.h.idZ3, 0, 0, 3},   {"idX2Z", f.h.idX2Z, 2, 0, 1},
                   {"idX2Y", f.h.idX2Y, 2, 1, 0}, {"idXZ2", f.h.idXZ2, 1, 0, 2}, {"idXYZ", f.h.idXYZ, 1, 1, 1}};
      double scale = 0;
      for (const Coef& k : coefs) scale = std::max(scale, std::fabs(k.stored));
      for (const Coef& k : coefs) {
        double numeric = taylor(I, k.a, k.b, k.c, 1e-3);
        EXPECT_NEAR(k.stored, numeric, 2e-3 * scale + 1e-14) << b.what << ", type " << type << ": " << k.name;
      }
      if (std::string(b.what) == "cut off") {
        EXPECT_EQ(scale, 0.0);
      }
    }
  }
}

// Biases the device in saturation. A 1 mV gate-only first-order response then makes request 4 give
// idX2*(1e-3)^2 = idX2*1e-6 of drain current, subtracted at the drain slot and added at the source
// slot.
TEST(MosDisto, SecondHarmonicCurrentsAreTheTaylorProducts) {
  Fixture f(1);
  f.rhsOld = {0, 3, 2, 0, -0.5};
  ASSERT_EQ(MOS1distoSetup(&f.m.gen, &f.ckt), 0);
  // F1 response: 1 mV on the gate only, so only x moves.
  std::vector<double> re = {0, 0, 1e-3, 0, 0}, im(5, 0.0);
  MOSdistoResponses r{re.data(), im.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  f.ckt.CKTangularFreq = 0;
  ASSERT_EQ(MOSdistoCurrents(4, &f.m.gen, &f.ckt, &r), 0);
  double expected = f.h.idX2 * 1e-6;  // the drain current term
  EXPECT_NEAR(f.rhs[1], -expected, 1e-18);
  EXPECT_NEAR(f.rhs[3], expected, 1e-18);
  // Requests outside 4..8 change nothing.
  std::vector<double> before = f.rhs;
  // Each rejected request returns E_BADPARM, and rhs must still compare equal element by element
  // afterwards.
  for (int req : {0, 1, 2, 3, 9, 10}) EXPECT_EQ(MOSdistoCurrents(req, &f.m.gen, &f.ckt, &r), E_BADPARM);
  EXPECT_EQ(f.rhs, before);
}

}  // namespace

namespace {

// Checks the noise terms for each nlev. nlev 3 scales the channel conductance by beta and the
// bias, and nlev 2 takes it from gm. An unknown nlev leaves flicker at 1, and the temperature
// depends on tempGiven, dtemp and the level.
TEST(MosNoise, SourceTermsByLevelAndSelection) {
  Fixture f(1);
  std::vector<double> states(MOSnumStates, 0.0);
  f.ckt.CKTstates[0] = states.data();
  f.ckt.CKTcircTemp = 300.15;
  f.m.kf = 1e-25;
  f.m.af = 1;
  f.m.gdsnoi = 1;
  f.h.mode = 1;
  f.h.von = 0.7;
  // vgs 2.0 minus von 0.7 gives Vgt = 1.3, matching vdsat.
  f.h.vdsat = 1.3;
  f.h.gm = 4e-4;
  f.h.id = 2e-4;
  f.h.drainconductance = 0.1;
  states[MOSvgs] = 2.0;
  states[MOSvds] = 3.0;  // saturation: Vd >= Vgt
  MOSnoiseTerms t;

  f.m.nlev = 3;
  MOSnoiseSources(&f.m, &f.h, &f.ckt, 1e3, false, &t);
  // beta = 2e-5 * 2 * 10e-6 / 1e-6 = 4e-4, so saturation expects (2/3)*4e-4*1.3 ≈ 3.47e-4.
  const double beta = f.h.tKp * f.h.m * f.h.w / f.h.l;
  EXPECT_NEAR(t.channelG, (2.0 / 3.0) * beta * 1.3, 1e-15) << "saturation: f = 1";
  EXPECT_DOUBLE_EQ(t.drainG, 0.1);
  states[MOSvds] = 0.65;  // half of Vgt: e = 1 - 0.65/1.3 = 0.5
  MOSnoiseSources(&f.m, &f.h, &f.ckt, 1e3, false, &t);
  // (1 + e + e^2)/(1 + e) with e = 0.5 is 1.75/1.5 ≈ 1.167 times the saturated value.
  EXPECT_NEAR(t.channelG, (2.0 / 3.0) * beta * 1.3 * (1 + 0.5 + 0.25) / 1.5, 1e-15);
  states[MOSvgs] = 0.5;
  MOSnoiseSources(&f.m, &f.h, &f.ckt, 1e3, false, &t);
  // vgs 0.5 is below von 0.7.
  EXPECT_EQ(t.channelG, 0.0) << "no channel noise below turn-on";

  f.m.nlev = 2;
  MOSnoiseSources(&f.m, &f.h, &f.ckt, 1e3, false, &t);
  // (2/3)*gm = 2.67e-4, independent of the state voltages.
  EXPECT_NEAR(t.channelG, (2.0 / 3.0) * 4e-4, 1e-18);
  // kf*gm^2 over 2*w*f*l*cox, at f = 1 kHz.
  EXPECT_NEAR(t.flicker, 1e-25 * 4e-4 * 4e-4 / (2 * 10e-6 * 1e3 * 1e-6 * f.m.cox), 1e-30);
  f.m.nlev = 7;
  MOSnoiseSources(&f.m, &f.h, &f.ckt, 1e3, false, &t);
  EXPECT_EQ(t.flicker, 1.0) << "an unknown selection leaves the bare gain";

  // Level 1 without an oxide thickness uses the 1e-7 m oxide in the compatibility form.
  f.m.cox = 0;
  MOSnoiseSources(&f.m, &f.h, &f.ckt, 1e3, true, &t);
  // The fifth argument true selects the other flicker form; with cox = 0 its denominator uses a
  // fixed capacitance.
  EXPECT_NEAR(t.flicker, 1e-25 * 2 * std::pow(1e-4, 1) / (10e-6 * 1e3 * 1e-6 * 1.1924202101337491e-7), 1e-24);

  // Noise temperature: a given instance temperature is used as it is.
  f.h.tempGiven = true;
  f.h.temp = 400;
  MOSnoiseSources(&f.m, &f.h, &f.ckt, 1e3, true, &t);
  EXPECT_DOUBLE_EQ(t.temp, 400.0);
  f.h.tempGiven = false;
  f.h.dtemp = 5;
  MOSnoiseSources(&f.m, &f.h, &f.ckt, 1e3, true, &t);
  // 300.15 + dtemp 5.
  EXPECT_DOUBLE_EQ(t.temp, 305.15);
  f.m.level = 9;
  MOSnoiseSources(&f.m, &f.h, &f.ckt, 1e3, false, &t);
  // Level 9 with the flag false returns the circuit temperature without adding dtemp.
  EXPECT_DOUBLE_EQ(t.temp, 300.15);
}

}  // namespace
