// Tree editing: appending, inserting, unlinking, relinking and deletion. Every edit keeps
// the list end links and the iteration handle of an ongoing walk right.

#include "AstNodes.h"

#include <iostream>

#include "TqFileLine.h"

namespace {
// dumpTreeFile compares this counter with the value it saved at its last dump to see whether
// anything changed.
void countEdit() { ++TNCounters::editCountGbl; }
}  // namespace

// Friend access for the relinker and deleter, which splice raw links.
struct TNEditAccess {
    static AstNode*& next(AstNode* p) { return p->m_nextp; }
    static AstNode*& back(AstNode* p) { return p->m_backp; }
    static AstNode*& headtail(AstNode* p) { return p->m_headtailp; }
    static AstNode**& iterpp(AstNode* p) { return p->m_iterpp; }
};

// In a list the first node's headtail names the last, the last names the first, a lone node names
// itself and middle nodes hold null. Appends list newp, given by its first node, after nodep's
// list and returns the head, or newp if nodep is null.
AstNode* AstNode::addNextNull(AstNode* nodep, AstNode* newp) {
    if (!nodep) return newp;
    AstNode* lastp = nodep;
    if (nodep->m_nextp) {
        if (nodep->m_headtailp) {
            lastp = nodep->m_headtailp;
        } else {
            while (lastp->m_nextp) lastp = lastp->m_nextp;
        }
    }
    AstNode* const firstp = lastp->m_headtailp;
    AstNode* const newTailp = newp->m_headtailp;
    // Old ends are cleared before new ones are set because they may be the same nodes: for lone A
    // and B, A's headtail is cleared first, then A and B name each other.
    lastp->m_nextp = newp;
    countEdit();
    newp->m_backp = lastp;
    lastp->m_headtailp = nullptr;
    newp->m_headtailp = nullptr;
    newTailp->m_headtailp = firstp;
    firstp->m_headtailp = newTailp;
    return nodep;
}

void AstNode::addNext(AstNode* newp) {
    TQ_NODE_ASSERT(this, newp, "Null item passed to addNext");
    TQ_NODE_ASSERT(newp, !newp->m_backp, "New node (back) already assigned?");
    TQ_NODE_ASSERT(newp->m_headtailp, !newp->m_headtailp->m_nextp, "Headtailp tail isn't at the tail");
    countEdit();
    AstNode* const oldNextp = m_nextp;
    AstNode* const headp = m_headtailp;
    AstNode* const newTailp = newp->m_headtailp;
    m_nextp = newp;
    newTailp->m_nextp = oldNextp;
    if (oldNextp) oldNextp->m_backp = newTailp;
    newp->m_backp = this;
    newp->m_headtailp = nullptr;
    newTailp->m_headtailp = nullptr;
    // This node's headtail tells its place: null means middle, itself means alone, else it is the
    // last (no old next) or the first of a longer list.
    if (!headp) {
        // this node was in the middle: the ends are unchanged
    } else if (headp == this) {
        m_headtailp = newTailp;
        newTailp->m_headtailp = this;
    } else if (!oldNextp) {
        m_headtailp = nullptr;
        headp->m_headtailp = newTailp;
        newTailp->m_headtailp = headp;
    } else {
        m_headtailp = headp;  // first of a longer list keeps naming the last node
    }
}

// The slot is overwritten without unlinking its old occupant; newp keeps its next and headtail, so
// a whole list can come in.
void AstNode::setOpNp(int n, AstNode* newp) {
    if (!newp) TQ_NODE_FATAL(this, "Null item passed to setOp" << n << "p");
    countEdit();
    opRef(n) = newp;
    newp->m_backp = this;
}

void AstNode::addOpNp(int n, AstNode* newp) {
    if (!newp) TQ_NODE_FATAL(this, "Null item passed to addOp" << n << "p");
    if (AstNode* const headp = opRef(n)) {
        addNextNull(headp, newp);
    } else {
        opRef(n) = newp;
        newp->m_backp = this;
    }
}

void AstNode::addNextHere(AstNode* newp) {
    TQ_NODE_ASSERT(newp, !newp->m_backp, "New node already linked?");
    TQ_NODE_ASSERT(this, m_backp, "'this' node has no back, already unlinked?");
    TQ_NODE_ASSERT(newp, newp->m_headtailp, "m_headtailp not set on new node");
    AstNode* const newTailp = newp->m_headtailp;
    AstNode* const oldBackp = m_backp;
    countEdit();
    newTailp->m_nextp = this;
    m_backp = newTailp;
    newp->m_backp = oldBackp;
    newTailp->m_headtailp = nullptr;
    if (oldBackp->m_nextp == this) {
        oldBackp->m_nextp = newp;
        newp->m_headtailp = nullptr;
    } else {
        // Otherwise this node headed an op list; newp becomes the head and takes over the end
        // link, which this node keeps only if it is also the last.
        const int slot = oldBackp->opSlotOf(this);
        TQ_NODE_ASSERT(this, slot, "Don't know where newp should go");
        oldBackp->opRef(slot) = newp;
        AstNode* const lastp = m_headtailp;  // the list's last node, or this node alone
        newp->m_headtailp = lastp;
        lastp->m_headtailp = newp;
        if (lastp != this) m_headtailp = nullptr;
    }
    if (newTailp->m_iterpp) *newTailp->m_iterpp = this;
    // A walk handle that held this node now holds newp, so the inserted nodes are visited first.
    if (m_iterpp) {
        *m_iterpp = newp;
        m_iterpp = nullptr;
    }
}

