#pragma once
// The analyses of the circuit engine and the operations they share: the operating point
// with its fall-backs, the transient step control, the small-signal point output, noise
// source evaluation, and the job records of each analysis kind. A program makes the
// analyses available by calling ANALregisterAll() once after ENGinit.

#include "cktdefs.h"
#include "tskdefs.h"

struct wordlist;

// Hands every analysis record of this library to the engine's table. 0 or the first error.
int ANALregisterAll();

// ---- operating point ---------------------------------------------------------------------

int CKToperatingPoint(CKTcircuit* ckt, unsigned firstMode, unsigned continueMode, int iterLimit);
int CKTdynamicGminStep(CKTcircuit* ckt, unsigned firstMode, unsigned continueMode, int iterLimit);
void CKTreportNonConvergence(CKTcircuit* ckt);

// The transient operating point (the last fall-back) and its command. The command takes
// the task of the current circuit (null without one) and the words after "optran".
int OPTRANrun(CKTcircuit* ckt, int error);
void com_optran(TSKtask* currentTask, const wordlist* words);
int OPTRANsetBreak(CKTcircuit* ckt, double time);
int OPTRANclearBreak(CKTcircuit* ckt);
// Settings of the fall-back (read by tests and the interpreter's listing).
struct OptranSettings {
  bool off;
  bool given;
  bool pending;
  unsigned char noopiter;
  int gminsteps;
  int srcsteps;
  double step;
  double finalTime;
  double rampTime;
};
OptranSettings* OPTRANsettings();

// ---- transient -------------------------------------------------------------------------------

struct TRANjob {
  JOB head;
  double TRANfinalTime;  // tstop
  double TRANstep;       // tstep
  double TRANmaxStep;    // tmax
  double TRANinitTime;   // tstart
  unsigned TRANmode;     // uic bit only
  void* TRANplot;
};
int TRANsetParm(CKTcircuit* ckt, JOB* job, int id, IFvalue* value);
int TRANaskQuest(CKTcircuit* ckt, JOB* job, int id, IFvalue* value);
int TRANinit(CKTcircuit* ckt, JOB* job);
int DCtran(CKTcircuit* ckt, int restart);
int CKTtruncationStep(CKTcircuit* ckt, double* step);

// ---- DC operating point and DC transfer curve ---------------------------------------------

int DCop(CKTcircuit* ckt, int restart);
int DCtrCurve(CKTcircuit* ckt, int restart);

// ---- AC ----------------------------------------------------------------------------------------

enum : int { SWEEP_DEC = 1, SWEEP_OCT = 2, SWEEP_LIN = 3 };

struct ACjob {
  JOB head;
  double ACstartFreq;
  double ACstopFreq;
  double ACfreqDelta;
  double ACsaveFreq;
  int ACstepType;
  int ACnumberSteps;
};
int ACan(CKTcircuit* ckt, int restart);
int CKTwriteAcPoint(CKTcircuit* ckt, double frequency, void* plot);

// ---- S-parameters -------------------------------------------------------------------------------------

struct SPjob {
  JOB head;
  double SPstartFreq;
  double SPstopFreq;
  double SPfreqDelta;
  double SPsaveFreq;
  int SPstepType;
  int SPnumberSteps;
  int SPdonoise;
  int SPcurrentPort;  // the port being excited, 1..N (0 when none)
};
int SPan(CKTcircuit* ckt, int restart);

// ---- transfer function ------------------------------------------------------------------------

enum : int { TF_OUT_NODES = 1, TF_OUT_SOURCE = 2, TF_IN_VOLTAGE = 4, TF_IN_CURRENT = 8 };
struct TFjob {
  JOB head;
  CKTnodeEntry* TFoutPos;
  CKTnodeEntry* TFoutNeg;
  IFuid TFoutSrc;
  IFuid TFinSrc;
  char* TFoutName;
  int TFflags;
};
int TFanal(CKTcircuit* ckt, int restart);

// ---- noise ----------------------------------------------------------------------------------------

enum : int { N_DENS = 1, N_CALC_INT = 2 };       // modes
enum : int { N_OPEN = 1, N_CALC = 2, N_CLOSE = 3 };  // operations
enum : int { SHOTNOISE = 1, THERMNOISE = 2, N_GAIN = 3 };

struct NOISEjob {
  JOB head;
  CKTnodeEntry* output;
  CKTnodeEntry* outputRef;
  IFuid input;
  double NstartFreq;
  double NstopFreq;
  double NfreqDelta;
  double NsavFreq;  // saved point index
  double NsavOnoise;
  double NsavInoise;
  int NstpType;
  int NnumSteps;
  int NStpsSm;
};

// The noise data record shared with every device kind's noise operation.
struct Ndata {
  double freq;
  double lstFreq;
  double delFreq;
  double outNoiz;
  double inNoise;
  double GainSqInv;
  double lnGainInv;
  double lnFreq;
  double lnLastFreq;
  double delLnFreq;
  int outNumber;
  int numPlots;
  int prtSummary;
  double* outpVector;
  unsigned char* squaredFlags;  // null with squared output
  void* NplotPtr;
  IFuid* namelist;
  bool squared;
};
// The vector types the output layer gives to vectors whose names begin with "inoise" and
// with "onoise", chosen by the noise analysis before it opens each plot (the type codes of
// the output layer's vectors: 3/4 voltage/current, 5/6 their densities, 7/8 squared
// densities, 9/10 squared voltage/current).
extern int NOISEinputVectorType;
extern int NOISEoutputVectorType;
// Registers one more output name (devices call this when the noise evaluation opens).
void NOISEaddName(CKTcircuit* ckt, Ndata* data, const char* name);
int NOISEan(CKTcircuit* ckt, int restart);
int CKTnoiseEval(CKTcircuit* ckt, int mode, int operation, Ndata* data);

