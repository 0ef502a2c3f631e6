// Copying and structural comparison of trees. Both walk on explicit stacks so that deep
// expression chains cannot exhaust the call stack.

#include "AstNodes.h"

#include "TqFileLine.h"

namespace {

// One pending operand list: the head of the source list, the copy that will own the copied list,
// and which of its four operand slots (1..4) receives it.
struct CloneWork {
    const AstNode* srcp;  // first node of a source operand list
    AstNode* holderp;     // the copy that receives the copied list
    int slot;
};

}  // namespace

// Static helpers that work on AstNode's link fields directly.
struct TNCloneAccess {
    // Copies one node: a new node of the same class, its links cleared, paired with the source.
    static AstNode* cloneOne(const AstNode* srcp, bool needPure) {
        // An impure source only raises the SIDEEFFECT warning; it is still copied.
        if (needPure && !srcp->isPure()) {
            srcp->tqwarn(TqErrorCode::SIDEEFFECT,
                         "Expression side effect may be mishandled\n"
                             + (srcp->fileline() ? srcp->fileline()->warnMore() : std::string{})
                             + "... Suggest use a temporary variable in place of this expression");
        }
        // The copy starts as a one-node list with no parent, so its headtailp points to itself.
        AstNode* const cp = srcp->clone();
        cp->m_nextp = cp->m_backp = nullptr;
        cp->m_op1p = cp->m_op2p = cp->m_op3p = cp->m_op4p = nullptr;
        cp->m_iterpp = nullptr;
        cp->m_headtailp = cp;
        // The source is written through a const_cast. Source and copy point at each other and both
        // take the current clone count, so relinkTree can tell a pairing from this copy from one
        // left over by an earlier copy.
        AstNode* const mutSrcp = const_cast<AstNode*>(srcp);
        cp->m_clonep = mutSrcp;
        mutSrcp->m_clonep = cp;
        cp->m_cloneCnt = mutSrcp->m_cloneCnt = TNCounters::cloneCntGbl;
        return cp;
    }

    // Copies a whole list; every copied node's operand lists are queued on the stack.
    template <typename Stack>
    static AstNode* cloneList(const AstNode* firstp, bool needPure, Stack& stack) {
        AstNode* headp = nullptr;
        AstNode* lastp = nullptr;
        for (const AstNode* srcp = firstp; srcp; srcp = srcp->m_nextp) {
            AstNode* const cp = cloneOne(srcp, needPure);
            if (lastp) {
                lastp->m_nextp = cp;
                cp->m_backp = lastp;
                cp->m_headtailp = nullptr;
                if (lastp != headp) lastp->m_headtailp = nullptr;
            } else {
                headp = cp;
            }
            lastp = cp;
            for (int n = 4; n >= 1; --n) {
                if (const AstNode* const opp = srcp->opNp(n)) stack.push(CloneWork{opp, cp, n});
            }
        }
        headp->m_headtailp = lastp;
        lastp->m_headtailp = headp;
        return headp;
    }

    static AstNode* cloneTree(AstNode* selfp, bool cloneNext, bool needPure) {
        // A new count for each copy makes every older pairing stale. A count that wraps to 0 is an
        // internal error.
        if (++TNCounters::cloneCntGbl == 0) TqError::internalError(__FILE__, __LINE__, "Rollover");
        TNWalkStack<CloneWork> stack;
        AstNode* headp;
        // With cloneNext set, the whole sibling list from selfp is copied. Otherwise only selfp is
        // copied, along with its operands.
        if (cloneNext && selfp->m_nextp) {
            headp = cloneList(selfp, needPure, stack);
        } else {
            headp = cloneOne(selfp, needPure);
            for (int n = 4; n >= 1; --n) {
                if (const AstNode* const opp = selfp->opNp(n)) stack.push(CloneWork{opp, headp, n});
            }
        }
        // The copied root is detached from the source's parent and has no parent.
        headp->m_backp = nullptr;
        // Each pending list is copied, attached to its slot with the holder as back pointer, and
        // may queue further lists. Depth therefore grows the heap stack, not the call stack.
        while (!stack.empty()) {
            const CloneWork work = stack.pop();
            AstNode* const listp = cloneList(work.srcp, needPure, stack);
            work.holderp->opRef(work.slot) = listp;
            listp->m_backp = work.holderp;
        }
        // Relinking waits until every node is copied, because a pointer may name a node that was
        // copied later.
        relinkTree(headp);
        return headp;
    }

