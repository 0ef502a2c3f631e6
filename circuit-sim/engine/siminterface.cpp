// Models and instances through the simulator interface, and the interface record itself.

#include <cstring>

#include "alloc.h"
#include "cktdefs.h"
#include "corvane_version.h"
#include "enghooks.h"
#include "frontend.h"
#include "hash.h"
#include "tskdefs.h"
#include "wordlist.h"

namespace {

// Carries out the simulator interface's model and instance calls on top of the device registry.
// Each call finds the kind's record from the model's GENmodType and forwards to that record's
// operation. It returns E_BADPARM or E_UNSUPP when the kind is out of range or lacks the
// operation. Models and instances also live in the circuit's name tables: creation fills them,
// lookup reads them and model deletion empties them. SIMinfo gathers these calls with the circuit,
// node and analysis calls, and DEVregistryInit and ENGinit fill its device and analysis fields.
SPICEdev* kindOf(GENmodel* model) {
  int k = model->GENmodType;
  return (k >= 0 && k < DEVkindCount) ? DEVices[k] : nullptr;
}

}  // namespace

// Instance names are unique across the whole circuit, so a taken name returns the existing
// instance with E_EXISTS_BAIL. The new record is sized by the kind's DEVinstSize. It is pushed on
// the head of the model's list, so that list runs newest first.
int CKTcrtElt(CKTcircuit* ckt, GENmodel* model, GENinstance** inst, IFuid name) {
  if (!model) return E_NOMOD;
  GENinstance* existing = static_cast<GENinstance*>(cvhash_find(ckt->CKTinstTable, name));
  if (existing) {
    if (inst) *inst = existing;
    return E_EXISTS_BAIL;
  }
  SPICEdev* dev = kindOf(model);
  if (!dev || !dev->DEVinstSize) return E_UNSUPP;
  GENinstance* in = static_cast<GENinstance*>(tmalloc(static_cast<size_t>(*dev->DEVinstSize)));
  in->GENname = name;
  in->GENmodPtr = model;
  in->GENnextInstance = model->GENinstances;
  model->GENinstances = in;
  cvhash_insert(ckt->CKTinstTable, name, in);
  // Both the per-kind count and the total count grow by one for each instance created.
  ckt->CKTstat->STATdevNum[model->GENmodType]++;
  ckt->CKTstat->STATtotalDev++;
  if (inst) *inst = in;
  return OK;
}

// A taken model name returns the existing model and E_EXISTS before the kind is even checked. A
// new model goes at the head of its kind's list and into the model table.
int CKTmodCrt(CKTcircuit* ckt, int kind, GENmodel** model, IFuid name) {
  GENmodel* existing = static_cast<GENmodel*>(cvhash_find(ckt->CKTmodelTable, name));
  if (existing) {
    if (model) *model = existing;
    return E_EXISTS;
  }
  if (kind < 0 || kind >= DEVkindCount) return E_NOMOD;
  CKTgrowKinds(ckt);
  SPICEdev* dev = DEVices[kind];
  if (!dev || !dev->DEVmodSize) return E_UNSUPP;
  GENmodel* m = static_cast<GENmodel*>(tmalloc(static_cast<size_t>(*dev->DEVmodSize)));
  m->GENmodType = kind;
  m->GENmodName = name;
  m->GENnextModel = ckt->CKTmodelHeads[kind];
  ckt->CKTmodelHeads[kind] = m;
  cvhash_insert(ckt->CKTmodelTable, name, m);
  if (model) *model = m;
  return OK;
}

int CKTparam(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* selector) {
  (void)ckt;
  SPICEdev* dev = kindOf(inst->GENmodPtr);
  if (!dev || !dev->DEVparam) return E_BADPARM;
  return dev->DEVparam(id, value, inst, selector);
}

// On error the pending error text is used when there is one, otherwise the code's text. Strict
// mode prints it and terminates; otherwise it is printed only in debug mode. The error is returned
// either way.
int CKTask(CKTcircuit* ckt, GENinstance* inst, int id, IFvalue* value, IFvalue* selector) {
  SPICEdev* dev = kindOf(inst->GENmodPtr);
  if (!dev || !dev->DEVask) return E_BADPARM;
  int err = dev->DEVask(ckt, inst, id, value, selector);
  if (err) {
    char* text = takePendingErrorText();
    const char* shown = text ? text : errorCodeText(err);
    if (ENGstrictErrors()) {
      ENGprintf(stderr, "\nError: %s\n", shown);
      tfree(text);
      ENGterminate(1);
    }
    if (ENGcvdebug()) ENGprintf(stdout, "\nWarning: %s\n", shown);
    tfree(text);
  }
  return err;
}

GENinstance* CKTfndDev(CKTcircuit* ckt, IFuid name) {
  return static_cast<GENinstance*>(cvhash_find(ckt->CKTinstTable, name));
}

// Instances cannot be deleted one by one; they are freed only together with their model in
// CKTdltMod.
int CKTdltInst(CKTcircuit*, GENinstance*) { return E_UNSUPP; }

int CKTmodParam(CKTcircuit* ckt, GENmodel* model, int id, IFvalue* value, IFvalue* selector) {
  (void)ckt;
  (void)selector;
  SPICEdev* dev = kindOf(model);
  if (!dev || !dev->DEVmodParam) return E_BADPARM;
  return dev->DEVmodParam(id, value, model);
}

