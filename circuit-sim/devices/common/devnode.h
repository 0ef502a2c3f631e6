#pragma once
// Set-up helpers for the nodes a device makes itself, and the guard of queries that need
// set-up or temperature results.

#include "cktdefs.h"

// Makes the internal node behind terminal TERMINAL (counted from 1) of an instance, named
// from the instance name and SUFFIX, unless *NODE already holds one (a number other than 0
// and other than TERMINAL's node). With the copy-nodesets option the terminal's nodeset is
// copied to the new node. Returns 0 or the node-making error.
int DEVinternalNode(CKTcircuit* ckt, GENinstance* inst, int terminal, const char* suffix, int* node);

// Makes or joins an internal node: with NEEDED false the node is the terminal's own.
int DEVinternalNodeIf(CKTcircuit* ckt, GENinstance* inst, bool needed, int terminal, const char* suffix, int* node);

// Removes a node DEVinternalNode made (any number above 0 other than the terminal's) and
// resets the number to 0.
void DEVinternalNodeDelete(CKTcircuit* ckt, GENinstance* inst, int terminal, int* node);

// Guards of the ask operations. A quantity held in the state vectors exists only after
// set-up, one computed by the temperature step only after it; asking earlier is an error
// with a text naming the instance and the quantity, never a read of nothing.
//   DEVaskStates: the instance's state block, or null after reporting the error.
const double* DEVaskStates(const CKTcircuit* ckt, const GENinstance* inst, const char* what);
//   DEVaskTemperatureReady: false (after reporting) while TEMP (kelvin) was never computed.
bool DEVaskTemperatureReady(const GENinstance* inst, double temp, const char* what);
// The code those guards stand for.
constexpr int E_ASKNOTREADY = E_BADPARM;