// Takes out only this node; the rest of its list closes up over the gap.
AstNode* AstNode::unlinkFromBack(TNRelinker* relinkerp) {
    TQ_NODE_ASSERT(this, m_backp, "Node has no back, already unlinked?");
    countEdit();
    AstNode* const oldBackp = m_backp;
    AstNode* const nextp = m_nextp;
    // A relinker takes the walk handle and nulls it, so the handle block below is skipped and
    // relink later hands the handle to the replacement.
    if (relinkerp) {
        relinkerp->m_oldp = this;
        relinkerp->m_backp = oldBackp;
        relinkerp->m_iterpp = m_iterpp;
        if (m_iterpp) {
            *m_iterpp = nullptr;
            m_iterpp = nullptr;
        }
    }
    if (oldBackp->m_nextp == this) {
        if (relinkerp) relinkerp->m_chg = TNRelinker::RELINK_NEXT;
        oldBackp->m_nextp = nextp;
        if (nextp) nextp->m_backp = oldBackp;
        if (!nextp) {
            // this node was the last: the previous node becomes the last
            AstNode* const firstp = m_headtailp;
            // Example: unlinking B from A-B leaves A naming itself, a lone node.
            oldBackp->m_headtailp = firstp;
            firstp->m_headtailp = oldBackp;
        }
    } else {
        const int slot = oldBackp->opSlotOf(this);
        TQ_NODE_ASSERT(this, slot, "Unlink of node with back not pointing to it.");
        // Slot 2 is stored as RELINK_OP1 + 1; relink turns it back into slot 2 with m_chg -
        // RELINK_OP1 + 1.
        if (relinkerp) relinkerp->m_chg = static_cast<TNRelinker::RelinkWhatEn>(TNRelinker::RELINK_OP1 + slot - 1);
        oldBackp->opRef(slot) = nextp;
        if (nextp) {
            nextp->m_backp = oldBackp;
            AstNode* const lastp = m_headtailp;
            nextp->m_headtailp = lastp;
            lastp->m_headtailp = nextp;
        }
    }
    // Without a relinker the handle moves to the next node, so the walk continues from there.
    if (m_iterpp) {
        *m_iterpp = nextp;
        if (nextp) nextp->m_iterpp = m_iterpp;
        m_iterpp = nullptr;
    }
    m_nextp = nullptr;
    m_backp = nullptr;
    // Alone, the node names itself, as addNext and addNextHere expect of newp.
    m_headtailp = this;
    return this;
}

AstNode* AstNode::unlinkFromBackWithNext(TNRelinker* relinkerp) {
    TQ_NODE_ASSERT(this, m_backp, "Node has no back, already unlinked?");
    countEdit();
    AstNode* const oldBackp = m_backp;
    if (relinkerp) {
        relinkerp->m_oldp = this;
        relinkerp->m_backp = oldBackp;
        relinkerp->m_iterpp = m_iterpp;
    }
    if (oldBackp->m_nextp == this) {
        if (relinkerp) relinkerp->m_chg = TNRelinker::RELINK_NEXT;
        AstNode* firstp;
        AstNode* lastp;
        if (oldBackp->m_headtailp) {  // the holder of the list is its first node
            firstp = oldBackp;
            lastp = oldBackp->m_headtailp;
        } else {
            // Otherwise the last node is found by walking, and it names the first.
            lastp = this;
            while (lastp->m_nextp) lastp = lastp->m_nextp;
            firstp = lastp->m_headtailp;
        }
        // The previous node becomes the kept part's last and this node the cut part's first:
        // cutting B from A-B-C leaves A alone and B-C with B and C naming each other.
        oldBackp->m_nextp = nullptr;
        firstp->m_headtailp = oldBackp;
        oldBackp->m_headtailp = firstp;
        m_headtailp = lastp;
        lastp->m_headtailp = this;
    } else {
        const int slot = oldBackp->opSlotOf(this);
        TQ_NODE_ASSERT(this, slot, "Unlink of node with back not pointing to it.");
        if (relinkerp) relinkerp->m_chg = static_cast<TNRelinker::RelinkWhatEn>(TNRelinker::RELINK_OP1 + slot - 1);
        oldBackp->opRef(slot) = nullptr;
    }
    m_backp = nullptr;
    if (m_iterpp) {
        *m_iterpp = nullptr;
        m_iterpp = nullptr;
    }
    return this;
}

