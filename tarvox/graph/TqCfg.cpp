// Control-flow graph model: blocks and edges with their numbering in reverse post-order,
// labels for dumps, and the simplification of pass-through blocks and chains.

#include "TqCfg.h"

#include <sstream>

#include "AstNodes.h"
#include "TqError.h"

// Implements the control-flow graph types. A block holds statements and at most two outgoing
// edges: the taken edge must be added first and the untaken edge second. Every added or deleted
// block or edge increments an edit counter, and the ids of blocks and edges can be read only while
// that counter equals its value at the last order(). order() numbers blocks in reverse post-order
// from the enter block and edges in block order. minimize, breakCriticalEdges and
// insertTwoWayJoins rewrite the graph and then reorder it when needed, and containsLoop and
// immediateDominators rely on that numbering.
const TqGraphClassId CfgBlock::s_classId{"CfgBlock"};
const TqGraphClassId CfgEdge::s_classId{"CfgEdge"};

namespace {
// Reports a fatal source error placed at the given vertex; line is the caller's line, used in the
// message.
void fatalOn(const TqGraphVertex* vertexp, int line, const char* text) {
    std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, "TqCfg", line);
    os << text;
    vertexp->tqerrorEndFatal(os);
}
}  // namespace

//######################################################################
// Blocks and edges

CfgBlock::CfgBlock(CfgGraph* cfgp) : TqGraphVertex{cfgp}, m_cfgp{cfgp} {}

size_t CfgBlock::id() const {
    // Reading an id after an edit without calling order() again is fatal, because the numbers may
    // no longer match the graph.
    if (!m_cfgp->isOrdered()) m_cfgp->fatalOnEnter("Cfg was edited but not re-ordered");
    return m_id;
}

// The taken edge is always first in the out-list, because addTakenEdge requires the list to be
// empty.
CfgEdge* CfgBlock::takenEdgep() const { return static_cast<CfgEdge*>(firstOutp()); }
// Only a branch has a second out-edge; a block with one successor has no untaken edge.
CfgEdge* CfgBlock::untakenEdgep() const { return isBranch() ? static_cast<CfgEdge*>(lastOutp()) : nullptr; }

std::string CfgBlock::dotRankGroup() const {
    // In the dot layout, blocks without predecessors are ranked together as sources and blocks
    // without successors as sinks.
    if (!firstInp()) return "source";
    if (!firstOutp()) return "sink";
    return "";
}

FileLine* CfgBlock::fileline() const { return m_stmtps.empty() ? nullptr : m_stmtps.front()->fileline(); }

std::string CfgBlock::name() const {
    std::string text = "BB " + std::to_string(id()) + ":\n";
    // Statements are named by their kind; the branch statements show their role.
    for (const AstNode* stmtp : m_stmtps) {
        if (stmtp->type() == TNType::AstIf) {
            text += "if (...) ...\n";
        } else if (stmtp->type() == TNType::AstLoopTest) {
            text += "if  (!...) break;\n";
        } else {
            text += std::string{stmtp->typeName()} + "\n";
        }
    }
    // Turns each newline into dot's left-justify escape plus indentation and escapes quotes, so
    // the label stays valid inside a quoted attribute.
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += "\\l        ";
        } else if (c == '"') {
            out += "\\\"";
        } else {
            out += c;
        }
    }
    // The markers are added after escaping, so their own newlines are left as plain ones.
    if (!firstInp()) out = "**ENTER**\n" + out;
    if (!firstOutp()) out += "\n**EXIT**";
    return out;
}

CfgEdge::CfgEdge(CfgGraph* cfgp, CfgBlock* srcp, CfgBlock* dstp) : TqGraphEdge{cfgp, srcp, dstp, 1, false}, m_cfgp{cfgp} {}

size_t CfgEdge::id() const {
    if (!m_cfgp->isOrdered()) m_cfgp->fatalOnEnter("Cfg was edited but not re-ordered");
    return m_id;
}

std::string CfgEdge::dotLabel() const {
    std::string label = "E" + std::to_string(id());
    // On a branch the last out-edge is the untaken one (F) and the first is the taken one (T).
    if (srcp()->isBranch()) label += srcp()->lastOutp() == this ? " / F" : " / T";
    return label;
}

//######################################################################
// Graph

CfgGraph::CfgGraph() { m_enterp = addBlock(); }

// Used when no particular block is at fault; the error is placed at the enter block.
void CfgGraph::fatalOnEnter(const char* text) const {
    std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, "TqCfg", __LINE__);
    os << text;
    m_enterp->tqerrorEndFatal(os);
}

