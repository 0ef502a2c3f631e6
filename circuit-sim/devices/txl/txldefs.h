#pragma once
// Single lossy line records and operations.
#include <cstdint>

#include "devcommon.h"

// Voltage and slope of one node at the last accepted time point, shared by every line of
// one circuit whose terminal carries that node name.
struct TXLnode {
  double V;
  double dV;  // volts per picosecond
};

// One accepted time point of a line's history (times in picoseconds, 64-bit so that long
// runs do not overflow).
struct TXLpoint {
  TXLpoint* next;
  int64_t time;
  double v_i, v_o, i_i, i_o;
};

// One pole-residue term of a rational approximation with its two convolution values.
struct TXLterm {
  double c, x, cnv_i, cnv_o;
};

struct TXLline {
  int lossless;
  int extrapolate;
  double ratio;
  double taul;    // delay in picoseconds
  double sqtCdL;  // Y0
  double h2aten, h3aten, h1C;
  double h1e[3];
  int complexPair;
  TXLnode* viNode;
  TXLnode* voNode;
  TXLterm h1t[3], h2t[3], h3t[6];
  TXLpoint* head;
  TXLpoint* tail;
  double dc1, dc2;
};

struct TXLnodeTable;

struct TXLmodel {
  GENmodel gen;
  double R, L, G, C, length;
  bool rGiven, lGiven, gGiven, cGiven, lengthGiven;
};

struct TXLinstance {
  GENinstance gen;  // Y+ (near end) in gen.GENnode[0]
  int farNode;      // Y-
  double length;
  int branch1, branch2;
  TXLline* accepted;
  TXLline* working;
  IFuid nearName, farName;
  TXLnodeTable* nodes;  // the node table of the instance's circuit
  double *nearNear, *nearFar, *farNear, *farFar, *b1Near, *b2Far, *farB2, *nearB1, *b1B1, *b2B2, *b1Far, *b2Near,
      *b1B2, *b2B1;
  bool lengthGiven, historyStarted;
};

inline int TXLnear(const TXLinstance* h) { return h->gen.GENnode[0]; }

int TXLelements(TXLinstance* h, DEVelem* out);
int TXLsetup(SMPmatrix* matrix, GENmodel* models, CKTcircuit* ckt, int* states);
int TXLunsetup(GENmodel* models, CKTcircuit* ckt);
int TXLload(GENmodel* models, CKTcircuit* ckt);
int TXLdelete(GENinstance* inst);
// Copies the working values of one line copy into the other; E_PANIC when the two copies
// disagree on their history.
int TXLcopyLine(TXLline* from, TXLline* to);
// Releases the history points of a line (shared by both copies).
void TXLfreeHistory(TXLline* line);
// The node table of a circuit for one family of lines (0 single, 1 coupled): found or
// created, and released by the last line using it.
TXLnodeTable* TXLtableOf(CKTcircuit* ckt, int family = 0);
void TXLreleaseTable(TXLnodeTable* table);
TXLnode* TXLfindNode(TXLnodeTable* table, const char* name);
