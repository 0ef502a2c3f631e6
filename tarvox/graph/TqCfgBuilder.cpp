// Builds the control-flow graph of one statement list: plain statements go into the current
// block, branches, loops, loop tests, jump blocks and jumps open blocks and edges. A
// statement the graph cannot represent makes the builder give up.

#include <unordered_map>

#include "AstNodes.h"
#include "TNVisitor.h"
#include "TqCfg.h"
#include "TqError.h"
#include "TqOptions.h"

namespace {
// Builds a control-flow graph from one statement list with a const visitor. Plain statements are
// appended to the current block, while if, loop, loop test, jump block and jump create blocks and
// edges; a jump leaves no current block. An unhandled node type, a timing control, a delayed
// assignment, a case or a delay resets the graph pointer, after which every visit returns at once
// and build returns null. On success the last current block becomes the exit, blocks without
// predecessors are pruned, and minimize leaves the graph ordered.
TqDebugLevel s_debugLevel{"TqCfgBuilder"};

class CfgBuilder final : public TNVisitorConst {
public:
    std::unique_ptr<CfgGraph> build(AstNode* stmtsp) {
        m_cfgp = std::make_unique<CfgGraph>();
        m_currBlockp = m_cfgp->enter();
        if (stmtsp) stmtsp->iterateAndNextConst(*this);
        if (!m_cfgp) return nullptr;
        m_cfgp->exit(m_currBlockp);
        prune();
        m_cfgp->minimize();
        return std::move(m_cfgp);
    }

private:
    // An empty m_cfgp is the failure signal that every visit and visitList checks.
    void giveUp() { m_cfgp.reset(); }

    // Any block other than enter and exit that has no successor is an internal error; blocks with
    // no predecessor are queued for removal.
    void prune() {
        std::vector<CfgBlock*> unreachable;
        for (TqGraphVertex* vertexp = m_cfgp->firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
            CfgBlock* const blockp = static_cast<CfgBlock*>(vertexp);
            if (blockp == m_cfgp->enter() || blockp == m_cfgp->exit()) continue;
            if (!blockp->firstOutp()) {
                std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, "TqCfgBuilder", __LINE__);
                os << "Block with no successor other than exit";
                blockp->tqerrorEndFatal(os);
            }
            if (!blockp->firstInp()) unreachable.push_back(blockp);
        }
        // Removing a block can leave a successor whose only predecessor was that block, so such
        // successors are queued as well; exit and self-loops are excluded. Example: if unreachable
        // A is B's only predecessor, B is removed after A.
        while (!unreachable.empty()) {
            CfgBlock* const blockp = unreachable.back();
            unreachable.pop_back();
            for (TqGraphEdge* edgep = blockp->firstOutp(); edgep; edgep = edgep->nextOutp()) {
                CfgBlock* const dstp = static_cast<CfgBlock*>(edgep->top());
                if (dstp->firstInp() == dstp->lastInp() && dstp != m_cfgp->exit() && dstp != blockp) {
                    unreachable.push_back(dstp);
                }
            }
            m_cfgp->removeUnreachable(blockp);
        }
    }

    void append(AstNode* nodep) { m_currBlockp->stmtps().push_back(nodep); }

    // Visits a nested list; returns false when the builder gave up inside it.
    bool visitList(AstNode* listp) {
        // Returns false when the builder gave up inside the list, so the caller stops without
        // using its half-built blocks.
        if (listp) listp->iterateAndNextConst(*this);
        return m_cfgp != nullptr;
    }

    void visit(AstAssign* nodep) override {
        if (!m_cfgp) return;
        // An assignment with a timing control is not represented, so the builder gives up.
        if (nodep->timingControlp()) return giveUp();
        append(nodep);
    }
    void visit(AstAssignW* nodep) override {
        if (!m_cfgp) return;
        if (nodep->timingControlp()) return giveUp();
        append(nodep);
    }
    void visit(AstDisplay* nodep) override { plain(nodep); }
    void visit(AstFinish* nodep) override { plain(nodep); }
    void visit(AstFinishFork* nodep) override { plain(nodep); }
    void visit(AstStmtExpr* nodep) override { plain(nodep); }
    void visit(AstStop* nodep) override { plain(nodep); }
    // Comments are dropped and do not go into any block.
    void visit(AstComment*) override {}
    void visit(AstAssignDly*) override { giveUp(); }
    void visit(AstCase*) override { giveUp(); }
    void visit(AstDelay*) override { giveUp(); }

    void plain(AstNode* nodep) {
        if (m_cfgp) append(nodep);
    }