CfgBlock* CfgGraph::addBlock() {
    // Every new block counts as an edit, which marks the graph unordered and makes existing maps
    // stale.
    ++m_nEdits;
    ++m_nBlocks;
    return new CfgBlock{this};
}

void CfgGraph::checkEdge(CfgBlock* srcp, CfgBlock* dstp) const {
    if (srcp->m_cfgp != this) fatalOn(srcp, __LINE__, "'srcp' is not in this graph");
    if (dstp->m_cfgp != this) fatalOn(dstp, __LINE__, "'dstp' is not in this graph");
}

CfgEdge* CfgGraph::addTakenEdge(CfgBlock* srcp, CfgBlock* dstp) {
    checkEdge(srcp, dstp);
    // The taken edge must go in first, so that firstOutp() always returns it.
    if (srcp->firstOutp()) fatalOn(srcp, __LINE__, "Taken edge should be added first");
    if (dstp == m_enterp) fatalOn(dstp, __LINE__, "Enter block cannot have a predecessor");
    if (srcp == m_exitp) fatalOn(srcp, __LINE__, "Exit block cannot have a successor");
    ++m_nEdits;
    ++m_nEdges;
    return new CfgEdge{this, srcp, dstp};
}

CfgEdge* CfgGraph::addUntakenEdge(CfgBlock* srcp, CfgBlock* dstp) {
    checkEdge(srcp, dstp);
    if (!srcp->firstOutp() || srcp->isBranch()) fatalOn(srcp, __LINE__, "Untaken edge should be added second");
    // An untaken edge to the taken target is refused, so a branch always has two distinct
    // successors.
    if (srcp->firstOutp()->top() == dstp) fatalOn(srcp, __LINE__, "Untaken branch targets the same block");
    if (dstp == m_enterp) fatalOn(dstp, __LINE__, "Enter block cannot have a predecessor");
    if (srcp == m_exitp) fatalOn(srcp, __LINE__, "Exit block cannot have a successor");
    ++m_nEdits;
    ++m_nEdges;
    return new CfgEdge{this, srcp, dstp};
}

// Only out-edges are subtracted from the edge count, so the block must have no in-edges left; the
// edit counter is not touched.
void CfgGraph::removeUnreachable(CfgBlock* blockp) {
    for (TqGraphEdge* edgep = blockp->firstOutp(); edgep; edgep = edgep->nextOutp()) --m_nEdges;
    --m_nBlocks;
    blockp->unlinkDelete(this);
}

void CfgGraph::order() {
    // order() on an already ordered graph is fatal, so callers check isOrdered() first.
    if (isOrdered()) fatalOnEnter("Redundant 'CfgGraph::order' call");
    m_nEditsAtOrder = m_nEdits;
    // user() marks visited blocks during the walk; other passes also set it, so it is cleared
    // first.
    userClearVertices();
    // Post-order from the enter block, taken successor first, with an explicit stack.
    std::vector<CfgBlock*> postOrder;
    postOrder.reserve(m_nBlocks);
    struct Frame {
        CfgBlock* blockp;
        int next;  // 0: taken, 1: untaken, 2: done
    };
    std::vector<Frame> frames;
    m_enterp->user(1);
    frames.push_back(Frame{m_enterp, 0});
    // A frame advances next before it pushes a child, so the parent resumes at its untaken edge
    // once the child is done; a block is emitted after both edges are tried. Example: E has taken
    // edge to A and untaken edge to B, and both lead to X. Post-order is X, A, B, E, so the ids
    // are E0, B1, A2, X3.
    while (!frames.empty()) {
        Frame& frame = frames.back();
        CfgBlock* const blockp = frame.blockp;
        if (frame.next == 2) {
            postOrder.push_back(blockp);
            frames.pop_back();
            continue;
        }
        CfgEdge* const edgep = frame.next == 0 ? blockp->takenEdgep() : blockp->untakenEdgep();
        ++frame.next;
        if (edgep && !edgep->dstp()->user()) {
            edgep->dstp()->user(1);
            frames.push_back(Frame{edgep->dstp(), 0});
        }
    }
    // Blocks that cannot be reached from the enter block are never visited, so any leftover block
    // makes the counts differ.
    if (postOrder.size() != m_nBlocks) fatalOnEnter("Inconsistent block count");
    size_t id = 0;
    for (auto it = postOrder.rbegin(); it != postOrder.rend(); ++it) {
        (*it)->m_id = id++;
        // Relinking the blocks in id order makes the vertex list follow reverse post-order, which
        // the later loops over the list depend on.
        unlinkVertex(*it);
        linkVertex(*it);
    }
    size_t edgeId = 0;
    // Edges are numbered in block order, with the taken edge before the untaken edge within each
    // block.
    for (TqGraphVertex* vertexp = firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
        for (TqGraphEdge* edgep = vertexp->firstOutp(); edgep; edgep = edgep->nextOutp()) {
            static_cast<CfgEdge*>(edgep)->m_id = edgeId++;
        }
    }
    if (edgeId != m_nEdges) fatalOnEnter("Inconsistent edge count");
}

