/*
 * Gives every spelling the device families use for the mode word, the running-analysis word and
 * the circuit record's fields a single definition tied to one engine field. The MODE_ names take
 * their values from the engine's own constants, and the RUNNING_ names are plain bit literals. The
 * DEV_FIELDS list holds each accessor name with its type and the expression that reaches the
 * field, and one macro expansion turns every entry into an inline function. Several names can
 * therefore stand for one field, and a write through any of them is seen through all the others.
 */
#pragma once
// The transistor families describe the circuit record and the mode word with several
// spellings of their own. They are mapped here, once, onto the engine's names: family code
// may use either spelling and both reach the same field. Each accessor returns a reference,
// so it reads and writes alike.

#include "cktdefs.h"
#include "tskdefs.h"

// ---- mode word bits -------------------------------------------------------------------------

enum : unsigned {
  // Each MODE_ name has the value of the engine constant beside it, so a test such as mode &
  // MODE_AC gives the same answer as mode & MODEAC, and the two spellings can be mixed in one
  // expression.
  MODE_TRANSIENT = MODETRAN,
  MODE_AC = MODEAC,
  MODE_AC_NOISE = MODEACNOISE,
  MODE_DC_OP = MODEDCOP,
  MODE_TRAN_OP = MODETRANOP,
  MODE_DC_SWEEP = MODEDCTRANCURVE,
  MODE_DC = MODEDC,
  MODE_INIT_FLOAT = MODEINITFLOAT,
  MODE_INIT_JUNCTION = MODEINITJCT,
  MODE_INIT_FIX = MODEINITFIX,
  MODE_INIT_SMALL_SIGNAL = MODEINITSMSIG,
  MODE_INIT_TRANSIENT = MODEINITTRAN,
  MODE_INIT_PREDICT = MODEINITPRED,
  // This is the spelling of INITF, so comparing (mode & MODE_INIT_MASK) with a MODE_INIT_ value is
  // the same test as one written with INITF.
  MODE_INIT_MASK = INITF,
  MODE_USE_IC = MODEUIC,
};

// Bits of the running-analysis word.
enum : int {
  // These are bare literals, not engine constants, and they are tested against CKTactiveAnalysis.
  // devnoise.cpp tests 0x10 directly, so RUNNING_SP_NOISE has to keep that value.
  RUNNING_DC_OP = 0x1,
  RUNNING_DC_SWEEP = 0x2,
  RUNNING_AC = 0x4,
  RUNNING_TRANSIENT = 0x8,
  RUNNING_SP_NOISE = 0x10,
};

// ---- fields -----------------------------------------------------------------------------------

