// Path checker: critical-path labels of every vertex and the pruned reachability searches.

#include "TqGraphPathChecker.h"

#include <algorithm>
#include <sstream>

#include "TqError.h"

// Labels every vertex with the longest followed path that reaches it from a source (fromStart) and
// the longest that leaves it toward a sink (toEnd). Reachability is then answered by a depth-first
// search that drops any vertex whose labels rule it out. The constructor hangs one PathRecord on
// each vertex's user word and computes both labels, and the destructor deletes the records and
// sets the words back to null. Each query bumps m_generation, so every stamp left by an earlier
// query reads as unvisited, and pathExistsFrom and isTransitiveEdge both drive search through the
// shared m_stack.
GraphPathChecker::GraphPathChecker(const TqGraph* graphp, EdgeFilter filter) : m_graphp{graphp}, m_edgeFilter{filter} {
    for (TqGraphVertex* vertexp = m_graphp->firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
        vertexp->userp(new PathRecord);
    }
    computeFromStart();
    computeToEnd();
}

GraphPathChecker::~GraphPathChecker() {
    for (TqGraphVertex* vertexp = m_graphp->firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
        delete recordp(vertexp);
        vertexp->userp(nullptr);
    }
}

namespace {
[[noreturn]] void validationFailed(const TqGraphVertex* vertexp) {
    std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, "TqGraphPathChecker", __LINE__);
    os << "Validation of critical paths failed";
    vertexp->tqerrorEndFatal(os);
}
}  // namespace

void GraphPathChecker::computeFromStart(bool checkOnly) {
    m_graphp->topologicalWalk(true, [&](TqGraphVertex* vertexp) {
        uint32_t length = 0;
        for (const TqGraphEdge* edgep = vertexp->firstInp(); edgep; edgep = edgep->nextInp()) {
            // The walk is forward, and a vertex takes one more than the largest fromStart among
            // the sources of its followed in-edges, so those sources must already be final; a
            // vertex with no followed in-edge gets 0. The chain A->B->C gives 0, 1, 2.
            if (m_edgeFilter(edgep)) length = std::max(length, recordp(edgep->fromp())->fromStart + 1);
        }
        // With checkOnly nothing is stored, so an edit made after construction shows up here:
        // adding A->B between two lone vertices makes B's recomputed 1 differ from its stored 0.
        if (!checkOnly) {
            recordp(vertexp)->fromStart = length;
        } else if (recordp(vertexp)->fromStart != length) {
            validationFailed(vertexp);
        }
    });
}

void GraphPathChecker::computeToEnd(bool checkOnly) {
    m_graphp->topologicalWalk(false, [&](TqGraphVertex* vertexp) {
        uint32_t length = 0;
        for (const TqGraphEdge* edgep = vertexp->firstOutp(); edgep; edgep = edgep->nextOutp()) {
            // This mirrors the forward pass over out-edges in a reverse walk, so the chain A->B->C
            // gives toEnd 2, 1, 0.
            if (m_edgeFilter(edgep)) length = std::max(length, recordp(edgep->top())->toEnd + 1);
        }
        if (!checkOnly) {
            recordp(vertexp)->toEnd = length;
        } else if (recordp(vertexp)->toEnd != length) {
            validationFailed(vertexp);
        }
    });
}

bool GraphPathChecker::mayReach(const TqGraphVertex* fromp, const TqGraphVertex* top) {
    // Every followed edge raises the length from the start and lowers the length to the end.
    const PathRecord* const fromRecp = recordp(fromp);
    const PathRecord* const toRecp = recordp(top);
    // A path of one or more followed edges has to pass both tests. In the diamond a->b->c->d with
    // a->c and b->d, asking from c (2/1) to b (1/2) fails 1 >= 3 at once. Callers test for the
    // zero-length case before calling this.
    return toRecp->fromStart >= fromRecp->fromStart + 1 && fromRecp->toEnd >= toRecp->toEnd + 1;
}

bool GraphPathChecker::visit(const TqGraphVertex* vertexp) const {
    PathRecord* const recp = recordp(vertexp);
    // Every query bumps m_generation to at least 1 before calling this, and records start at 0, so
    // each vertex counts as unvisited until it is stamped in the current query.
    if (recp->generation == m_generation) return false;
    recp->generation = m_generation;
    return true;
}

bool GraphPathChecker::search(const TqGraphVertex* goalp) {
    while (!m_stack.empty()) {
        const TqGraphVertex* const vertexp = m_stack.back();
        m_stack.pop_back();
        // A vertex can be pushed once per in-edge, and only its first pop is explored.
        if (!visit(vertexp)) continue;
        if (vertexp == goalp) return true;
        if (!mayReach(vertexp, goalp)) continue;
        for (const TqGraphEdge* edgep = vertexp->firstOutp(); edgep; edgep = edgep->nextOutp()) {
            if (m_edgeFilter(edgep)) m_stack.push_back(edgep->top());
        }
    }
    return false;
}

bool GraphPathChecker::pathExistsFrom(const TqGraphVertex* fromp, const TqGraphVertex* top) {
    ++m_generation;
    // When fromp equals top, the first pop returns true before any pruning.
    m_stack.assign(1, fromp);
    return search(top);
}

bool GraphPathChecker::isTransitiveEdge(const TqGraphEdge* edgep) {
    // One generation covers every middle vertex, so a vertex explored from one of them is not
    // searched again from the next.
    ++m_generation;
    const TqGraphVertex* const goalp = edgep->top();
    for (const TqGraphEdge* otherp = edgep->fromp()->firstOutp(); otherp; otherp = otherp->nextOutp()) {
        // The skip compares edges, not end vertices, so a parallel edge to the same goal makes
        // edgep transitive.
        if (otherp == edgep || !m_edgeFilter(otherp)) continue;
        const TqGraphVertex* const midp = otherp->top();
        if (!visit(midp)) continue;
        if (midp == goalp) return true;
        if (!mayReach(midp, goalp)) continue;
        // A previous query that returned true early can leave vertices on the stack. Clearing it
        // starts this search from this middle vertex's successors only.
        m_stack.clear();
        for (const TqGraphEdge* nextp = midp->firstOutp(); nextp; nextp = nextp->nextOutp()) {
            if (m_edgeFilter(nextp)) m_stack.push_back(nextp->top());
        }
        if (search(goalp)) return true;
    }
    return false;
}
