// Variables live on entry to each block of an ordered control-flow graph: local read and
// overwrite sets per block, then a backward fixed point from the exit block.

#include <algorithm>
#include <deque>
#include <unordered_set>

#include "AstNodes.h"
#include "TNVisitor.h"
#include "TqCfg.h"

namespace {
using VarSet = std::unordered_set<AstVarScope*>;

// Per-block sets: gen holds variables read before any killing write in the block, kill holds those
// wholly overwritten, and liveIn and liveOut hold the fixed-point results. onWorkList keeps a
// block queued at most once, and visited marks that a block has been processed.
struct BlockState final {
    VarSet gen;
    VarSet kill;
    VarSet liveIn;
    VarSet liveOut;
    bool onWorkList = false;
    bool visited = false;
};

// Whether a whole write to a variable of this type replaces its value.
bool killableType(const AstNodeDType* dtypep) {
    if (!dtypep) return false;
    if (const AstBasicDType* const basicp = dynamic_cast<const AstBasicDType*>(dtypep)) {
        switch (basicp->keyword()) {
        case TBasicKeyword::BIT:
        case TBasicKeyword::BYTE:
        case TBasicKeyword::INT:
        case TBasicKeyword::INTEGER:
        case TBasicKeyword::LOGIC:
        case TBasicKeyword::LONGINT:
        case TBasicKeyword::SHORTINT:
        case TBasicKeyword::TIME: return true;
        default: return false;
        }
    }
    // Besides the basic keywords above, only packed arrays and struct or union types count; any
    // other type, or null, returns false.
    return dtypep->type() == TNType::AstPackArrayDType || dynamic_cast<const AstNodeUOrStructDType*>(dtypep);
}

// The variable references of one statement, read pass then write pass.
class RefScanner final : public TNVisitorConst {
public:
    // One scanner runs in read mode (writes false) and fills gen; another runs in write mode and
    // fills kill. Both add to the block's existing sets, so the sets accumulate over the block's
    // statements in order.
    RefScanner(BlockState& state, bool writes) : m_state{state}, m_writes{writes} {}

private:
    void visit(AstNodeVarRef* nodep) override {
        AstVarScope* const vscp = nodep->varScopep();
        if (!vscp) return;
        if (!m_writes) {
            // A read-write reference counts as a read here. A variable that an earlier statement
            // of the block already killed is read after that write, so its value doesn't come from
            // block entry and it stays out of gen.
            if (nodep->access() != AstNodeVarRef::WR && !m_state.kill.count(vscp)) m_state.gen.insert(vscp);
            return;
        }
        // Read-write references get past this test, so they may kill.
        if (nodep->access() == AstNodeVarRef::RD) return;
        const AstNode* const abovep = nodep->backp();
        // A write through a select whose first operand is this reference changes only part of the
        // value, so it must not kill. For example, writing some bits of an int leaves the other
        // bits live.
        const bool selected = abovep && abovep->type() == TNType::AstSel && abovep->op1p() == nodep;
        // The scope's own type is used, else the variable's type; with neither, killableType gets
        // null and returns false.
        const AstNodeDType* const dtypep = vscp->dtypep() ? vscp->dtypep() : (vscp->varp() ? vscp->varp()->dtypep() : nullptr);
        if (!selected && killableType(dtypep)) m_state.kill.insert(vscp);
    }
    void visit(AstNode* nodep) override { nodep->iterateChildrenConst(*this); }

