// Walks of the tree for visitors: the edit-safe walk, the read-only walks and the walk of
// one subtree that reports what took its place.

#include "AstNodes.h"

#include "TqFileLine.h"

void AstNode::iterateAndNext(TNVisitor& v) {
    AstNode* nodep = this;
    while (nodep) {
        if (AstNode* const aheadp = nodep->m_nextp) __builtin_prefetch(aheadp->m_nextp);
        AstNode* cur = nodep;
        nodep->m_iterpp = &cur;
        nodep->accept(v);
        if (!cur) return;  // the rest of the list was cut away
        cur->m_iterpp = nullptr;
        nodep = (cur == nodep) ? nodep->m_nextp : cur;
    }
}

void AstNode::iterateChildren(TNVisitor& v) {
    for (int n = 1; n <= 4; ++n) {
        if (AstNode* const opp = opNp(n)) opp->iterateAndNext(v);
    }
}

void AstNode::iterateAndNextConst(TNVisitorConst& v) {
    for (AstNode* nodep = this; nodep;) {
        AstNode* const nextp = nodep->m_nextp;
        if (nextp) __builtin_prefetch(nextp);
        nodep->accept(v);
        nodep = nextp;
    }
}

void AstNode::iterateChildrenConst(TNVisitorConst& v) {
    for (int n = 1; n <= 4; ++n) {
        if (AstNode* const opp = opNp(n)) __builtin_prefetch(opp);
    }
    for (int n = 1; n <= 4; ++n) {
        if (AstNode* const opp = opNp(n)) opp->iterateAndNextConst(v);
    }
}

void AstNode::iterateListBackwardsConst(TNVisitorConst& v) {
    // Find the first node, then the last through the end link, and walk back.
    AstNode* firstp = this;
    while (!firstp->isFirstInList()) firstp = firstp->m_backp;
    AstNode* nodep = firstp->m_nextp ? firstp->m_headtailp : firstp;
    while (true) {
        AstNode* const prevp = (nodep == firstp) ? nullptr : nodep->m_backp;
        nodep->accept(v);
        if (!prevp) break;
        nodep = prevp;
    }
}

void AstNode::iterateChildrenBackwardsConst(TNVisitorConst& v) {
    if (m_op1p) m_op1p->iterateListBackwardsConst(v);
    for (int n = 2; n <= 4; ++n) {
        if (AstNode* const opp = opNp(n)) opp->iterateAndNextConst(v);
    }
}

AstNode* AstNode::iterateSubtreeReturnEdits(TNVisitor& v) {
    if (m_type == TNType::AstNetlist) {
        accept(v);
        return this;
    }
    if (m_backp) {
        AstNode* const backp = m_backp;
        const int slot = backp->opSlotOf(this);
        AstNode** linkpp = slot ? &backp->opRef(slot) : nullptr;
        if (!linkpp && backp->m_nextp == this) linkpp = &backp->m_nextp;
        TQ_NODE_ASSERT(this, linkpp, "Node's back doesn't point to forward to node itself");
        accept(v);
        return *linkpp;
    }
    // An unlinked node is hung under a temporary block so that edits have a place to go.
    AstBegin* const tempp = new AstBegin{m_fileline};
    tempp->name("[EditWrapper]");
    tempp->addOp2p(this);
    tempp->op2p()->accept(v);
    AstNode* const resultp = tempp->op2p() ? tempp->op2p()->unlinkFromBackWithNext() : nullptr;
    tempp->deleteTree();
    return resultp;
}
