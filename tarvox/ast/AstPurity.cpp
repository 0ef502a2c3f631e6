// Purity of expressions, tasks and calls, with the per-node cache that one global
// generation counter makes stale for the whole tree at once.

#include "AstNodes.h"

namespace {

// The cached answer, computing the fresh value when the cache is stale.
template <typename T>
bool cachedPurity(const T* nodep, TNPurity& purity) {
    // A stale cache recomputes through getPurityRecurse, which asks each operand's isPure and so
    // reuses their own caches.
    if (purity.isCached()) return purity.get();
    const bool pure = nodep->getPurityRecurse();
    purity.set(pure);
    return pure;
}

// Returned by the broken checks when a cached answer no longer matches a fresh computation.
constexpr const char* PURITY_TEXT = "'m_purity.isCached() && m_purity.get() != getPurityRecurse()' @ " __FILE__;

}  // namespace

bool AstNodeUniop::getPurityRecurse() const { return lhsp()->isPure(); }
bool AstNodeUniop::isPure() const { return cachedPurity(this, m_purity); }
const char* AstNodeUniop::brokenCheckExtra() const {
    // Same test as the other node classes, spelled with the single operand directly.
    if (m_purity.isCached() && m_purity.get() != lhsp()->isPure()) {
        return "'m_purity.isCached() && m_purity.get() != lhsp()->isPure()' @ " __FILE__;
    }
    return nullptr;
}

bool AstNodeBiop::getPurityRecurse() const { return lhsp()->isPure() && rhsp()->isPure(); }
bool AstNodeBiop::isPure() const { return cachedPurity(this, m_purity); }
const char* AstNodeBiop::brokenCheckExtra() const {
    return m_purity.isCached() && m_purity.get() != getPurityRecurse() ? PURITY_TEXT : nullptr;
}

bool AstNodeTriop::getPurityRecurse() const {
    return lhsp()->isPure() && rhsp()->isPure() && thsp()->isPure();
}
bool AstNodeTriop::isPure() const { return cachedPurity(this, m_purity); }
const char* AstNodeTriop::brokenCheckExtra() const {
    return m_purity.isCached() && m_purity.get() != getPurityRecurse() ? PURITY_TEXT : nullptr;
}

bool AstNodePreSel::getPurityRecurse() const {
    // The third operand may be absent; absent counts as pure.
    return fromp()->isPure() && rhsp()->isPure() && (!thsp() || thsp()->isPure());
}
bool AstNodePreSel::isPure() const { return cachedPurity(this, m_purity); }
const char* AstNodePreSel::brokenCheckExtra() const {
    return m_purity.isCached() && m_purity.get() != getPurityRecurse() ? PURITY_TEXT : nullptr;
}

bool AstNodeQuadop::getPurityRecurse() const {
    return lhsp()->isPure() && rhsp()->isPure() && thsp()->isPure() && fhsp()->isPure();
}
bool AstNodeQuadop::isPure() const { return cachedPurity(this, m_purity); }
const char* AstNodeQuadop::brokenCheckExtra() const {
    return m_purity.isCached() && m_purity.get() != getPurityRecurse() ? PURITY_TEXT : nullptr;
}

bool AstJumpBlock::getPurityRecurse() const {
    // Pure only if every statement in the list is pure; an empty block is pure.
    for (const AstNode* stmtp = stmtsp(); stmtp; stmtp = stmtp->nextp()) {
        if (!stmtp->isPure()) return false;
    }
    return true;
}
bool AstJumpBlock::isPure() const { return cachedPurity(this, m_purity); }

// Not cached: pure exactly when a called function exists and is marked DPI-pure.
bool AstNodeCCall::isPure() const { return funcp() && funcp()->dpiPure(); }

//######################################################################
// Tasks and references to them

