// Control-flow graphs built from statement lists, their shapes and numbering, and the
// variables live on entry of if and loop bodies.

#include <gtest/gtest.h>

#include <memory>

#include "AstNodes.h"
#include "TqCfg.h"
#include "TqFileLine.h"

namespace {
// Tests the control-flow graph builder on statement trees made by the fixture. It checks block and
// edge counts, the enter and exit blocks, edge labels, live-in variables, critical-edge splitting,
// two-way joins, dominators, per-edge maps, and the fatal errors raised on misuse. Anything passed
// to own or body is deleted in TearDown, so a statement built but never handed to body has to be
// owned by the test itself. Fault cases run as EXPECT_EXIT death tests that expect exit code 1 and
// a matching message. fl returns one FileLine, made on first use, never freed and shared by every
// node.
FileLine* fl() {
    static FileLine* const s_flp = new FileLine{"cfg.v"};
    return s_flp;
}

// A scope with variables, and statement builders over them.
class CfgTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Nodes never passed to own or body are not deleted here.
        for (AstNode* nodep : m_owned) nodep->deleteTree();
    }
    AstVarScope* var(const std::string& name, TBasicKeyword keyword = TBasicKeyword::LOGIC) {
        // The dtype, variable and variable scope are each owned separately; the scope gets
        // m_scopep, and the dtype is set on both the variable and the scope.
        AstBasicDType* const dtypep = own(new AstBasicDType{fl(), keyword});
        AstVar* const varp = own(new AstVar{fl(), name});
        varp->dtypep(dtypep);
        AstVarScope* const vscp = own(new AstVarScope{fl(), m_scopep, varp});
        vscp->dtypep(dtypep);
        return vscp;
    }
    static AstVarRef* ref(AstVarScope* vscp, AstNodeVarRef::Access access) {
        // Refs are not passed to own, so they are reached only through the statement they are put
        // into.
        AstVarRef* const refp = new AstVarRef{fl(), vscp->varp()};
        refp->varScopep(vscp);
        refp->access(access);
        return refp;
    }
    // lhs = rhs (rhs a variable, or a constant when null)
    static AstAssign* assign(AstVarScope* lhsp, AstVarScope* rhsp) {
        AstAssign* const assignp = new AstAssign{fl()};
        assignp->lhsp(ref(lhsp, AstNodeVarRef::WR));
        // A null rhs gives the constant 1, which makes a write with no read.
        assignp->rhsp(rhsp ? static_cast<AstNodeExpr*>(ref(rhsp, AstNodeVarRef::RD)) : new AstConst{fl(), 1U});
        return assignp;
    }
    static AstIf* ifStmt(AstVarScope* condp, AstNode* thensp, AstNode* elsesp) {
        AstIf* const ifp = new AstIf{fl()};
        ifp->condp(ref(condp, AstNodeVarRef::RD));
        // A null branch leaves that side of the if empty.
        if (thensp) ifp->addThensp(thensp);
        if (elsesp) ifp->addElsesp(elsesp);
        return ifp;
    }
    static AstNode* list(std::initializer_list<AstNode*> nodes) {
        AstNode* headp = nullptr;
        // Starting from a null head, each node is linked on in the order given.
        for (AstNode* nodep : nodes) headp = AstNode::addNextNull(headp, nodep);
        return headp;
    }
    template <class T>
    T* own(T* nodep) {
        m_owned.push_back(nodep);
        return nodep;
    }
    AstNode* body(AstNode* stmtsp) { return own(stmtsp); }
    static std::vector<std::string> names(const std::vector<AstVarScope*>& vars) {
        std::vector<std::string> out;
        for (const AstVarScope* vscp : vars) out.push_back(vscp->name());
        return out;
    }

    std::vector<AstNode*> m_owned;  // before the scope, which is owned through it
    // Members are built in declaration order, so this initializer pushes into an m_owned that has
    // already been constructed.
    AstScope* m_scopep = own(new AstScope{fl(), "top", nullptr});
};
}  // namespace

