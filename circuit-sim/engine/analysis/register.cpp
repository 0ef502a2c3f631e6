// The analysis records of this library and their parameter setters and questions, handed
// to the engine's analysis table.

#include <cstring>

#include "analysis.h"

namespace {

// ---- AC ----------------------------------------------------------------------------------------

int sweepFlag(int* stepType, int id, int flag) {
  // Selects the sweep kind by its parameter id (1, 2 or 3) when the flag is set. Clearing a flag
  // resets the kind to 0 only if that flag is the one selected. With dec (1) selected, clearing
  // oct (2) leaves 1, while clearing dec leaves 0. The result is always OK.
  if (flag)
    *stepType = id;
  else if (*stepType == id)
    *stepType = 0;
  return OK;
}

// A start or stop frequency of a frequency sweep; a negative one is refused and left at 1.
int setSweepFrequency(double* field, double value, bool start) {
  // Zero is accepted and only a value below zero is refused. The message is stored as pending text
  // alongside the E_PARMVAL return. The field then holds 1 rather than its old value.
  if (value < 0) {
    setPendingErrorText(start ? "Frequency of < 0 is invalid for AC start" : "Frequency of < 0 is invalid for AC stop");
    *field = 1;
    return E_PARMVAL;
  }
  *field = value;
  return OK;
}

// Parameter ids are the numbers in acParms: 1 to 3 pick the sweep kind, 4 and 5 the frequency
// range, 6 the step count. The generic JOB is reinterpreted as the AC job, so it must be one
// created for this record. Unknown ids give E_BADPARM.
int acSetParm(CKTcircuit*, JOB* anal, int id, IFvalue* value) {
  ACjob* job = reinterpret_cast<ACjob*>(anal);
  switch (id) {
    case 1:
    case 2:
    // The flag's integer value decides between selecting and clearing, as sweepFlag describes.
    case 3: return sweepFlag(&job->ACstepType, id, value->iValue);
    case 4: return setSweepFrequency(&job->ACstartFreq, value->rValue, true);
    case 5: return setSweepFrequency(&job->ACstopFreq, value->rValue, false);
    // The step count is stored as given, with no range check.
    case 6: job->ACnumberSteps = value->iValue; return OK;
    default: return E_BADPARM;
  }
}

// Answers the same ids as acSetParm. A sweep flag reads 1 only when its kind is the selected one,
// so at most one of ids 1 to 3 reads 1 at a time.
int acAskQuest(CKTcircuit*, JOB* anal, int id, IFvalue* value) {
  ACjob* job = reinterpret_cast<ACjob*>(anal);
  switch (id) {
    case 1:
    case 2:
    case 3: value->iValue = job->ACstepType == id ? 1 : 0; return OK;
    case 4: value->rValue = job->ACstartFreq; return OK;
    case 5: value->rValue = job->ACstopFreq; return OK;
    case 6: value->iValue = job->ACnumberSteps; return OK;
    default: return E_BADPARM;
  }
}

// Each entry gives the keyword, the id that acSetParm and acAskQuest switch on, the type and a
// description. The entry order differs from the id order, so matching goes by id. acRecord's count
// of 6 equals the number of entries here.
const IFparm acParms[] = {
    {"start", 4, IOP(IF_REAL), "starting frequency"}, {"stop", 5, IOP(IF_REAL), "ending frequency"},
    {"numsteps", 6, IOP(IF_INTEGER), "number of frequencies"}, {"dec", 1, IP(IF_FLAG), "step by decades"},
    {"oct", 2, IP(IF_FLAG), "step by octaves"},               {"lin", 3, IP(IF_FLAG), "step linearly"},
};

// ---- TRAN ----------------------------------------------------------------------------------------

const IFparm tranParms[] = {
    {"tstart", 1, IP(IF_REAL), "starting time"},      {"tstop", 2, IP(IF_REAL), "ending time"},
    {"tstep", 3, IP(IF_REAL), "time step"},           {"tmax", 4, IP(IF_REAL), "maximum time step"},
    {"uic", 5, IP(IF_FLAG), "use initial conditions"},
};

// ---- TF ----------------------------------------------------------------------------------------------

int tfSetParm(CKTcircuit*, JOB* anal, int id, IFvalue* value) {
  TFjob* job = reinterpret_cast<TFjob*>(anal);
  switch (id) {
    // Output by node pair and output by source exclude each other. Setting either output node
    // marks node output and clears the source mark, and setting the output source does the
    // reverse, so whichever is set last decides.
    case 1:
      job->TFoutPos = value->nValue;
      job->TFflags = (job->TFflags | TF_OUT_NODES) & ~TF_OUT_SOURCE;
      return OK;
    case 2:
      job->TFoutNeg = value->nValue;
      job->TFflags = (job->TFflags | TF_OUT_NODES) & ~TF_OUT_SOURCE;
      return OK;
    case 3:
      job->TFoutSrc = value->uValue;
      job->TFflags = (job->TFflags | TF_OUT_SOURCE) & ~TF_OUT_NODES;
      return OK;
    // The input source leaves the output flags untouched.
    case 4: job->TFinSrc = value->uValue; return OK;
    case 5: job->TFoutName = value->sValue; return OK;
    default: return E_BADPARM;
  }
}
// TF answers no questions: every id, known or not, yields E_BADPARM.
int tfAskQuest(CKTcircuit*, JOB*, int, IFvalue*) { return E_BADPARM; }

// Ids do not follow entry order: outname is 5 and the sources are 3 and 4, matching the cases in
// tfSetParm.
const IFparm tfParms[] = {
    {"outpos", 1, IP(IF_NODE), "Positive output node"}, {"outneg", 2, IP(IF_NODE), "Negative output node"},
    {"outname", 5, IP(IF_STRING), "Name of output variable"}, {"outsrc", 3, IP(IF_INSTANCE), "Output source"},
    {"insrc", 4, IP(IF_INSTANCE), "Input source"},
};

// ---- NOISE --------------------------------------------------------------------------------------------

int noiseSetParm(CKTcircuit*, JOB* anal, int id, IFvalue* value) {
  NOISEjob* job = reinterpret_cast<NOISEjob*>(anal);
  // Ids follow noiseParms. Ids 8 to 10 select their step kind whatever value comes with them, so a
  // kind is never cleared here, only replaced by another.
  switch (id) {
    case 1: job->output = value->nValue; return OK;
    case 2: job->outputRef = value->nValue; return OK;
    case 3: job->input = value->uValue; return OK;
    case 4:
    case 5: {
      double& f = id == 4 ? job->NstartFreq : job->NstopFreq;
      // Zero and negative frequencies are both refused and leave 1 in the field, unlike the AC
      // setter, which accepts zero.
      if (value->rValue <= 0) {
        setPendingErrorText("Frequency of 0 is invalid");
        f = 1;
        return E_PARMVAL;
      }
      f = value->rValue;
      return OK;
    }
    case 6: job->NnumSteps = value->iValue; return OK;
    // Stored as given; noiseParms names it ptspersum, the number of frequency points per summary
    // report.
    case 7: job->NStpsSm = value->iValue; return OK;
    case 8: job->NstpType = SWEEP_DEC; return OK;
    case 9: job->NstpType = SWEEP_OCT; return OK;
    case 10: job->NstpType = SWEEP_LIN; return OK;
    default: return E_BADPARM;
  }
}

int noiseAskQuest(CKTcircuit*, JOB* anal, int id, IFvalue* value) {
  NOISEjob* job = reinterpret_cast<NOISEjob*>(anal);
  switch (id) {
    case 1: value->nValue = job->output; return OK;
    case 2: value->nValue = job->outputRef; return OK;
    case 3: value->uValue = job->input; return OK;
    case 4: value->rValue = job->NstartFreq; return OK;
    case 5: value->rValue = job->NstopFreq; return OK;
    case 6: value->iValue = job->NnumSteps; return OK;
    case 7: value->iValue = job->NStpsSm; return OK;
    // Each kind flag is answered as a comparison: 1 for the selected kind and 0 for the others.
    case 8: value->iValue = job->NstpType == SWEEP_DEC; return OK;
    case 9: value->iValue = job->NstpType == SWEEP_OCT; return OK;
    case 10: value->iValue = job->NstpType == SWEEP_LIN; return OK;
    default: return E_BADPARM;
  }
}

// Every entry is IOP, and noiseRecord's count of 10 equals their number.
const IFparm noiseParms[] = {
    {"output", 1, IOP(IF_STRING), "output noise summation node"},
    {"outputref", 2, IOP(IF_STRING), "output noise reference node"},
    {"input", 3, IOP(IF_STRING), "input noise source"},
    {"dec", 8, IOP(IF_FLAG), "step by decades"},
    {"oct", 9, IOP(IF_FLAG), "step by octaves"},
    {"lin", 10, IOP(IF_FLAG), "step linearly"},
    {"numsteps", 6, IOP(IF_INTEGER), "number of frequencies"},
    {"start", 4, IOP(IF_REAL), "starting frequency"},
    {"stop", 5, IOP(IF_REAL), "ending frequency"},
    {"ptspersum", 7, IOP(IF_INTEGER), "frequency points per summary report"},
};

// ---- DISTO ----------------------------------------------------------------------------------------------

int distoSetParm(CKTcircuit*, JOB* anal, int id, IFvalue* value) {
  DISTOjob* job = reinterpret_cast<DISTOjob*>(anal);
  switch (id) {
    case 1:
    case 2:
    // The step kind becomes the id itself (1 decades, 2 octaves, 3 linear, per distoParms),
    // whatever value is passed.
    case 3: job->DstepType = id; return OK;
    case 4:
    case 5: {
      double& f = id == 4 ? job->DstartF1 : job->DstopF1;
      // As in the noise setter, zero and negative values are refused and the frequency is left at
      // 1.
      if (value->rValue <= 0) {
        setPendingErrorText("Frequency of 0 is invalid");
        f = 1;
        return E_PARMVAL;
      }
      f = value->rValue;
      return OK;
    }
    case 6: job->DnumSteps = value->iValue; return OK;
    case 7:
      // Setting the ratio also marks the second frequency as wanted. Nothing here clears that
      // mark, and distoAskQuest reports the ratio but not the mark.
      job->Df2ovrF1 = value->rValue;
      job->Df2wanted = 1;
      return OK;
    default: return E_BADPARM;
  }
}

int distoAskQuest(CKTcircuit*, JOB* anal, int id, IFvalue* value) {
  DISTOjob* job = reinterpret_cast<DISTOjob*>(anal);
  switch (id) {
    case 1:
    case 2:
    case 3: value->iValue = job->DstepType == id; return OK;
    case 4: value->rValue = job->DstartF1; return OK;
    case 5: value->rValue = job->DstopF1; return OK;
    case 6: value->iValue = job->DnumSteps; return OK;
    case 7: value->rValue = job->Df2ovrF1; return OK;
    default: return E_BADPARM;
  }
}

const IFparm distoParms[] = {
    {"start", 4, IOP(IF_REAL), "starting frequency"}, {"stop", 5, IOP(IF_REAL), "ending frequency"},
    {"numsteps", 6, IOP(IF_INTEGER), "number of frequencies"}, {"dec", 1, IOP(IF_FLAG), "step by decades"},
    {"oct", 2, IOP(IF_FLAG), "step by octaves"},               {"lin", 3, IOP(IF_FLAG), "step linearly"},
    {"f2overf1", 7, IOP(IF_REAL), "ratio of F2 to F1"},
};

// ---- PZ ------------------------------------------------------------------------------------------------------

int pzSetParm(CKTcircuit*, JOB* anal, int id, IFvalue* value) {
  PZjob* job = reinterpret_cast<PZjob*>(anal);
  switch (id) {
    // Nodes are kept as their numbers, and a null node is stored as 0. pzAskQuest turns the
    // numbers back into nodes with CKTnum2nod.
    case 1: job->PZin_pos = value->nValue ? value->nValue->number : 0; return OK;
    case 2: job->PZin_neg = value->nValue ? value->nValue->number : 0; return OK;
    case 3: job->PZout_pos = value->nValue ? value->nValue->number : 0; return OK;
    case 4: job->PZout_neg = value->nValue ? value->nValue->number : 0; return OK;
    case 5:
    case 6:
      // The input type becomes the id minus 4, so vol gives 1 and cur gives 2. A cleared flag
      // leaves the previous choice in place.
      if (value->iValue) job->PZinput_type = id - 4;
      return OK;
    case 7:
    case 8:
    case 9:
      // Likewise the wanted result becomes the id minus 6: pol gives 1, zer 2 and pz 3.
      if (value->iValue) job->PZwhich = id - 6;
      return OK;
    default: return E_BADPARM;
  }
}

int pzAskQuest(CKTcircuit* ckt, JOB* anal, int id, IFvalue* value) {
  PZjob* job = reinterpret_cast<PZjob*>(anal);
  switch (id) {
    case 1:
    case 2:
    case 3:
    case 4: {
      // Picks the stored number for the asked node id; id 3, for example, reads PZout_pos.
      int n = id == 1 ? job->PZin_pos : id == 2 ? job->PZin_neg : id == 3 ? job->PZout_pos : job->PZout_neg;
      value->nValue = CKTnum2nod(ckt, n);
      return OK;
    }
    case 5:
    // Reads 1 only for the flag matching the stored choice, using the same id offsets as
    // pzSetParm.
    case 6: value->iValue = job->PZinput_type == id - 4; return OK;
    case 7:
    case 8:
    case 9: value->iValue = job->PZwhich == id - 6; return OK;
    default: return E_BADPARM;
  }
}

// The entries have empty descriptions, and pzRecord's count of 9 equals their number.
const IFparm pzParms[] = {
    {"nodei", 1, IOP(IF_NODE), ""}, {"nodeg", 2, IOP(IF_NODE), ""}, {"nodej", 3, IOP(IF_NODE), ""},
    {"nodek", 4, IOP(IF_NODE), ""}, {"vol", 5, IOP(IF_FLAG), ""},   {"cur", 6, IOP(IF_FLAG), ""},
    {"pol", 7, IOP(IF_FLAG), ""},   {"zer", 8, IOP(IF_FLAG), ""},   {"pz", 9, IOP(IF_FLAG), ""},
};

// ---- SP ---------------------------------------------------------------------------------------------------------

int spSetParm(CKTcircuit*, JOB* anal, int id, IFvalue* value) {
  SPjob* job = reinterpret_cast<SPjob*>(anal);
  switch (id) {
    case 1:
    case 2:
    // Follows the same flag and frequency rules as AC through sweepFlag and setSweepFrequency.
    case 3: return sweepFlag(&job->SPstepType, id, value->iValue);
    case 4: return setSweepFrequency(&job->SPstartFreq, value->rValue, true);
    case 5: return setSweepFrequency(&job->SPstopFreq, value->rValue, false);
    case 6: job->SPnumberSteps = value->iValue; return OK;
    // Noise is turned on only by an integer value of exactly 1. Any other value, 2 included, turns
    // it off.
    case 7: job->SPdonoise = value->iValue == 1; return OK;
    default: return E_BADPARM;
  }
}

int spAskQuest(CKTcircuit*, JOB* anal, int id, IFvalue* value) {
  SPjob* job = reinterpret_cast<SPjob*>(anal);
  switch (id) {
    case 1:
    case 2:
    case 3: value->iValue = job->SPstepType == id; return OK;
    case 4: value->rValue = job->SPstartFreq; return OK;
    case 5: value->rValue = job->SPstopFreq; return OK;
    case 6: value->iValue = job->SPnumberSteps; return OK;
    case 7: value->iValue = job->SPdonoise; return OK;
    default: return E_BADPARM;
  }
}

// donoise is typed as both flag and integer, and spSetParm tests its integer value.
const IFparm spParms[] = {
    {"start", 4, IOP(IF_REAL), "starting frequency"}, {"stop", 5, IOP(IF_REAL), "ending frequency"},
    {"numsteps", 6, IOP(IF_INTEGER), "number of frequencies"}, {"dec", 1, IP(IF_FLAG), "step by decades"},
    {"oct", 2, IP(IF_FLAG), "step by octaves"},               {"lin", 3, IP(IF_FLAG), "step linearly"},
    {"donoise", 7, IP(IF_FLAG | IF_INTEGER), "do SP noise"},
};

// ---- SENS --------------------------------------------------------------------------------------------------------

int sensSetParm(CKTcircuit*, JOB* anal, int id, IFvalue* value) {
  SENSjob* job = reinterpret_cast<SENSjob*>(anal);
  switch (id) {
    // Choosing the positive output node also clears any negative node, selects voltage output and
    // resets the step kind to DC. So outpos must be set before outneg and before dec, oct or lin,
    // or those settings are lost.
    case 2:
      job->SENSoutPos = value->nValue;
      job->SENSoutNeg = nullptr;
      job->SENSvoltageOut = 1;
      job->SENSstepType = SENS_DC;
      return OK;
    case 3: job->SENSoutNeg = value->nValue; return OK;
    // Choosing a source current as output likewise resets the step kind to DC, so it too must come
    // before a sweep kind.
    case 4:
      job->SENSoutSrc = value->uValue;
      job->SENSvoltageOut = 0;
      job->SENSstepType = SENS_DC;
      return OK;
    case 5: job->SENSoutName = value->sValue; return OK;
    case 10: job->SENSstart = value->rValue; return OK;
    case 11: job->SENSstop = value->rValue; return OK;
    case 12: job->SENSpoints = value->iValue; return OK;
    case 13:
    case 14:
    case 15:
    // The step kind becomes the id itself, 13 to 16; the flag value is not consulted.
    case 16: job->SENSstepType = id; return OK;
    case 17:
    // Ids 17 and 18 fill the two extra slots at index 0 and 1; sensParms has no entry for them.
    case 18: job->SENSextra[id - 17] = value->rValue; return OK;
    default: return E_BADPARM;
  }
}

// The output ids 2 to 5 are not answered and give E_BADPARM, like unknown ids.
int sensAskQuest(CKTcircuit*, JOB* anal, int id, IFvalue* value) {
  SENSjob* job = reinterpret_cast<SENSjob*>(anal);
  switch (id) {
    case 10: value->rValue = job->SENSstart; return OK;
    case 11: value->rValue = job->SENSstop; return OK;
    case 12: value->iValue = job->SENSpoints; return OK;
    case 13:
    case 14:
    case 15:
    case 16: value->iValue = job->SENSstepType == id; return OK;
    case 17:
    case 18: value->rValue = job->SENSextra[id - 17]; return OK;
    default: return E_BADPARM;
  }
}

// The 11 entries equal sensRecord's count. The ids jump from 5 to 10 and end at 16.
const IFparm sensParms[] = {
    {"outpos", 2, IOP(IF_NODE), "output positive node"},  {"outneg", 3, IOP(IF_NODE), "output negative node"},
    {"outsrc", 4, IOP(IF_INSTANCE), "output current"},    {"outname", 5, IOP(IF_STRING), "Name of output variable"},
    {"start", 10, IOP(IF_REAL), "starting frequency"},    {"stop", 11, IOP(IF_REAL), "ending frequency"},
    {"numsteps", 12, IOP(IF_INTEGER), "number of frequencies"}, {"dec", 13, IP(IF_FLAG), "step by decades"},
    {"oct", 14, IP(IF_FLAG), "step by octaves"},          {"lin", 15, IP(IF_FLAG), "step linearly"},
    {"dc", 16, IP(IF_FLAG), "analysis at DC"},
};

// OP and DC answer no questions; ANALregisterAll makes these their records' askQuest.
int opAskQuest(CKTcircuit*, JOB*, int, IFvalue*) { return E_BADPARM; }
int dcAskQuest(CKTcircuit*, JOB*, int, IFvalue*) { return E_BADPARM; }

// Each record lists name, description, parameter count, parameter table, job size, domain, a
// further integer, setter, question function, optional init and run function. Each count here
// equals its table's number of entries, so adding a parameter means changing both.
SPICEanalysis acRecord = {"AC", "A.C. Small signal analysis", 6, acParms, sizeof(ACjob), FREQUENCYDOMAIN, 1,
                          acSetParm, acAskQuest, nullptr, ACan};
// Transient uses setter, question and init functions from outside this file. Of the records built
// in this file, it alone has an init function.
SPICEanalysis tranRecord = {"TRAN", "Transient analysis", 5, tranParms, sizeof(TRANjob), TIMEDOMAIN, 1,
                            TRANsetParm, TRANaskQuest, TRANinit, DCtran};
SPICEanalysis tfRecord = {"TF", "transfer function analysis", 5, tfParms, sizeof(TFjob), NODOMAIN, 0,
                          tfSetParm, tfAskQuest, nullptr, TFanal};
SPICEanalysis noiseRecord = {"NOISE", "Noise analysis", 10, noiseParms, sizeof(NOISEjob), FREQUENCYDOMAIN, 1,
                             noiseSetParm, noiseAskQuest, nullptr, NOISEan};
SPICEanalysis distoRecord = {"DISTO", "Small signal distortion analysis", 7, distoParms, sizeof(DISTOjob),
                             FREQUENCYDOMAIN, 1, distoSetParm, distoAskQuest, nullptr, DISTOan};
SPICEanalysis pzRecord = {"PZ", "pole-zero analysis", 9, pzParms, sizeof(PZjob), NODOMAIN, 1, pzSetParm,
                          pzAskQuest, nullptr, PZan};
SPICEanalysis spRecord = {"SP", "S-Parameters analysis", 7, spParms, sizeof(SPjob), FREQUENCYDOMAIN, 1, spSetParm,
                          spAskQuest, nullptr, SPan};
SPICEanalysis sensRecord = {"SENS", "Sensitivity analysis", 11, sensParms, sizeof(SENSjob), FREQUENCYDOMAIN, 1,
                            sensSetParm, sensAskQuest, nullptr, SENSan};
// Both start zeroed. ANALregisterAll fills them from the table's own OP and DC entries.
SPICEanalysis opRecord;
SPICEanalysis dcRecord;

}  // namespace