    // Redirects data types and pointer members of the copy to copied nodes.
    static void relinkTree(AstNode* headp) {
        // The stack holds list heads, and the inner loop walks each list's siblings. A dtype is
        // replaced only when it was copied in this same call; a type outside the copied tree stays
        // shared with the source.
        TNWalkStack<AstNode*> stack;
        stack.push(headp);
        while (!stack.empty()) {
            for (AstNode* nodep = stack.pop(); nodep; nodep = nodep->m_nextp) {
                AstNode* const dtp = reinterpret_cast<AstNode*>(nodep->m_dtypep);
                if (dtp && dtp->m_cloneCnt == TNCounters::cloneCntGbl && dtp->m_clonep) {
                    nodep->m_dtypep = static_cast<AstNodeDType*>(dtp->m_clonep);
                }
                nodep->relinkAfterClone();
                for (int n = 4; n >= 1; --n) {
                    if (AstNode* const opp = nodep->opNp(n)) stack.push(opp);
                }
            }
        }
    }
};

AstNode* AstNode::cloneTree(bool cloneNext, bool needPure) {
    return TNCloneAccess::cloneTree(this, cloneNext, needPure);
}

// Data types of two compared nodes: the same node, or equal trees whose element types
// (reached through references, which the tree comparison does not follow) are similar too.
bool similarDType(const AstNodeDType* ap, const AstNodeDType* bp) {
    // Equal pointers end the loop with true, including both null. If only one side is null the
    // answer is false. Each level compares one node without its siblings, then moves to the
    // element type.
    while (ap != bp) {
        if (!ap || !bp) return false;
        const AstNode* const a = reinterpret_cast<const AstNode*>(ap);
        const AstNode* const b = reinterpret_cast<const AstNode*>(bp);
        if (a->type() != b->type() || !AstNode::sameTreeIter(a, b, true, false)) return false;
        ap = ap->subDTypep();
        bp = bp->subDTypep();
    }
    return true;
}

// Only the top pair uses the caller's ignNext. Operand pairs are pushed with false, so operand
// lists are compared member by member, and any difference returns false at once.
bool AstNode::sameTreeIter(const AstNode* node1p, const AstNode* node2p, bool ignNext, bool gateOnly) {
    struct Pair {
        const AstNode* ap;
        const AstNode* bp;
        bool ignNext;
    };
    TNWalkStack<Pair> stack;
    stack.push(Pair{node1p, node2p, ignNext});
    while (!stack.empty()) {
        Pair pair = stack.pop();
        const AstNode* ap = pair.ap;
        const AstNode* bp = pair.bp;
        while (ap && bp) {
            if (ap->m_type != bp->m_type) return false;
            // Comparing a self-typed node's dtype through similarDType would call back into this
            // same comparison for the same pair, so such nodes are compared only by same() below.
            const bool selfTyped = reinterpret_cast<const AstNode*>(ap->m_dtypep) == ap
                                   && reinterpret_cast<const AstNode*>(bp->m_dtypep) == bp;
            if (selfTyped) {
                // A type that is its own type: compared as a node below.
            } else if (ap->m_dtypep && bp->m_dtypep) {
                if (!similarDType(ap->m_dtypep, bp->m_dtypep)) return false;
            } else if (ap->m_dtypep || bp->m_dtypep) {
                std::ostringstream line;
                bp->dump(line);
                TQ_NODE_FATAL(ap, "Comparison of a node with dtypep() with a node without dtypep()\n-node2="
                                      << line.str());
            }
            if (!ap->same(bp)) return false;
            // Only the first tree's node is tested for gate eligibility.
            if (gateOnly && !ap->isGateEligible()) return false;
            for (int n = 4; n >= 1; --n) {
                if (ap->opNp(n) || bp->opNp(n)) {
                    if (!ap->opNp(n) || !bp->opNp(n)) return false;
                    stack.push(Pair{ap->opNp(n), bp->opNp(n), false});
                }
            }
            if (pair.ignNext) {
                ap = bp = nullptr;
                break;
            }
            ap = ap->m_nextp;
            bp = bp->m_nextp;
        }
        // One list is longer than the other. After ignNext both sides are null, so the check
        // passes.
        if (ap || bp) return false;
    }
    return true;
}

// The result is false at the first node reached through operand pointers that is not
// gate-eligible. Visiting order does not change the answer.
bool AstNode::isTreeGateEligible() const {
    TNWalkStack<const AstNode*> stack;
    stack.push(this);
    while (!stack.empty()) {
        const AstNode* const nodep = stack.pop();
        if (!nodep->isGateEligible()) return false;
        for (int n = 1; n <= 4; ++n) {
            if (const AstNode* const opp = nodep->opNp(n)) stack.push(opp);
        }
    }
    return true;
}