// DEV_FIELD(spelling, type, expression over the circuit `c`)
#define DEV_FIELDS(DEV_FIELD)                                            \
  DEV_FIELD(CKTanalysisMode, unsigned, c->CKTmodeWord)                   \
  DEV_FIELD(CKTmode, unsigned, c->CKTmodeWord)                           \
  DEV_FIELD(CKTrunningAnalysis, int, c->CKTactiveAnalysis)               \
  DEV_FIELD(CKTcurrentAnalysis, int, c->CKTactiveAnalysis)               \
  DEV_FIELD(CKTnumStates, int, c->CKTstateCount)                         \
  DEV_FIELD(CKTstate0, double*, c->CKTstates[0])                         \
  DEV_FIELD(CKTstate1, double*, c->CKTstates[1])                         \
  DEV_FIELD(CKTstate2, double*, c->CKTstates[2])                         \
  DEV_FIELD(CKTsimTime, double, c->CKTcurTime)                           \
  DEV_FIELD(CKTtime, double, c->CKTcurTime)                              \
  DEV_FIELD(CKTstep, double, c->CKTcurStep)                              \
  DEV_FIELD(CKTdelta, double, c->CKTcurStep)                             \
  DEV_FIELD(CKTprevStep, double, c->CKTpastSteps[1])                     \
  DEV_FIELD(CKTdeltaOld, double, c->CKTpastSteps[1])                     \
  DEV_FIELD(CKTintegCoeff0, double, c->CKTintegCoeffs[0])                \
  DEV_FIELD(CKTintegCoeff1, double, c->CKTintegCoeffs[1])                \
  DEV_FIELD(CKTorder, int, c->CKTintegOrder)                             \
  DEV_FIELD(CKTintOrder, int, c->CKTintegOrder)                          \
  DEV_FIELD(CKTmaxord, int, c->CKTintegMaxOrder)                         \
  DEV_FIELD(CKTintMethod, int, c->CKTintegMethod)                        \
  DEV_FIELD(CKTtemp, double, c->CKTcircTemp)                             \
  DEV_FIELD(CKTcircuitTemp, double, c->CKTcircTemp)                      \
  DEV_FIELD(CKTtnom, double, c->CKTnominalTemp)                          \
  DEV_FIELD(CKTnomTemp, double, c->CKTnominalTemp)                       \
  DEV_FIELD(CKTgmin, double, c->CKTgminValue)                            \
  DEV_FIELD(CKTreltol, double, c->CKTrelativeTol)                        \
  DEV_FIELD(CKTrelTolerance, double, c->CKTrelativeTol)                  \
  DEV_FIELD(CKTabstol, double, c->CKTcurrentTol)                         \
  DEV_FIELD(CKTabsTolerance, double, c->CKTcurrentTol)                   \
  DEV_FIELD(CKTvntol, double, c->CKTvoltageTol)                          \
  DEV_FIELD(CKTvoltTolerance, double, c->CKTvoltageTol)                  \
  DEV_FIELD(CKTchgtol, double, c->CKTchargeTol)                          \
  DEV_FIELD(CKTchargeTolerance, double, c->CKTchargeTol)                 \
  DEV_FIELD(CKTtrtol, double, c->CKTtruncFactor)                         \
  DEV_FIELD(CKTtrTolerance, double, c->CKTtruncFactor)                   \
  DEV_FIELD(CKTbypass, int, c->CKTbypassOn)                              \
  DEV_FIELD(CKTbypassEnabled, int, c->CKTbypassOn)                       \
  DEV_FIELD(CKTangularFrequency, double, c->CKTangularFreq)              \
  DEV_FIELD(CKTomega, double, c->CKTangularFreq)                         \
  DEV_FIELD(CKTsourceFactor, double, c->CKTsourceScale)                  \
  DEV_FIELD(CKTsolverMatrix, SMPmatrix*, c->CKTsolver)                   \
  DEV_FIELD(CKTmatrix, SMPmatrix*, c->CKTsolver)                         \
  DEV_FIELD(CKTcurrentJob, JOB*, c->CKTactiveJob)                        \
  DEV_FIELD(CKTcurJob, JOB*, c->CKTactiveJob)                            \
  DEV_FIELD(CKTsensitivity, void*, c->CKTsensData)                       \
  DEV_FIELD(CKTwarn, int, c->CKTsoaEnabled)                              \
  DEV_FIELD(CKTsoaCheckEnabled, int, c->CKTsoaEnabled)                   \
  DEV_FIELD(CKTmaxwarns, int, c->CKTsoaWarnLimit)                        \
  DEV_FIELD(CKTsoaMaxWarnings, int, c->CKTsoaWarnLimit)                  \
  DEV_FIELD(CKTsoaMaxWarns, int, c->CKTsoaWarnLimit)                     \
  DEV_FIELD(CKTnonconvCount, int, c->CKTnonconCount)                     \
  DEV_FIELD(CKTnonConvCount, int, c->CKTnonconCount)                     \
  DEV_FIELD(CKTnoncon, int, c->CKTnonconCount)                           \
  DEV_FIELD(CKTtroubleInstance, GENinstance*, c->CKTblameInstance)

// Each entry becomes name(c) returning a reference to its expression, so CKTdelta(ckt) = h writes
// ckt->CKTcurStep and CKTstep(ckt) then reads h. For CKTstate0 the reference is to the pointer
// slot CKTstates[0] itself, so assigning through it replaces the pointer rather than the data it
// points to.
#define DEV_FIELD_ACCESSOR(name, type, expr) \
  inline type& name(CKTcircuit* c) { return expr; }
// A spelling listed twice would define the same function twice and fail to compile. Two different
// spellings for one field are fine, because they are separate functions that return the same
// reference.
DEV_FIELDS(DEV_FIELD_ACCESSOR)
#undef DEV_FIELD_ACCESSOR

// The option that makes device set-ups copy a terminal's nodeset to the nodes they create.
inline bool CKTcopynodesets(const CKTcircuit* c) { return (c->CKTmodelFlags & CKTM_COPYNODESETS) != 0; }