void CfgGraph::minimize() {
    TqGraphVertex* nextp = nullptr;
    for (TqGraphVertex* vertexp = firstVertexp(); vertexp; vertexp = nextp) {
        nextp = vertexp->nextVertexp();
        CfgBlock* const blockp = static_cast<CfgBlock*>(vertexp);
        // The first pass removes only empty blocks that have both a predecessor and a successor;
        // the enter block and blocks without successors stay.
        if (!blockp->stmtps().empty() || !blockp->firstInp() || !blockp->firstOutp()) continue;
        // Deleting an empty block with two successors would lose a branch, so it is fatal.
        if (blockp->isBranch()) TQ_FATAL_SRC("TqCfg", "Empty block should have a single successor");
        // Every in-edge is moved to the single successor before the block and its one out-edge are
        // deleted, which lowers each count by one.
        TqGraphVertex* const succp = blockp->firstOutp()->top();
        // An empty block looping to itself (an endless loop without statements) stays.
        if (succp == blockp) continue;
        while (TqGraphEdge* const inp = blockp->firstInp()) inp->relinkTo(succp);
        ++m_nEdits;
        --m_nBlocks;
        --m_nEdges;
        blockp->unlinkDelete(this);
    }
    for (TqGraphVertex* vertexp = firstVertexp(); vertexp; vertexp = nextp) {
        nextp = vertexp->nextVertexp();
        CfgBlock* const blockp = static_cast<CfgBlock*>(vertexp);
        if (!blockp->firstOutp() || blockp->isBranch()) continue;
        // The second pass merges a block into its only successor when that successor has no other
        // predecessor. Example: A to B, with A as B's only predecessor: B's statements become A's
        // followed by B's, and A is deleted.
        CfgBlock* const succp = static_cast<CfgBlock*>(blockp->firstOutp()->top());
        if (succp == blockp || succp->isJoin()) continue;
        // A merged block without predecessors passes the enter role on to its successor.
        if (!blockp->firstInp()) m_enterp = succp;
        std::vector<AstNode*> merged = blockp->stmtps();
        merged.insert(merged.end(), succp->stmtps().begin(), succp->stmtps().end());
        succp->stmtps() = std::move(merged);
        while (TqGraphEdge* const inp = blockp->firstInp()) inp->relinkTo(succp);
        if (m_exitp == blockp) m_exitp = succp;
        ++m_nEdits;
        --m_nBlocks;
        --m_nEdges;
        if (nextp == blockp) nextp = blockp->nextVertexp();
        blockp->unlinkDelete(this);
    }
    // The graph is reordered only when something changed, since a redundant order() call is fatal.
    if (!isOrdered()) order();
}

bool CfgGraph::containsLoop() const {
    // In reverse post-order only an edge that closes a loop leads to a block not after it.
    for (TqGraphVertex* vertexp = firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
        const CfgBlock* const blockp = static_cast<const CfgBlock*>(vertexp);
        for (TqGraphEdge* edgep = vertexp->firstOutp(); edgep; edgep = edgep->nextOutp()) {
            // Using <= also catches a block that loops to itself.
            if (static_cast<CfgEdge*>(edgep)->dstp()->id() <= blockp->id()) return true;
        }
    }
    return false;
}

//######################################################################
// Critical edges, two-way joins, dominators

void CfgGraph::breakCriticalEdges() {
    // Edges are collected first, because adding blocks and relinking edges while walking the lists
    // would disturb the walk.
    std::vector<CfgEdge*> critical;
    critical.reserve(m_nEdges);
    for (TqGraphVertex* vertexp = firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
        const CfgBlock* const blockp = static_cast<CfgBlock*>(vertexp);
        if (!blockp->isBranch()) continue;
        for (TqGraphEdge* edgep = vertexp->firstOutp(); edgep; edgep = edgep->nextOutp()) {
            // A critical edge is one from a branch into a join.
            if (static_cast<CfgBlock*>(edgep->top())->isJoin()) critical.push_back(static_cast<CfgEdge*>(edgep));
        }
    }
    // Each critical edge is redirected to a new empty block that has one taken edge to the old
    // join, so the join keeps the same number of in-edges.
    for (CfgEdge* edgep : critical) {
        CfgBlock* const newp = addBlock();
        addTakenEdge(newp, edgep->dstp());
        edgep->relinkTo(newp);
    }
    if (!isOrdered()) order();
}