// Puts list newp in front of slot n's list; newp's back link is left to relink.
void AstNode::relinkOpList(int n, AstNode* newp) {
    AstNode*& slotp = opRef(n);
    if (!slotp) {
        slotp = newp;
        return;
    }
    AstNode* const headp = slotp;
    AstNode* const newLastp = newp->m_headtailp;
    TQ_NODE_ASSERT(newp, !newLastp->m_nextp || newLastp == newp, "Headtailp tail isn't at the tail");
    AstNode* const oldLastp = headp->m_headtailp;
    TQ_NODE_ASSERT(newp, !oldLastp->m_nextp || oldLastp == headp, "Old headtailp tail isn't at the tail");
    newLastp->m_nextp = headp;
    headp->m_backp = newLastp;
    if (newLastp != newp) newLastp->m_headtailp = nullptr;
    if (oldLastp != headp) headp->m_headtailp = nullptr;
    // newp and the old last become the two ends and name each other.
    newp->m_headtailp = oldLastp;
    oldLastp->m_headtailp = newp;
    slotp = newp;
}

void TNRelinker::relink(AstNode* newp) {
    if (astDebugLevel() > 8) {
        std::cout << "- " << TqError::lineStr(__FILE__, __LINE__) << " EDIT:      relink: ";
        newp->dumpPtrs(std::cout);
    }
    TQ_NODE_ASSERT(newp, m_backp, "Need non-empty linker");
    TQ_NODE_ASSERT(newp, !newp->backp(), "New node already linked?");
    ++TNCounters::editCountGbl;
    switch (m_chg) {
    case RELINK_NEXT: m_backp->addNext(newp); break;
    case RELINK_OP1:
    case RELINK_OP2:
    case RELINK_OP3:
    case RELINK_OP4: m_backp->relinkOpList(m_chg - RELINK_OP1 + 1, newp); break;
    default: TQ_NODE_FATAL(newp, "Relink of node without any link to change.");
    }
    // Needed for op slots, where relinkOpList sets no back link for newp.
    newp->m_backp = m_backp;
    if (m_iterpp) {
        newp->m_iterpp = m_iterpp;
        *m_iterpp = newp;
    }
    // Emptied, so a second relink stops at the non-empty linker check.
    m_backp = nullptr;
}

// newp, which may be a list, takes this node's exact place; this node comes out alone and is not
// deleted.
void AstNode::replaceWith(AstNode* newp) {
    TNRelinker relinker;
    unlinkFromBack(&relinker);
    relinker.relink(newp);
}

void AstNode::poisonLinks() {
    // The poison value lets operator<< and dumpTree recognize links of a destroyed node and not
    // follow them.
    m_nextp = m_backp = m_op1p = m_op2p = m_op3p = m_op4p = m_headtailp = poison();
    m_iterpp = reinterpret_cast<AstNode**>(poison());
}

// Deletes a list and every subtree below it, on an explicit stack of list heads.
static void deleteListIter(AstNode* firstp) {
    TNWalkStack<AstNode*> stack;
    stack.push(firstp);
    while (!stack.empty()) {
        AstNode* nodep = stack.pop();
        while (nodep) {
            // Read first, because destroy poisons the node's links.
            AstNode* const nextp = nodep->nextp();
            for (int n = 4; n >= 1; --n) {
                if (AstNode* const opp = nodep->opNp(n)) stack.push(opp);
            }
            TNDeleter::destroy(nodep);
            nodep = nextp;
        }
    }
}

void TNDeleter::destroy(AstNode* nodep) {
    nodep->poisonLinks();
    ++TNCounters::editCountGbl;
    delete nodep;
}

// Deletes this node, every node after it in its list and all their subtrees; it must already be
// unlinked.
void AstNode::deleteTree() {
    TQ_NODE_ASSERT(this, !m_backp, "Delete called on node with backlink still set");
    countEdit();
    deleteListIter(this);
}

// Frees only this node; its op lists and following nodes are not deleted here.
void AstNode::deleteNode() {
    TQ_NODE_ASSERT(this, !m_backp, "Delete called on node with backlink still set");
    countEdit();
    TNDeleter::destroy(this);
}

// Queues a tree for doDeletes; a null node is an internal error.
void TNDeleter::pushDeletep(AstNode* nodep) {
    if (!nodep) TqError::internalError(__FILE__, __LINE__, "Cannot delete nullptr node");
    m_deleteps.push_back(nodep);
}

void TNDeleter::doDeletes() {
    for (AstNode* const nodep : m_deleteps) nodep->deleteTree();
    m_deleteps.clear();
}
