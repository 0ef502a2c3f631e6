/*
 * Declares the distortion-analysis helpers, each harmonic or intermodulation product as a separate
 * real-part and imaginary-part function that returns one double. The disto1 family takes the
 * coefficient c2, plus c3 for the third-order products, together with the responses it combines.
 * The disto3 family takes the two-index coefficients over x, y and z (xx to xz), the three-index
 * ones (xxx to xyz) for third-order products, and the responses of each of x, y and z. The 2F1-F2
 * case of disto3 needs so many inputs that it takes them bundled in a DistoInput3 record passed by
 * pointer.
 */
#pragma once
// Taylor-series helpers of the distortion analysis: the real or imaginary part of the
// harmonic and intermodulation components that a branch's series coefficients produce
// from the complex small-signal responses. A complex response is passed as its real part
// followed by its imaginary part.

double disto1_2f1_re(double c2, double r1r, double r1i);
double disto1_2f1_im(double c2, double r1r, double r1i);
// The third harmonic needs c3 as well as c2, and a further complex value w besides the F1 response
// r1.
double disto1_3f1_re(double c2, double c3, double r1r, double r1i, double wr, double wi);
double disto1_3f1_im(double c2, double c3, double r1r, double r1i, double wr, double wi);
// The sum product mixes the responses at both frequencies, r1 at F1 and r2 at F2.
double disto1_f1pf2_re(double c2, double r1r, double r1i, double r2r, double r2i);
double disto1_f1pf2_im(double c2, double r1r, double r1i, double r2r, double r2i);
// Besides r1 and r2, the 2F1-F2 product takes two further complex values, v and w, and both
// coefficients c2 and c3.
double disto1_2f1mf2_re(double c2, double c3, double r1r, double r1i, double r2r, double r2i, double vr, double vi,
                        double wr, double wi);
double disto1_2f1mf2_im(double c2, double c3, double r1r, double r1i, double r2r, double r2i, double vr, double vi,
                        double wr, double wi);

// The second harmonic over three variables uses only the six two-index coefficients and the F1
// responses of x, y and z.
double disto3_2f1_re(double xx, double yy, double zz, double xy, double yz, double xz, double x1r, double x1i,
                     double y1r, double y1i, double z1r, double z1i);
double disto3_2f1_im(double xx, double yy, double zz, double xy, double yz, double xz, double x1r, double x1i,
                     double y1r, double y1i, double z1r, double z1i);
// The third harmonic adds the ten three-index coefficients and a second set of responses, x2, y2
// and z2, to the inputs of the second harmonic.
double disto3_3f1_re(double xx, double yy, double zz, double xy, double yz, double xz, double xxx, double yyy,
                     double zzz, double xxy, double xxz, double xyy, double yyz, double xzz, double yzz, double xyz,
                     double x1r, double x1i, double y1r, double y1i, double z1r, double z1i, double x2r, double x2i,
                     double y2r, double y2i, double z2r, double z2i);
double disto3_3f1_im(double xx, double yy, double zz, double xy, double yz, double xz, double xxx, double yyy,
                     double zzz, double xxy, double xxz, double xyy, double yyz, double xzz, double yzz, double xyz,
                     double x1r, double x1i, double y1r, double y1i, double z1r, double z1i, double x2r, double x2i,
                     double y2r, double y2i, double z2r, double z2i);
double disto3_f1pf2_re(double xx, double yy, double zz, double xy, double yz, double xz, double x1r, double x1i,
                       double y1r, double y1i, double z1r, double z1i, double x2r, double x2i, double y2r, double y2i,
                       double z2r, double z2i);
double disto3_f1pf2_im(double xx, double yy, double zz, double xy, double yz, double xz, double x1r, double x1i,
                       double y1r, double y1i, double z1r, double z1i, double x2r, double x2i, double y2r, double y2i,
                       double z2r, double z2i);

// Input record of the three-variable 2F1-F2 helpers.
struct DistoInput3 {
  // Two-index coefficients, in the same order as the parameters of the other disto3 helpers.
  double xx, yy, zz, xy, yz, xz;
  // Three-index coefficients, also in the order the disto3_3f1 helpers take them.
  double xxx, yyy, zzz, xxy, xxz, xyy, yyz, xzz, yzz, xyz;
  double x1r, x1i, y1r, y1i, z1r, z1i;  // F1 responses
  double x2r, x2i, y2r, y2i, z2r, z2i;  // F2 responses
  double xvr, xvi, yvr, yvi, zvr, zvi;  // responses V
  double xwr, xwi, ywr, ywi, zwr, zwi;  // responses W
};
// IN must point to a record whose fields are all filled, since the helper reads its inputs only
// from there.
double disto3_2f1mf2_re(const DistoInput3* in);
double disto3_2f1mf2_im(const DistoInput3* in);
// Each term helper takes one real factor k and six complex values, p to u, each passed as its real
// part followed by its imaginary part.
double disto3_2f1mf2_term_re(double k, double pr, double pi, double qr, double qi, double rr, double ri, double sr,
                             double si, double tr, double ti, double ur, double ui);
double disto3_2f1mf2_term_im(double k, double pr, double pi, double qr, double qi, double rr, double ri, double sr,
                             double si, double tr, double ti, double ur, double ui);