TEST_F(CfgTest, StraightLineAndEmptyBodies) {
    // A null statement list still gives a graph: one block that is both enter and exit.
    const std::unique_ptr<CfgGraph> emptyp = cfgBuild(nullptr);
    ASSERT_TRUE(emptyp);
    EXPECT_EQ(emptyp->nBlocks(), 1U);
    EXPECT_EQ(emptyp->enter(), emptyp->exit());
    EXPECT_EQ(emptyp->enter()->name(), "**ENTER**\nBB 0:\\l        \n**EXIT**");
    EXPECT_EQ(emptyp->enter()->dotRankGroup(), "source");
    AstVarScope* const a = var("a");
    AstVarScope* const b = var("b");
    const std::unique_ptr<CfgGraph> linep = cfgBuild(body(list({assign(a, b), assign(b, a)})));
    ASSERT_TRUE(linep);
    EXPECT_EQ(linep->nBlocks(), 1U);
    EXPECT_EQ(linep->enter()->stmtps().size(), 2U);
    // a = b reads b before any write, while b = a reads a after a = b has written it, so only b is
    // live on entry.
    EXPECT_EQ(names(*cfgLiveVariables(*linep)), std::vector<std::string>{"b"});
}

TEST_F(CfgTest, IfWithoutElse) {
    AstVarScope* const c = var("c");
    AstVarScope* const a = var("a");
    const std::unique_ptr<CfgGraph> cfgp = cfgBuild(body(ifStmt(c, assign(a, nullptr), nullptr)));
    ASSERT_TRUE(cfgp);
    // Branch, then-block, join (the empty else-block is gone).
    EXPECT_EQ(cfgp->nBlocks(), 3U);
    CfgBlock* const branchp = cfgp->enter();
    ASSERT_TRUE(branchp->isBranch());
    // The false edge runs straight to the join, which is the exit; the taken edge is numbered E0
    // and the untaken edge E1.
    EXPECT_EQ(branchp->untakenEdgep()->dstp(), cfgp->exit());
    EXPECT_EQ(branchp->takenEdgep()->dotLabel(), "E0 / T");
    EXPECT_EQ(branchp->untakenEdgep()->dotLabel(), "E1 / F");
    EXPECT_FALSE(cfgp->containsLoop());
}

TEST_F(CfgTest, LiveInOfIfBodies) {
    AstVarScope* const c = var("c");
    AstVarScope* const x = var("x");
    AstVarScope* const y = var("y");
    AstVarScope* const z = var("z");
    AstVarScope* const r = var("r", TBasicKeyword::DOUBLE);
    // x = 1; if (c) y = x; else y = z; r = 1; y = r;
    AstNode* const stmtsp = list({assign(x, nullptr), ifStmt(c, assign(y, x), assign(y, z)), assign(r, nullptr),
                                  assign(y, r)});
    const std::unique_ptr<CfgGraph> cfgp = cfgBuild(body(stmtsp));
    ASSERT_TRUE(cfgp);
    // x is written first; z is read in one branch only; a real is never killed.
    EXPECT_EQ(names(*cfgLiveVariables(*cfgp)), (std::vector<std::string>{"c", "r", "z"}));
}

TEST_F(CfgTest, LoopBodies) {
    AstVarScope* const go = var("go");
    AstVarScope* const acc = var("acc");
    AstVarScope* const t = var("t");
    // loop { if (!go) break; t = acc; acc = t; }
    AstLoop* const loopp = new AstLoop{fl()};
    AstLoopTest* const testp = new AstLoopTest{fl()};
    testp->condp(ref(go, AstNodeVarRef::RD));
    testp->loopp(loopp);
    loopp->addStmtsp(list({testp, assign(t, acc), assign(acc, t)}));
    const std::unique_ptr<CfgGraph> cfgp = cfgBuild(body(loopp));
    ASSERT_TRUE(cfgp);
    EXPECT_TRUE(cfgp->containsLoop());
    // Enter, head ending in the test, loop body, exit.
    EXPECT_EQ(cfgp->nBlocks(), 4U);
    // In the body t is written before it is read, while acc is read by t = acc before acc = t
    // writes it, and the loop test reads go, so acc and go are live.
    EXPECT_EQ(names(*cfgLiveVariables(*cfgp)), (std::vector<std::string>{"acc", "go"}));
}

