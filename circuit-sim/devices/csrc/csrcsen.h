/*
 * Declares, for each of the four linear controlled sources, a sensitivity set-up, a DC and
 * transient sensitivity load and an AC sensitivity load. The VCCS and VCVS device records install
 * their three matching functions through these declarations.
 */
#pragma once
// Sensitivity operations of the linear controlled sources (gain parameter).
#include "devdefs.h"

int VCCSsenSetup(SENstruct* info, GENmodel* models);
int VCVSsenSetup(SENstruct* info, GENmodel* models);
int CCCSsenSetup(SENstruct* info, GENmodel* models);
int CCVSsenSetup(SENstruct* info, GENmodel* models);
int VCCSsenLoad(GENmodel* models, CKTcircuit* ckt);
int VCVSsenLoad(GENmodel* models, CKTcircuit* ckt);
int CCCSsenLoad(GENmodel* models, CKTcircuit* ckt);
int CCVSsenLoad(GENmodel* models, CKTcircuit* ckt);
int VCCSsenAcLoad(GENmodel* models, CKTcircuit* ckt);
int VCVSsenAcLoad(GENmodel* models, CKTcircuit* ckt);
int CCCSsenAcLoad(GENmodel* models, CKTcircuit* ckt);
int CCVSsenAcLoad(GENmodel* models, CKTcircuit* ckt);
