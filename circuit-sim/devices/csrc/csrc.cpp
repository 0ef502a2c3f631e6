// Common parts of the controlled sources and their registration.
#include "csrc.h"

#include "csrcdefs.h"
#include "devsens.h"

// Every controlled source shares one model type, and that model type holds only the generic part.
int CSRCmodelSize = sizeof(CSRCmodel);

namespace {
int noModelParms = 0;
}

// terms serves as both the terminal count and the name count. Every slot not set here stays zeroed
// for the caller to fill.
SPICEdev CSRCrecord(const char* name, const char* description, int* terms, const char* const* termNames,
                    int* parmCount, IFparm* parms, int* instSize) {
  SPICEdev d{};
  d.DEVpublic.name = name;
  d.DEVpublic.description = description;
  d.DEVpublic.terms = terms;
  d.DEVpublic.numNames = terms;
  d.DEVpublic.termNames = termNames;
  d.DEVpublic.numInstanceParms = parmCount;
  d.DEVpublic.instanceParms = parms;
  d.DEVpublic.numModelParms = &noModelParms;
  d.DEVpublic.flags = 1;
  d.DEVinstSize = instSize;
  d.DEVmodSize = &CSRCmodelSize;
  return d;
}

// Ids 201 to 206 are passed on as sensitivity outputs 1 to 6.
int CSRCsenOutput(CKTcircuit* ckt, int id, int p, IFvalue* value, IFvalue* select) {
  if (id < 201 || id > 206) return E_BADPARM;
  return DEVsenAsk(ckt, id - 200, p, value, select);
}

// The four sources are registered in order, and registration stops at the first error.
int CSRCregister() {
  int err = DEVregisterBuiltin("VCCS", get_vccs_info);
  if (!err) err = DEVregisterBuiltin("VCVS", get_vcvs_info);
  if (!err) err = DEVregisterBuiltin("CCCS", get_cccs_info);
  if (!err) err = DEVregisterBuiltin("CCVS", get_ccvs_info);
  return err;
}