    void visit(AstIf* nodep) override {
        if (!m_cfgp) return;
        // The if becomes the last statement of the current block, which then branches: taken to
        // the then block, untaken to the else block, and both rejoin at a new block.
        append(nodep);
        CfgBlock* const thenp = m_cfgp->addBlock();
        CfgBlock* const elsep = m_cfgp->addBlock();
        CfgBlock* const joinp = m_cfgp->addBlock();
        m_cfgp->addTakenEdge(m_currBlockp, thenp);
        m_cfgp->addUntakenEdge(m_currBlockp, elsep);
        for (const auto& [blockp, listp] : {std::pair{thenp, nodep->thensp()}, std::pair{elsep, nodep->elsesp()}}) {
            m_currBlockp = blockp;
            if (!visitList(listp)) return;
            // A null current block means the arm ended in a jump, so that arm gets no edge to the
            // join.
            if (m_currBlockp) m_cfgp->addTakenEdge(m_currBlockp, joinp);
        }
        m_currBlockp = joinp;
    }

    void visit(AstLoop* nodep) override {
        if (nodep->contsp()) {
            std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, "TqCfgBuilder", __LINE__);
            os << "'contsp' only used before LinkJump";
            nodep->tqerrorEndFatal(os);
        }
        if (!m_cfgp) return;
        // The exit block is created before the body, so a loop test inside can find it in
        // m_loopExitps.
        CfgBlock* const exitp = m_cfgp->addBlock();
        if (!m_loopExitps.emplace(nodep, exitp).second) {
            std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, "TqCfgBuilder", __LINE__);
            os << "AstLoop visited twice";
            nodep->tqerrorEndFatal(os);
        }
        CfgBlock* const headp = m_cfgp->addBlock();
        m_cfgp->addTakenEdge(m_currBlockp, headp);
        m_currBlockp = headp;
        if (!visitList(nodep->stmtsp())) return;
        // The end of the body flows back to the head; the loop adds no edge to its exit block by
        // itself.
        if (m_currBlockp) m_cfgp->addTakenEdge(m_currBlockp, headp);
        // If nothing leads to the exit block it has no predecessor, and prune drops it unless it
        // became the graph's exit.
        m_currBlockp = exitp;
    }

    void visit(AstLoopTest* nodep) override {
        if (!m_cfgp) return;
        append(nodep);
        CfgBlock* const nextp = m_cfgp->addBlock();
        m_cfgp->addTakenEdge(m_currBlockp, nextp);
        // at() requires the enclosing loop to be registered already; if it is not, it throws
        // std::out_of_range.
        m_cfgp->addUntakenEdge(m_currBlockp, m_loopExitps.at(nodep->loopp()));
        m_currBlockp = nextp;
    }

    void visit(AstJumpBlock* nodep) override {
        if (!m_cfgp) return;
        // The continuation block is registered before the body, so a jump inside can target it.
        CfgBlock* const contp = m_cfgp->addBlock();
        if (!m_jumpBlockContps.emplace(nodep, contp).second) {
            std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, "TqCfgBuilder", __LINE__);
            os << "AstJumpBlock visited twice";
            nodep->tqerrorEndFatal(os);
        }
        if (!visitList(nodep->stmtsp())) return;
        if (m_currBlockp) m_cfgp->addTakenEdge(m_currBlockp, contp);
        m_currBlockp = contp;
    }

    void visit(AstJumpGo* nodep) override {
        if (!m_cfgp) return;
        // A jump followed by more statements in its list is not represented, so the builder gives
        // up.
        if (nodep->nextp()) return giveUp();
        m_cfgp->addTakenEdge(m_currBlockp, m_jumpBlockContps.at(nodep->blockp()));
        // Nothing follows a jump until the enclosing construct sets a new current block.
        m_currBlockp = nullptr;
    }

    // Every node type without its own visit ends up here, which makes the whole build fail.
    void visit(AstNode* nodep) override {
        if (!m_cfgp) return;
        if (s_debugLevel.level() >= 9) {
            TqError::debugLine("TqCfgBuilder", __LINE__, std::string{"Unhandled AstNode type "} + nodep->typeName());
        }
        giveUp();
    }

    std::unique_ptr<CfgGraph> m_cfgp;
    CfgBlock* m_currBlockp = nullptr;
    std::unordered_map<const AstJumpBlock*, CfgBlock*> m_jumpBlockContps;
    std::unordered_map<const AstLoop*, CfgBlock*> m_loopExitps;
};
}  // namespace

std::unique_ptr<CfgGraph> cfgBuild(AstNode* stmtsp) { return CfgBuilder{}.build(stmtsp); }
