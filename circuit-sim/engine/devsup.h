#pragma once
// Numerical helpers that device models call inside their load and set-up operations:
// Newton-step limiting, the Meyer gate capacitances, the VDMOS gate-drain capacitance, the
// state predictor, the geometry helpers of the area calculation method, and the prefix of
// safe-operating-area warnings.

#include <cstdio>

struct CKTcircuit;
struct GENinstance;

double limvds(double vnew, double vold);
double pnjlim(double vnew, double vold, double vt, double vcrit, int* check);
double fetlim(double vnew, double vold, double vto);
double limitlog(double vnew, double vold, double tol, int* check);

void DEVmeyerCaps(double vgs, double vgd, double vgb, double von, double vdsat, double* capgs, double* capgd,
                  double* capgb, double phi, double cox);
void DEVvdmosGateCaps(double vgd, double cgdmin, double cgdmax, double a, double cgs, double* capgs, double* capgd);
double DEVpredictState(CKTcircuit* ckt, int state);

int ACMresistances(int acm, double LD, double LDIF, double HDIF, double s, double W, double XW, double RSH,
                   int NRSgiven, double RS, double RSC, double NRS, int NRDgiven, double RD, double RDC, double NRD,
                   double* Rsource, double* Rdrain);
int ACMsaturationCurrents(int acm, int CALCACM, int geo, double HDIF, double s, double W, double XW, double JS,
                          double JSW, int ADgiven, double AD, int PDgiven, double PD, int ASgiven, double AS,
                          int PSgiven, double PS, double* Isdrain, double* Issource);
int ACMjunctionCapacitances(int acm, int CALCACM, int geo, double HDIF, double s, double W, double XW, int ADgiven,
                            double AD, int PDgiven, double PD, int ASgiven, double AS, int PSgiven, double PS,
                            double CJ, double CJSW, double CJGATE, double* drainBottom, double* drainSidewall,
                            double* drainGate, double* sourceBottom, double* sourceSidewall, double* sourceGate);

// Writes the instance prefix and the caller's text to the safe-operating-area log (or
// standard output); returns the number of characters written.
int soa_printf(CKTcircuit* ckt, GENinstance* inst, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The log the front end opened for safe-operating-area messages (null: standard output).
extern FILE* soa_log_stream;
