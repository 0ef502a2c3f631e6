// The node list: one entry per equation, ground first. Node creation, lookup, removal of
// device-local nodes and the node operations of the simulator interface.

#include "alloc.h"
#include "cktdefs.h"
#include "enghooks.h"
#include "frontend.h"
#include "hash.h"

namespace {

// The name index keeps the first node of each name, as a walk of the list would find it.
void indexName(CKTcircuit* ckt, CKTnodeEntry* node) {
  // Unnamed nodes are skipped, as is every node of a circuit that has no name table.
  if (node->name && ckt->CKTnodeTable) cvhash_insert(ckt->CKTnodeTable, node->name, node);
}

void unindexName(CKTcircuit* ckt, CKTnodeEntry* node) {
  // Acts only when the index points at this very node. The name then moves to the next node in the
  // list that holds the same name pointer, matched by identity, so lookups still find a node that
  // remains.
  if (!node->name || !ckt->CKTnodeTable || cvhash_find(ckt->CKTnodeTable, node->name) != node) return;
  cvhash_delete(ckt->CKTnodeTable, node->name);
  for (CKTnodeEntry* n = ckt->CKTnodeHead; n; n = n->next)
    if (n != node && n->name == node->name) {
      cvhash_insert(ckt->CKTnodeTable, n->name, n);
      break;
    }
}

CKTnodeEntry* newEntry(int type) {
  CKTnodeEntry* n = TMALLOC(CKTnodeEntry, 1);
  n->type = type;
  return n;
}

// The ground entry is created lazily as number 0 and becomes both head and tail, so every later
// node is appended after it.
void ensureGround(CKTcircuit* ckt) {
  if (ckt->CKTnodeHead) return;
  CKTnodeEntry* g = newEntry(SP_VOLTAGE);
  g->number = 0;
  ckt->CKTnodeHead = ckt->CKTnodeTail = g;
}

int makeNode(CKTcircuit* ckt, CKTnodeEntry** node, IFuid basename, const char* suffix, int type) {
  CKTnodeEntry* mine = newEntry(type);
  IFuid uid = nullptr;
  CKTnodeEntry* existing = nullptr;
  int err = ENGfrontEnd()->IFmakeUid(ckt, &uid, basename, const_cast<char*>(suffix), UID_SIGNAL, &existing);
  if (err) {
    tfree(mine);
    if (node) *node = existing;
    return err;
  }
  mine->name = uid;
  CKTlinkEq(ckt, mine);
  indexName(ckt, mine);
  if (node) *node = mine;
  return OK;
}

}  // namespace

// The entry is neither numbered nor linked; the caller must pass it to CKTlinkEq to give it an
// equation.
int CKTmkNode(CKTcircuit* ckt, CKTnodeEntry** node) {
  (void)ckt;
  *node = newEntry(SP_VOLTAGE);
  return OK;
}

// Ground is ensured first so that the tail is never null. The number is the counter before its
// post-increment: a counter of 5 gives node 5 and leaves 6.
int CKTlinkEq(CKTcircuit* ckt, CKTnodeEntry* node) {
  ensureGround(ckt);
  node->number = ckt->CKTnextEqNumber++;
  node->next = nullptr;
  ckt->CKTnodeTail->next = node;
  ckt->CKTnodeTail = node;
  return OK;
}

int CKTmkVolt(CKTcircuit* ckt, CKTnodeEntry** node, IFuid basename, const char* suffix) {
  return makeNode(ckt, node, basename, suffix, SP_VOLTAGE);
}

int CKTmkCur(CKTcircuit* ckt, CKTnodeEntry** node, IFuid basename, const char* suffix) {
  return makeNode(ckt, node, basename, suffix, SP_CURRENT);
}

int CKTdltNNum(CKTcircuit* ckt, int number) {
  // Only nodes numbered above the last set-up node may be removed. With a set-up tail of 10,
  // removing 11 goes ahead while 10 ends the program. The program also ends when there is no
  // set-up tail or when that tail is ground.
  if (!ckt->CKTsetupNodeTail || ckt->CKTsetupNodeTail->number == 0 || number <= ckt->CKTsetupNodeTail->number) {
    ENGprintf(stderr,
              "Internal Error: CKTdltNNum() removing a non device-local node, this will cause serious problems, "
              "please report this issue !\n");
    ENGterminate(1);
  }
  CKTnodeEntry* prev = nullptr;
  for (CKTnodeEntry* n = ckt->CKTnodeHead; n; prev = n, n = n->next) {
    if (n->number != number) continue;
    if (prev)
      prev->next = n->next;
    else
      ckt->CKTnodeHead = n->next;
    // When the last node is removed, the tail moves back to its predecessor.
    if (ckt->CKTnodeTail == n) ckt->CKTnodeTail = prev;
    unindexName(ckt, n);
    int err = ENGfrontEnd()->IFreleaseUid(ckt, n->name, UID_SIGNAL);
    tfree(n);
    // The equation counter drops by one for the removed node. A number that is not in the list
    // returns OK and changes nothing.
    ckt->CKTnextEqNumber--;
    return err;
  }
  return OK;
}

CKTnodeEntry* CKTnum2nod(CKTcircuit* ckt, int number) {
  for (CKTnodeEntry* n = ckt->CKTnodeHead; n; n = n->next)
    if (n->number == number) return n;
  return nullptr;
}