TEST_F(CfgTest, UnsupportedStatementsGiveNoGraph) {
    AstVarScope* const a = var("a");
    AstAssignDly* const dlyp = new AstAssignDly{fl()};
    dlyp->lhsp(ref(a, AstNodeVarRef::WR));
    dlyp->rhsp(new AstConst{fl(), 0U});
    // A non-blocking assignment nested inside an if is enough for the whole build to give no
    // graph.
    EXPECT_EQ(cfgBuild(body(ifStmt(a, dlyp, nullptr))), nullptr);
    // A case statement on its own gives no graph either.
    EXPECT_EQ(cfgBuild(body(new AstCase{fl()})), nullptr);
}

TEST_F(CfgTest, OrderingFaults) {
    // Each fault runs in a child process, which has to exit with code 1 and a message matching the
    // pattern.
    EXPECT_EXIT(
        [] {
            CfgGraph cfg;
            cfg.order();
            // The second order call on the same graph is the fault.
            cfg.order();
        }(),
        ::testing::ExitedWithCode(1), "Redundant 'CfgGraph::order' call");
    EXPECT_EXIT(
        [] {
            CfgGraph cfg;
            // The new block has no edge from enter, so it is never reached and ordering reports
            // the count mismatch.
            cfg.addBlock();
            cfg.order();
        }(),
        ::testing::ExitedWithCode(1), "Inconsistent block count");
    EXPECT_EXIT(
        [] {
            CfgGraph cfg;
            CfgBlock* const b = cfg.addBlock();
            cfg.addTakenEdge(cfg.enter(), b);
            // Adding a taken edge to a block that already has one fails with this message.
            cfg.addTakenEdge(cfg.enter(), b);
        }(),
        ::testing::ExitedWithCode(1), "Taken edge should be added first");
    EXPECT_EXIT(
        [] {
            CfgGraph cfg;
            // An edge into the enter block is refused, whatever its source.
            cfg.addTakenEdge(cfg.addBlock(), cfg.enter());
        }(),
        ::testing::ExitedWithCode(1), "Enter block cannot have a predecessor");
}

TEST_F(CfgTest, CriticalEdgesGetABlock) {
    AstVarScope* const c = var("c");
    AstVarScope* const a = var("a");
    // if (c) a = 1;  the untaken edge runs from the branch straight into the join
    const std::unique_ptr<CfgGraph> cfgp = cfgBuild(body(ifStmt(c, assign(a, nullptr), nullptr)));
    ASSERT_TRUE(cfgp);
    EXPECT_EQ(cfgp->nBlocks(), 3U);
    // The untaken edge runs from a block with two successors to a block with two predecessors. An
    // empty block is put on it, giving 4 blocks and 4 edges: branch->then, branch->new, then->join
    // and new->join.
    cfgp->breakCriticalEdges();
    EXPECT_EQ(cfgp->nBlocks(), 4U);
    EXPECT_EQ(cfgp->nEdges(), 4U);
    EXPECT_FALSE(cfgp->enter()->untakenEdgep()->dstp()->isJoin());
    // The inserted block holds no statements.
    EXPECT_EQ(cfgp->enter()->untakenEdgep()->dstp()->stmtps().size(), 0U);
}

TEST_F(CfgTest, EmptyLoopBodyStaysALoop) {
    AstLoop* const loopp = new AstLoop{fl()};
    loopp->addStmtsp(new AstComment{fl()});
    AstVarScope* const a = var("a");
    AstNode* const stmtsp = list({assign(a, nullptr), loopp});
    // The loop never ends: its exit block is unreachable, which ordering reports.
    EXPECT_EXIT(cfgBuild(stmtsp), ::testing::ExitedWithCode(1), "Inconsistent block count");
    // The death test ran in a child process, so stmtsp is still unowned here and is handed to
    // TearDown now.
    own(stmtsp);
}

