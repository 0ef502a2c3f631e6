#pragma once
// Step bookkeeping shared by the transient analysis and the transient operating point.

#include "cktdefs.h"

// Frees the accepted-time list and starts it anew with SIZE entries when the circuit holds
// lossy-line models (the only readers of the list).
void TRANresetTimePoints(CKTcircuit* ckt, int size);
// Appends an accepted time to the list (when it exists), growing it as needed.
void TRANrecordTimePoint(CKTcircuit* ckt, double time);
// State vector DEST := state vector SRC, when both exist.
void TRANcopyState(CKTcircuit* ckt, int dest, int src);
// Shifts the step history and rotates the state vectors by one position.
void TRANshiftHistory(CKTcircuit* ckt);
// Removes the first breakpoint of the circuit's table.
void TRANclearBreak(CKTcircuit* ckt);