int ANALregisterAll() {
  // OP and DC keep the table's own records (names, parameters and setters) and gain their
  // run and question operations here.
  if (analInfo[ANAL_OP] != &opRecord) {
    opRecord = *analInfo[ANAL_OP];
    opRecord.askQuest = opAskQuest;
    opRecord.an_func = DCop;
  }
  // The copies are made before the loop below replaces the OP and DC table entries with pointers
  // to these records. On a later call the entries already point here, so the copy is skipped and
  // the records keep what they hold.
  if (analInfo[ANAL_DC] != &dcRecord) {
    dcRecord = *analInfo[ANAL_DC];
    dcRecord.askQuest = dcAskQuest;
    dcRecord.an_func = DCtrCurve;
  }
  struct {
    int index;
    SPICEanalysis* record;
  } all[] = {{ANAL_AC, &acRecord}, {ANAL_DC, &dcRecord}, {ANAL_OP, &opRecord},
             {ANAL_TRAN, &tranRecord}, {ANAL_TF, &tfRecord}, {ANAL_NOISE, &noiseRecord}, {ANAL_DISTO, &distoRecord}, {ANAL_PZ, &pzRecord}, {ANAL_SP, &spRecord}, {ANAL_SENS, &sensRecord}};
  // Registers in the listed order and stops at the first error, returning its code; records
  // registered before it stay in the table.
  for (auto& a : all) {
    int err = ANALregister(a.index, a.record);
    if (err) return err;
  }
  return OK;
}
