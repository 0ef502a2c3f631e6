#pragma once
// The independent voltage source ("Vsource").
struct SPICEdev;
struct GENmodel;
struct CKTcircuit;
struct CMat;
SPICEdev* get_vsrc_info();
int VSRCregister();
struct GENinstance;
// The distortion input of an instance (WHICH 1 for F1, 2 for F2): true when given, with the
// magnitude and the phase in degrees.
bool VSRCdistoInput(GENinstance* inst, int which, double* magnitude, double* phase);
// Operations of the S-parameter analysis: the port reference matrices (z0, 1/sqrt(z0) and
// its reciprocal on the diagonals of the three matrices of the port count) and the port
// excitation (1 at the branch of the active port).
int VSRCspinit(GENmodel* models, CKTcircuit* ckt, CMat* zref, CMat* gn, CMat* gninv);
int VSRCspupdate(GENmodel* models, CKTcircuit* ckt, int activePort);