bool AstNode::subtreeHasSideEffect(const AstNode* rootp) {
    // A write counts as a side effect unless it targets a function-local variable without static
    // lifetime; a write through a reference with no variable counts; other nodes count when
    // impure.
    auto effect = [](const AstNode* nodep) {
        if (const AstVarRef* const refp = TN_CAST<AstVarRef>(nodep)) {
            if (!refp->isWriteOrRW()) return false;
            const AstVar* const varp = refp->varp();
            return !(varp && varp->isFuncLocal() && !varp->isStaticLifetime());
        }
        return !nodep->isPure();
    };
    if (effect(rootp)) return true;
    // The root's own siblings are not visited, but each visited operand pushes its next sibling,
    // so whole operand lists are scanned; the walk stops at the first effect.
    TNWalkStack<const AstNode*, 32> stack;
    for (int n = 4; n >= 1; --n) {
        if (const AstNode* const opp = rootp->opNp(n)) stack.push(opp);
    }
    while (!stack.empty()) {
        const AstNode* const nodep = stack.pop();
        if (nodep->nextp()) stack.push(nodep->nextp());
        if (effect(nodep)) return true;
        for (int n = 4; n >= 1; --n) {
            if (const AstNode* const opp = nodep->opNp(n)) stack.push(opp);
        }
    }
    return false;
}

bool AstNodeFTask::getPurityRecurse() const {
    // DPI imports answer with their declared flag and the body is not examined.
    if (m_dpiImport) return m_dpiPure;
    for (const AstNode* stmtp = op3p(); stmtp; stmtp = stmtp->nextp()) {
        if (const AstVar* const varp = TN_CAST<AstVar>(stmtp)) {
            const AstVar::Direction dir = varp->direction();
            // A variable declared INOUT, REF or CONSTREF makes the task impure.
            if (dir == AstVar::INOUT || dir == AstVar::REF || dir == AstVar::CONSTREF) return false;
        }
        // A statement must be pure and also free of writes outside its own non-static locals.
        if (!stmtp->isPure() || subtreeHasSideEffect(stmtp)) return false;
    }
    return true;
}
bool AstNodeFTask::isPure() const { return cachedPurity(this, m_purity); }
const char* AstNodeFTask::brokenCheckExtra() const {
    return m_purity.isCached() && m_purity.get() != getPurityRecurse() ? PURITY_TEXT : nullptr;
}

bool AstNodeFTaskRef::getPurityRecurse() const {
    const AstNodeFTask* const taskp = this->taskp();
    // An unresolved reference is impure.
    if (!taskp) return false;
    for (const AstNode* argp = argsp(); argp; argp = argp->nextp()) {
        // Arguments are only checked to be AstArg; the answer is the task's purity alone.
        TQ_NODE_ASSERT(argp, TN_IS(argp, Arg), "Task reference argument is not an AstArg");
    }
    return taskp->isPure();
}

bool AstNodeFTaskRef::isPure() const {
    // Returns false without touching the cache.
    if (!taskp()) return false;
    if (m_purity.isCached()) return m_purity.get();
    // Provisionally pure: a recursive call from the task's own body then ends the walk.
    m_purity.set(true);
    const bool pure = getPurityRecurse();
    // The computed answer replaces the provisional one.
    m_purity.set(pure);
    return pure;
}

const char* AstNodeFTaskRef::brokenCheckExtra() const {
    return m_purity.isCached() && m_purity.get() != getPurityRecurse() ? PURITY_TEXT : nullptr;
}

//######################################################################
// Built-in method calls

void AstCMethodHard::setPurity() {
    // Append-writes are pure only when the first argument names a variable marked as a used loop
    // index; no other argument is examined.
    if (m_method == TCMethod::DYN_AT_WRITE_APPEND || m_method == TCMethod::DYN_AT_WRITE_APPEND_BACK) {
        const AstVarRef* const refp = TN_CAST<AstVarRef>(pinsp());
        m_pure = refp && refp->varp() && refp->varp()->isUsedLoopIdx();
        return;
    }
    // Otherwise the method kind, the receiver and every argument must be pure; the loop stops at
    // the first impure argument.
    m_pure = m_method.isPure() && fromp() && fromp()->isPure();
    for (const AstNode* pinp = pinsp(); m_pure && pinp; pinp = pinp->nextp()) {
        TQ_NODE_ASSERT(pinp, TN_IS(pinp, NodeExpr), "Method argument is not an expression");
        m_pure = pinp->isPure();
    }
}
