#pragma once
// The independent current source ("Isource").
struct SPICEdev;
SPICEdev* get_isrc_info();
int ISRCregister();
struct GENinstance;
// The distortion input of an instance (WHICH 1 for F1, 2 for F2): true when given, with the
// magnitude and the phase in degrees.
bool ISRCdistoInput(GENinstance* inst, int which, double* magnitude, double* phase);