IFuid CKTnodName(CKTcircuit* ckt, int number) {
  // For an unknown number or an unnamed node this static text is returned, so callers must not
  // free or change what they get.
  static char unknown[] = "UNKNOWN NODE";
  CKTnodeEntry* n = CKTnum2nod(ckt, number);
  return (n && n->name) ? n->name : unknown;
}

int CKTnames(CKTcircuit* ckt, int* count, IFuid** names) {
  // Ground is excluded from the count: a counter of 4 means nodes 1 to 3, which gives three names.
  // The caller owns the array, which is null when there are no names.
  int n = ckt->CKTnextEqNumber - 1;
  *count = n;
  *names = n > 0 ? TMALLOC(IFuid, n) : nullptr;
  int i = 0;
  for (CKTnodeEntry* node = ckt->CKTnodeHead; node && i < n; node = node->next)
    if (node->number != 0) (*names)[i++] = node->name;
  return OK;
}

int CKTnewNode(CKTcircuit* ckt, CKTnodeEntry** node, IFuid name) {
  ensureGround(ckt);
  CKTnodeEntry* n = newEntry(SP_VOLTAGE);
  // The name is stored as given, without making a unique name, so two nodes may share one name.
  n->name = name;
  CKTlinkEq(ckt, n);
  indexName(ckt, n);
  if (node) *node = n;
  return OK;
}

int CKTground(CKTcircuit* ckt, CKTnodeEntry** node, IFuid name) {
  // If ground already has a name, E_EXISTS is returned together with the ground node. Otherwise
  // the unnamed ground, created if needed, takes NAME.
  if (ckt->CKTnodeHead) {
    if (ckt->CKTnodeHead->name) {
      if (node) *node = ckt->CKTnodeHead;
      return E_EXISTS;
    }
  } else {
    ensureGround(ckt);
  }
  ckt->CKTnodeHead->name = name;
  indexName(ckt, ckt->CKTnodeHead);
  if (node) *node = ckt->CKTnodeHead;
  return OK;
}

int CKTfndNode(CKTcircuit* ckt, CKTnodeEntry** node, IFuid name) {
  // A named lookup with a table uses the hash. Otherwise the list walk compares pointers by
  // identity, so a null name finds the first unnamed node.
  if (name && ckt->CKTnodeTable) {
    CKTnodeEntry* n = static_cast<CKTnodeEntry*>(cvhash_find(ckt->CKTnodeTable, name));
    if (!n) return E_NOTFOUND;
    if (node) *node = n;
    return OK;
  }
  for (CKTnodeEntry* n = ckt->CKTnodeHead; n; n = n->next)
    if (n->name == name) {
      if (node) *node = n;
      return OK;
    }
  return E_NOTFOUND;
}

static int terminalCount(GENinstance* inst) {
  int kind = inst->GENmodPtr->GENmodType;
  // An unknown device kind, or one without a terminal count, gives 0, so every terminal of it is
  // rejected.
  if (kind < 0 || kind >= DEVkindCount || !DEVices[kind] || !DEVices[kind]->DEVpublic.terms) return 0;
  return *DEVices[kind]->DEVpublic.terms;
}

int CKTbindNode(CKTcircuit* ckt, GENinstance* inst, int terminal, CKTnodeEntry* node) {
  (void)ckt;
  // Terminals are numbered from 1, and what is stored is the node's equation number, not the entry
  // itself.
  if (terminal < 1 || terminal > terminalCount(inst)) return E_NOTERM;
  *GENnodePtr(inst, terminal) = node->number;
  return OK;
}

int CKTterminalNode(CKTcircuit* ckt, GENinstance* inst, int terminal, CKTnodeEntry** node, IFuid* name) {
  if (terminal < 1 || terminal > terminalCount(inst)) return E_NOTERM;
  CKTnodeEntry* n = CKTnum2nod(ckt, *GENnodePtr(inst, terminal));
  if (!n) return E_NOTFOUND;
  if (node) *node = n;
  if (name) *name = n->name;
  return OK;
}

int CKTsetNodPm(CKTcircuit* ckt, CKTnodeEntry* node, int id, IFvalue* value, IFvalue* selector) {
  (void)ckt;
  (void)selector;
  if (!node) return E_BADPARM;
  // Ids 1 (nodeset) and 2 (initial condition) also set their given flag; id 3 replaces the node
  // type.
  switch (id) {
    case 1:
      node->nodeset = value->rValue;
      node->flags |= NODE_NODESET_GIVEN;
      return OK;
    case 2:
      node->ic = value->rValue;
      node->flags |= NODE_IC_GIVEN;
      return OK;
    case 3:
      node->type = value->iValue;
      return OK;
    default:
      return E_BADPARM;
  }
}

int CKTaskNodQst(CKTcircuit* ckt, CKTnodeEntry* node, int id, IFvalue* value, IFvalue* selector) {
  (void)ckt;
  (void)selector;
  if (!node) return E_BADPARM;
  switch (id) {
    case 1:
      value->rValue = node->nodeset;
      return OK;
    case 2:
      value->rValue = node->ic;
      return OK;
    case 3:
      value->iValue = node->type;
      return OK;
    default:
      return E_BADPARM;
  }
}

int CKTdltNod(CKTcircuit* ckt, CKTnodeEntry* node) { return CKTdltNNum(ckt, node->number); }