int CKTmodAsk(CKTcircuit* ckt, GENmodel* model, int id, IFvalue* value, IFvalue* selector) {
  (void)selector;
  SPICEdev* dev = kindOf(model);
  if (!dev || !dev->DEVmodAsk) return E_BADPARM;
  return dev->DEVmodAsk(ckt, model, id, value);
}

GENmodel* CKTfndMod(CKTcircuit* ckt, IFuid name) {
  return static_cast<GENmodel*>(cvhash_find(ckt->CKTmodelTable, name));
}

// Unlinks the model by walking its kind's list through the link pointers; a model not found on the
// list is still freed. Each instance's next link is read before the instance is freed, and every
// name is removed from its table and released through the front end.
int CKTdltMod(CKTcircuit* ckt, GENmodel* model) {
  int kind = model->GENmodType;
  GENmodel** pp = &ckt->CKTmodelHeads[kind];
  while (*pp && *pp != model) pp = &(*pp)->GENnextModel;
  if (*pp) *pp = model->GENnextModel;
  for (GENinstance* inst = model->GENinstances; inst;) {
    GENinstance* next = inst->GENnextInstance;
    void* held = cvhash_delete(ckt->CKTinstTable, inst->GENname);
    if (held != inst) ENGprintf(stderr, "ERROR, ouch nasal daemons ...\n");
    ENGfrontEnd()->IFreleaseUid(ckt, inst->GENname, UID_INSTANCE);
    tfree(inst);
    inst = next;
  }
  void* held = cvhash_delete(ckt->CKTmodelTable, model->GENmodName);
  if (held != model) ENGprintf(stderr, "ERROR, ouch nasal daemons ...\n");
  ENGfrontEnd()->IFreleaseUid(ckt, model->GENmodName, UID_MODEL);
  wordlist_free(model->defaults);
  tfree(model);
  return OK;
}

// Exact, case-sensitive match; the first entry with the keyword wins.
static const IFparm* findKeyword(const IFparm* table, int count, const char* keyword) {
  for (int i = 0; i < count; i++)
    if (strcmp(table[i].keyword, keyword) == 0) return &table[i];
  return nullptr;
}

// Maps the keyword to its parameter id in the kind's model table and forwards to CKTmodParam. A
// null count reads as zero entries, so placeholder kinds and unknown keywords give E_BADPARM.
int CKTsetModelParmByKeyword(const char* keyword, IFvalue* value, CKTcircuit* ckt, int kind, GENmodel* model) {
  if (kind < 0 || kind >= DEVkindCount) return E_BADPARM;
  const IFdevice& pub = DEVices[kind]->DEVpublic;
  const IFparm* p = findKeyword(pub.modelParms, pub.numModelParms ? *pub.numModelParms : 0, keyword);
  if (!p) return E_BADPARM;
  return CKTmodParam(ckt, model, p->id, value, nullptr);
}

// Same lookup in the instance parameter table, forwarding to CKTparam.
int CKTsetInstanceParmByKeyword(const char* keyword, IFvalue* value, CKTcircuit* ckt, int kind,
                                GENinstance* inst) {
  if (kind < 0 || kind >= DEVkindCount) return E_BADPARM;
  const IFdevice& pub = DEVices[kind]->DEVpublic;
  const IFparm* p = findKeyword(pub.instanceParms, pub.numInstanceParms ? *pub.numInstanceParms : 0, keyword);
  if (!p) return E_BADPARM;
  return CKTparam(ckt, inst, p->id, value, nullptr);
}

// ---- the interface record ----------------------------------------------------------------

namespace {

const IFparm nodeParms[] = {
    {"nodeset", 1, IP(IF_REAL), "suggested initial voltage"},
    {"ic", 2, IP(IF_REAL), "initial voltage"},
    {"type", 3, IP(IF_INTEGER), "output type of equation"},
};
const char* const specSigs[] = {"time"};

int deleteCircuit(CKTcircuit* ckt) { return CKTdestroy(ckt); }

}  // namespace

// The device count and array start empty and are set by refreshSimulatorRecord. The counts 3 and 1
// match the sizes of nodeParms and specSigs.
IFsimulator SIMinfo = {
    "corvane",
    "Circuit level simulation program",
    CORVANE_VERSION_TEXT,
    CKTinit,
    deleteCircuit,
    CKTnewNode,
    CKTground,
    CKTbindNode,
    CKTfndNode,
    CKTterminalNode,
    CKTsetNodPm,
    CKTaskNodQst,
    CKTdltNod,
    CKTcrtElt,
    CKTparam,
    CKTask,
    CKTfndDev,
    CKTdltInst,
    CKTmodCrt,
    CKTmodParam,
    CKTmodAsk,
    CKTfndMod,
    CKTdltMod,
    CKTnewTask,
    CKTnewAnal,
    CKTsetAnalPm,
    CKTaskAnalQ,
    CKTfndAnal,
    CKTfndTask,
    CKTdelTask,
    CKTrunTask,
    CKTtroubleText,
    0,
    nullptr,
    ANAL_COUNT,
    analInfo,
    3,
    nodeParms,
    1,
    specSigs,
};

// Stores the front end, then builds the registry, which also refreshes SIMinfo's device fields. It
// points SIMinfo at the analysis table before handing SIMinfo out.
int ENGinit(IFfrontEnd* frontend, IFsimulator** simulator) {
  SPfrontEnd = frontend;
  DEVregistryInit();
  SIMinfo.numAnalyses = spice_num_analysis();
  SIMinfo.analyses = spice_analysis_ptr();
  if (simulator) *simulator = &SIMinfo;
  return OK;
}