void noise_eval_source(double* density, double* logDensity, CKTcircuit* ckt, int kind, int node1, int node2,
                       double value);
void noise_eval_source_dtemp(double* density, double* logDensity, CKTcircuit* ckt, int kind, int node1, int node2,
                             double value, double deltaTemp);
void noise_eval_source_corr(double* density, double* logDensity, CKTcircuit* ckt, int kind, int node1, int node2,
                            double value1, int node3, int node4, double value2, double phase);
double noise_integrate(double density, double logDensity, double lastLogDensity, const Ndata* data);

// ---- sensitivity -------------------------------------------------------------------------------------------

enum : int { SENS_DEC = 13, SENS_OCT = 14, SENS_LIN = 15, SENS_DC = 16 };
struct SENSjob {
  JOB head;
  double SENSunused;
  double SENSstart;
  double SENSstop;
  int SENSstepType;
  int SENSpoints;
  CKTnodeEntry* SENSoutPos;
  CKTnodeEntry* SENSoutNeg;
  IFuid SENSoutSrc;
  char* SENSoutName;
  int SENSvoltageOut;
  double SENSextra[2];
};
int SENSan(CKTcircuit* ckt, int restart);
// The parameter name patterns of the sensitivity card ('*' and '?' wildcards); none
// selects every parameter.
void SENSnamePatterns(const wordlist* words);

// ---- pole-zero ------------------------------------------------------------------------------------------

enum : int { PZ_IN_VOL = 1, PZ_IN_CUR = 2 };
enum : int { PZ_DO_POLES = 1, PZ_DO_ZEROS = 2 };
struct PZjob {
  JOB head;
  int PZin_pos;
  int PZin_neg;
  int PZout_pos;
  int PZout_neg;
  int PZinput_type;
  int PZwhich;
  int PZnumswaps;  // sign of the determinant
  int PZbalance_col;
  int PZsolution_col;
  int PZnPoles;
  int PZnZeros;
  double* PZdrive_pptr;
  double* PZdrive_nptr;
};
int PZan(CKTcircuit* ckt, int restart);

// ---- distortion -------------------------------------------------------------------------------------

enum : int { D_SETUP = 1, D_TWOF1 = 4, D_THRF1 = 5, D_F1PF2 = 6, D_F1MF2 = 7, D_2F1MF2 = 8, D_RHSF1 = 9, D_RHSF2 = 10 };
struct DISTOjob {
  JOB head;
  double DstartF1;
  double DstopF1;
  double DfreqDelta;
  int DstepType;
  int DnumSteps;
  int Df2wanted;
  int Df2given;
  double Df2ovrF1;
  double Domega1;
  double Domega2;
  double* r1H1stF1;  // the seven present response pairs, n + 3 doubles each
  double* i1H1stF1;
  double* r2H11stF1;
  double* i2H11stF1;
  double* r3H11stF1;
  double* i3H11stF1;
  double* r1H1stF2;
  double* i1H1stF2;
  double* r1H1F1F2;
  double* i1H1F1F2;
  double* r1H1F1mF2;
  double* i1H1F1mF2;
  double* r1H12F1mF2;
  double* i1H12F1mF2;
};
int DISTOan(CKTcircuit* ckt, int restart);
// The distortion inputs of an independent source (which: 1 for F1, 2 for F2): true when
// given, with the magnitude and the phase in degrees. Filled by the source devices; none
// means no source has distortion inputs.
extern bool (*DISTOsourceInput)(CKTcircuit* ckt, GENinstance* inst, int which, double* magnitude, double* phase);
int CKTdistoEval(CKTcircuit* ckt, int mode);

// ---- services of the front end -------------------------------------------------------------------------

// What the analyses ask of the command interpreter and the measurement layer; an empty
// entry means the service is not there (no stop requests, no measurements).
struct ANALfrontHooks {
  // The times of the `stop when time ...` requests (above 0); returns their count and a
  // newly allocated array (freed with tfree).
  int (*stopTimes)(double** times);
  // The measurements of an analysis kind ("tran"): whether there are any, and whether all
  // of them have been fulfilled.
  bool (*hasMeasurements)(const char* analysis);
  bool (*measurementsDone)(const char* analysis);
  // Removes a shell variable (autostop without measurements).
  void (*unsetVariable)(const char* name);
};
extern ANALfrontHooks ANALhook;

// Safe-operating-area checks of the device kinds: reset every kind's warning counts, and
// check every kind with models (in transient and DC modes).
void ANALsoaReset(CKTcircuit* ckt);
int ANALsoaCheck(CKTcircuit* ckt);

// ---- helpers shared by the analyses -------------------------------------------------------------------

// The value-bearing parameter of an instance (principal real parameter, else "dc"): its
// identifier, or -1 when the kind has none.
int ANALvalueParm(int kind);
int ANALgetValue(CKTcircuit* ckt, GENinstance* inst, double* value);
int ANALsetValue(CKTcircuit* ckt, GENinstance* inst, double value);
// The kind of an instance (its model's kind).
inline int ANALkindOf(GENinstance* inst) { return inst->GENmodPtr->GENmodType; }
inline int ANALnode(GENinstance* inst, int terminal) { return *GENnodePtr(inst, terminal); }