    BlockState& m_state;
    bool m_writes;
};

// The first pass fills gen and kill for every block from its statements, and the second runs the
// backward worklist. Construction does all the work, and callers read the results through state().
class CfgLiveVariables final : public TNVisitorConst {
public:
    // m_states is indexed by block id, so every id must be below nBlocks(); at() throws
    // std::out_of_range otherwise.
    explicit CfgLiveVariables(const CfgGraph& cfg) : m_states(cfg.nBlocks()) {
        for (TqGraphVertex* vertexp = cfg.firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
            const CfgBlock* const blockp = static_cast<const CfgBlock*>(vertexp);
            m_currp = &m_states.at(blockp->id());
            for (AstNode* stmtp : blockp->stmtps()) stmtp->accept(*this);
            m_currp = nullptr;
            // Stops at the first block with an unsupported statement; the blocks after it keep
            // empty sets and the worklist never runs.
            if (m_aborted) return;
        }
        std::deque<const CfgBlock*> work{cfg.exit()};
        state(cfg.exit()).onWorkList = true;
        while (!work.empty()) {
            const CfgBlock* const blockp = work.front();
            work.pop_front();
            BlockState& st = state(blockp);
            st.onWorkList = false;
            for (TqGraphEdge* edgep = blockp->firstOutp(); edgep; edgep = edgep->nextOutp()) {
                const VarSet& succIn = state(static_cast<const CfgBlock*>(edgep->top())).liveIn;
                // liveOut is only added to and never cleared, which stays correct because every
                // liveIn only grows during the walk.
                st.liveOut.insert(succIn.begin(), succIn.end());
            }
            // liveIn = gen ∪ (liveOut − kill). For example, gen {a}, kill {b} and liveOut {b, c}
            // give {a, c}.
            VarSet newIn = st.gen;
            for (AstVarScope* vscp : st.liveOut) {
                if (!st.kill.count(vscp)) newIn.insert(vscp);
            }
            const bool changed = newIn != st.liveIn;
            if (changed) st.liveIn = std::move(newIn);
            // On its first visit a block enqueues its predecessors even when liveIn didn't change,
            // such as an exit whose liveIn stays empty; without this the walk would end at that
            // block.
            if (changed || !st.visited) {
                for (TqGraphEdge* edgep = blockp->firstInp(); edgep; edgep = edgep->nextInp()) {
                    const CfgBlock* const predp = static_cast<const CfgBlock*>(edgep->fromp());
                    if (!state(predp).onWorkList) {
                        state(predp).onWorkList = true;
                        work.push_back(predp);
                    }
                }
            }
            st.visited = true;
        }
    }
    bool aborted() const { return m_aborted; }
    BlockState& state(const CfgBlock* blockp) { return m_states.at(blockp->id()); }

private:
    // The read pass runs before the write pass, so x = x + 1 puts x in gen before killing it. For
    // the block x = y; y = x; this gives gen {y} and kill {x, y}, because the second statement's
    // read of x comes after the first statement's kill.
    void scan(AstNode* nodep) {
        if (m_aborted) return;
        // The node and its descendants, not the statements that follow it.
        RefScanner reads{*m_currp, false};
        nodep->accept(reads);
        RefScanner writes{*m_currp, true};
        nodep->accept(writes);
    }
    void visit(AstAssign* nodep) override { scan(nodep); }
    void visit(AstAssignW* nodep) override { scan(nodep); }
    void visit(AstDisplay* nodep) override { scan(nodep); }
    void visit(AstFinish* nodep) override { scan(nodep); }
    void visit(AstFinishFork* nodep) override { scan(nodep); }
    void visit(AstStmtExpr* nodep) override { scan(nodep); }
    void visit(AstStop* nodep) override { scan(nodep); }
    // Only the condition is scanned; the branches aren't visited from this block.
    void visit(AstIf* nodep) override { scan(nodep->condp()); }
    void visit(AstLoopTest* nodep) override { scan(nodep->condp()); }
    // Any statement kind not listed above aborts the whole analysis.
    void visit(AstNode*) override { m_aborted = true; }

    std::vector<BlockState> m_states;
    BlockState* m_currp = nullptr;
    bool m_aborted = false;
};

// Sort key: the scope name (empty if there is no scope), then "->", then the variable name.
std::string fullName(const AstVarScope* vscp) {
    const std::string scope = vscp->scopep() ? vscp->scopep()->name() : std::string{};
    return scope + "->" + vscp->name();
}
}  // namespace

// Returns null if any statement was unsupported; otherwise returns the entry block's live-in
// variables. Set order depends on pointer values, so sorting by name gives repeatable output, and
// stable_sort keeps set order between equal names.
std::unique_ptr<std::vector<AstVarScope*>> cfgLiveVariables(const CfgGraph& cfg) {
    CfgLiveVariables live{cfg};
    if (live.aborted()) return nullptr;
    const VarSet& in = live.state(cfg.enter()).liveIn;
    auto result = std::make_unique<std::vector<AstVarScope*>>(in.begin(), in.end());
    std::stable_sort(result->begin(), result->end(),
                     [](const AstVarScope* a, const AstVarScope* b) { return fullName(a) < fullName(b); });
    return result;
}