CfgBlock* CfgGraph::insertTwoWayJoin(CfgBlock* branchp) {
    if (!branchp->isBranch()) fatalOn(branchp, __LINE__, "Not a branch");
    // user() marks branches already handled, either by the loop in insertTwoWayJoins or by a
    // nested call, so each branch is processed once.
    if (branchp->user()) fatalOn(branchp, __LINE__, "Should not visit twice");
    branchp->user(1);
    // Follows one path to the join it meets; nested branches are passed as a whole.
    auto follow = [&](TqGraphEdge* edgep) -> TqGraphEdge* {
        for (;;) {
            CfgBlock* blockp = static_cast<CfgBlock*>(edgep->top());
            // Returns the edge that enters the join, so that it can be relinked later.
            if (blockp->isJoin()) return edgep;
            // A nested branch is replaced by its own two-way join and the walk continues from
            // there; a null result means that branch failed and is passed up.
            while (blockp->isBranch()) {
                blockp = insertTwoWayJoin(blockp);
                if (!blockp) return nullptr;
            }
            if (!blockp->firstOutp()) fatalOn(branchp, __LINE__, "Non-convergent branch - multiple Exit blocks?");
            edgep = blockp->firstOutp();
        }
    };
    TqGraphEdge* const takenp = follow(branchp->takenEdgep());
    if (!takenp) return nullptr;
    TqGraphEdge* const untakenp = follow(branchp->untakenEdgep());
    if (!untakenp) return nullptr;
    CfgBlock* const joinp = static_cast<CfgBlock*>(takenp->top());
    // Paths that meet at different joins get no two-way join; the null result becomes false in
    // insertTwoWayJoins.
    if (untakenp->top() != joinp) return nullptr;
    // A join whose second in-edge is its last has exactly two predecessors and is returned
    // unchanged.
    if (joinp->firstInp()->nextInp() == joinp->lastInp()) return joinp;
    // Otherwise both path edges move to a new block that flows into the join. Example: a join with
    // 3 predecessors ends up with 2, one of them the new block.
    CfgBlock* const twoWayp = addBlock();
    addTakenEdge(twoWayp, joinp);
    takenp->relinkTo(twoWayp);
    untakenp->relinkTo(twoWayp);
    return twoWayp;
}

bool CfgGraph::insertTwoWayJoins() {
    userClearVertices();
    bool result = true;
    for (TqGraphVertex* vertexp = firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
        CfgBlock* const blockp = static_cast<CfgBlock*>(vertexp);
        if (blockp->user() || !blockp->isBranch()) continue;
        // The call comes before the && so every branch is still processed after a failure.
        result = insertTwoWayJoin(blockp) && result;
    }
    if (!isOrdered()) order();
    return result;
}

CfgBlockMap<CfgBlock*> CfgGraph::immediateDominators() const {
    CfgBlockMap<CfgBlock*> idom{*this};
    idom[m_enterp] = m_enterp;
    // Steps the block with the higher id up its dominator chain until both meet; a dominator
    // always has a lower id than the blocks it dominates in reverse post-order.
    auto common = [&idom](CfgBlock* ap, CfgBlock* bp) {
        while (ap != bp) {
            while (ap->id() > bp->id()) ap = idom[ap];
            while (bp->id() > ap->id()) bp = idom[bp];
        }
        return ap;
    };
    // Repeats sweeps in reverse post-order until no block's dominator changes; the enter block
    // maps to itself during the sweeps so that the walks in common stop there.
    for (bool changed = true; changed;) {
        changed = false;
        for (TqGraphVertex* vertexp = firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
            CfgBlock* const blockp = static_cast<CfgBlock*>(vertexp);
            if (!blockp->firstInp()) continue;
            CfgBlock* domp = nullptr;
            for (TqGraphEdge* edgep = blockp->firstInp(); edgep; edgep = edgep->nextInp()) {
                CfgBlock* const predp = static_cast<CfgBlock*>(edgep->fromp());
                // Predecessors without a dominator yet, such as sources of back edges on the first
                // sweep, are skipped.
                if (!idom[predp]) continue;
                domp = domp ? common(predp, domp) : predp;
            }
            if (domp != idom[blockp]) {
                idom[blockp] = domp;
                changed = true;
            }
        }
    }
    // Cleared at the end so that the enter block reports no dominator.
    idom[m_enterp] = nullptr;
    return idom;
}
