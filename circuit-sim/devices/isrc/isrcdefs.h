/*
 * Holds the current source's data: a model that is only the generic header, and an instance with
 * its nodes, waveform, DC, AC and distortion settings. Each setting has a Given flag set by
 * ISRCparam and read by ISRCtemp to fill defaults. The enum gives the parameter ids shared by the
 * set and ask switches.
 */
#pragma once
// Independent current source records and operations.
#include "srcwave.h"

struct ISRCmodel {
  GENmodel gen;
};

struct ISRCinstance {
  GENinstance gen;  // I+ in gen.GENnode[0]
  int negNode;      // I-
  SRCwave wave;
  double dcValue, m, acPhase, acMag, acReal, acImag;
  double distoF1mag, distoF2mag, distoF1phase, distoF2phase;
  double current;  // value times m of the last load
  bool dcGiven, mGiven, acGiven, acMagGiven, acPhaseGiven, distoGiven, distoF1Given, distoF2Given;
};

// The positive node is the first generic node slot; the negative node is kept in its own field.
inline int ISRCpos(const ISRCinstance* h) { return h->gen.GENnode[0]; }

enum : int {
  ISRC_DC = 1, ISRC_M = 2, ISRC_AC_MAG = 3, ISRC_AC_PHASE = 4, ISRC_AC = 5, ISRC_PULSE = 6, ISRC_SINE = 7,
  ISRC_EXP = 8, ISRC_PWL = 9, ISRC_SFFM = 10, ISRC_NEG_NODE = 11, ISRC_POS_NODE = 12, ISRC_AC_REAL = 13,
  ISRC_AC_IMAG = 14, ISRC_FCN_TYPE = 15, ISRC_FCN_ORDER = 16, ISRC_FCN_COEFFS = 17, ISRC_POWER = 18,
  ISRC_D_F1 = 19, ISRC_D_F2 = 20, ISRC_VOLTS = 21, ISRC_AM = 22, ISRC_CURRENT = 23, ISRC_TRNOISE = 25,
  ISRC_TRRANDOM = 26,
};