TEST_F(CfgTest, TwoWayJoinsAndDominators) {
    AstVarScope* const c = var("c");
    AstVarScope* const d = var("d");
    AstVarScope* const a = var("a");
    // if (c) a = 1; else if (d) a = 1; else a = 1;  then a join with three predecessors
    AstNode* const stmtsp =
        list({ifStmt(c, assign(a, nullptr), ifStmt(d, assign(a, nullptr), assign(a, nullptr))), assign(a, a)});
    const std::unique_ptr<CfgGraph> cfgp = cfgBuild(body(stmtsp));
    ASSERT_TRUE(cfgp);
    CfgBlock* const exitp = cfgp->exit();
    // Two nextInp steps from the first in-edge land on the last one, so the exit has exactly three
    // predecessors.
    EXPECT_EQ(exitp->firstInp()->nextInp()->nextInp(), exitp->lastInp());  // three predecessors
    EXPECT_TRUE(cfgp->insertTwoWayJoins());
    for (TqGraphVertex* vertexp = cfgp->firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
        const CfgBlock* const blockp = static_cast<const CfgBlock*>(vertexp);
        if (blockp->isJoin()) {
            // After insertTwoWayJoins every join has exactly two in-edges.
            EXPECT_EQ(blockp->firstInp()->nextInp(), blockp->lastInp());
        }
    }
    const CfgBlockMap<CfgBlock*> idom = cfgp->immediateDominators();
    EXPECT_EQ(idom[cfgp->enter()], nullptr);
    EXPECT_EQ(idom[cfgp->exit()], cfgp->enter());  // the join after the branches
    cfgp->addBlock();  // any edit makes the map stale
    // Reading a map after any edit of its graph is fatal.
    EXPECT_EXIT(idom[cfgp->exit()], ::testing::ExitedWithCode(1), "Map is stale");
}

TEST_F(CfgTest, EdgeMapsHoldOneValuePerEdge) {
    AstVarScope* const c = var("c");
    AstVarScope* const a = var("a");
    const std::unique_ptr<CfgGraph> cfgp = cfgBuild(body(list({ifStmt(c, assign(a, nullptr), assign(a, a))})));
    ASSERT_TRUE(cfgp);
    // Holds one int per edge of cfgp as the graph stands now.
    CfgEdgeMap<int> visits{*cfgp};
    int edges = 0;
    for (TqGraphVertex* vertexp = cfgp->firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
        for (TqGraphEdge* edgep = vertexp->firstOutp(); edgep; edgep = edgep->nextOutp()) {
            const CfgEdge* const cfgEdgep = static_cast<const CfgEdge*>(edgep);
            EXPECT_EQ(visits[cfgEdgep], 0);  // value-initialised
            // Edges are numbered 1, 2, ... in vertex order and then out-edge order. Enter comes
            // first, with its taken edge before its untaken one, so those two get 1 and 2.
            visits[cfgEdgep] = ++edges;
        }
    }
    EXPECT_EQ(static_cast<size_t>(edges), cfgp->nEdges());
    const CfgEdge* const takenp = cfgp->enter()->takenEdgep();
    const CfgEdge* const untakenp = cfgp->enter()->untakenEdgep();
    EXPECT_EQ(visits[takenp], 1);
    EXPECT_EQ(visits[untakenp], 2);
    // Faults, in the order they are tested: stale map, key of another graph, unordered graph.
    EXPECT_EXIT(
        [] {
            CfgGraph other;
            CfgBlock* const b = other.addBlock();
            other.addTakenEdge(other.enter(), b);
            other.order();
            CfgEdgeMap<int> map{other};
            // Editing the graph after the map is built makes the map stale.
            other.addBlock();
            map[other.enter()->takenEdgep()] = 1;
        }(),
        ::testing::ExitedWithCode(1), "Map is stale");
    EXPECT_EXIT(
        [&visits] {
            CfgGraph other;
            CfgBlock* const b = other.addBlock();
            other.addTakenEdge(other.enter(), b);
            other.order();
            // The edge belongs to a graph other than the one visits was built for.
            visits[other.enter()->takenEdgep()] = 1;
        }(),
        ::testing::ExitedWithCode(1), "Key not in this CFG");
    EXPECT_EXIT(
        [] {
            CfgGraph other;
            CfgBlock* const b = other.addBlock();
            other.addTakenEdge(other.enter(), b);
            // other was never ordered after its edges were added, so the map built on it refuses
            // access.
            CfgEdgeMap<int> map{other};
            map[other.enter()->takenEdgep()] = 1;
        }(),
        ::testing::ExitedWithCode(1), "Cfg was edited but not re-ordered");
}
