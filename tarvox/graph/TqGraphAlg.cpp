// Graph algorithms: weak and strong component colouring, ranking from predecessors and
// successors, fanout, the two sorts and ordering, parallel-edge merging and the
// critical-path report. Every search keeps its own stack, so path length is not limited
// by the machine stack.

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "TqError.h"
#include "TqOptions.h"
#include "TqGraph.h"
#include "TqGraphPathChecker.h"

namespace {
// Debug level for order()'s trace line.
TqDebugLevel s_debugLevel{"TqGraphAlg"};
}  // namespace

//######################################################################
// Component colouring

void TqGraph::colorWeakComponents(EdgeFilter filter) {
    // Colours groups of vertices joined by followed edges in either direction. The counter
    // advances for every listed vertex, so a group's colour is the list position, counted from 1,
    // of its first vertex: for a, b, c with only a-c joined, a and c get 1 and b gets 2. A vertex
    // is coloured when pushed, so it is pushed only once.
    clearColors();
    uint32_t counter = 0;
    std::vector<TqGraphVertex*> stack;
    for (TqGraphVertex* startp = firstVertexp(); startp; startp = startp->nextVertexp()) {
        ++counter;
        if (startp->color()) continue;
        startp->color(counter);
        stack.push_back(startp);
        while (!stack.empty()) {
            TqGraphVertex* const vertexp = stack.back();
            stack.pop_back();
            for (TqGraphEdge* edgep = vertexp->firstOutp(); edgep; edgep = edgep->nextOutp()) {
                if (edgep->followed(filter) && !edgep->top()->color()) {
                    edgep->top()->color(counter);
                    stack.push_back(edgep->top());
                }
            }
            for (TqGraphEdge* edgep = vertexp->firstInp(); edgep; edgep = edgep->nextInp()) {
                if (edgep->followed(filter) && !edgep->fromp()->color()) {
                    edgep->fromp()->color(counter);
                    stack.push_back(edgep->fromp());
                }
            }
        }
    }
}

// Iterative Tarjan-style colouring of strongly connected groups along followed edges. user holds a
// vertex's visit number, lowered from unfinished successors, and colour 0 means the vertex is not
// yet in a finished group.
void TqGraph::colorStrongComponents(EdgeFilter filter) {
    for (TqGraphVertex* vertexp = firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
        vertexp->color(0);
        vertexp->user(0);
    }
    uint32_t counter = 0;
    std::vector<TqGraphVertex*> pending;  // the search's stack of unfinished group members
    struct Frame {
        TqGraphVertex* vertexp;
        uint32_t d;
        TqGraphEdge* edgep;  // the edge being looked at
        bool descended;      // the edge's to-vertex is being visited
    };
    std::vector<Frame> frames;
    auto enter = [&](TqGraphVertex* vertexp) {
        const uint32_t d = counter++;
        vertexp->user(d);
        vertexp->color(0);
        frames.push_back(Frame{vertexp, d, vertexp->firstOutp(), false});
    };
    for (TqGraphVertex* startp = firstVertexp(); startp; startp = startp->nextVertexp()) {
        if (startp->user()) continue;
        // Bumping the counter before each root keeps every visit number at 1 or more, since user 0
        // marks an unvisited vertex.
        ++counter;
        enter(startp);
        while (!frames.empty()) {
            Frame& frame = frames.back();
            TqGraphVertex* const vertexp = frame.vertexp;
            if (frame.descended) {
                TqGraphVertex* const top = frame.edgep->top();
                // Also reached for an edge to an already visited vertex, which is not entered
                // again. Only a target outside every finished group may lower this vertex's
                // number.
                if (!top->color() && top->user() < vertexp->user()) vertexp->user(top->user());
                frame.descended = false;
                frame.edgep = frame.edgep->nextOutp();
            }
            while (frame.edgep && !frame.edgep->followed(filter)) frame.edgep = frame.edgep->nextOutp();
            if (frame.edgep) {
                TqGraphVertex* const top = frame.edgep->top();
                frame.descended = true;
                if (!top->user()) enter(top);  // frame may move: not used below
                continue;
            }
            const uint32_t d = frame.d;
            frames.pop_back();
            // A vertex whose number was not lowered heads a group: it and every pending vertex
            // numbered at or above it take its number as colour. Other vertices wait on pending.
            if (vertexp->user() == d) {
                vertexp->color(d);
                while (!pending.empty() && pending.back()->user() >= d) {
                    pending.back()->color(d);
                    pending.pop_back();
                }
            } else {
                pending.push_back(vertexp);
            }
        }
    }
    // Only vertices on a cycle keep their colour.
    for (TqGraphVertex* vertexp = firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
        // A single-vertex group keeps its colour only through a self loop.
        bool onCycle = false;
        for (TqGraphEdge* edgep = vertexp->firstOutp(); edgep && !onCycle; edgep = edgep->nextOutp()) {
            onCycle = edgep->followed(filter) && edgep->top()->color() == vertexp->color();
        }
        if (!onCycle) vertexp->color(0);
    }
}

//######################################################################
// Ranking

namespace {
void clearRanksAndUsers(TqGraph& graph) {
    for (TqGraphVertex* vertexp = graph.firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
        vertexp->rank(0);
        vertexp->user(0);
    }
}
}  // namespace

// Longest-path ranking: starts get rank 1, and each followed edge raises its to-vertex to at least
// the from-vertex's rank plus that vertex's rankIncrement. A raised vertex is walked again, even
// if finished, so the rise reaches its successors. user 1 marks the current path, so an edge back
// onto it is reported as a loop and not followed. Example with increments of 1: a->b, a->c, c->b
// gives a 1, b 2, c 2, then b 3.
void TqGraph::assignRanks(EdgeFilter filter) {
    clearRanksAndUsers(*this);
    struct Frame {
        TqGraphVertex* vertexp;
        TqGraphEdge* edgep;
    };
    std::vector<Frame> frames;
    auto visit = [&](TqGraphVertex* vertexp, uint32_t rank) {
        vertexp->user(1);
        vertexp->rank(rank);
        frames.push_back(Frame{vertexp, vertexp->firstOutp()});
    };
    for (TqGraphVertex* startp = firstVertexp(); startp; startp = startp->nextVertexp()) {
        // Vertices already reached from an earlier start are not restarted.
        if (startp->user() || startp->rank()) continue;
        visit(startp, 1);
        while (!frames.empty()) {
            Frame& frame = frames.back();
            TqGraphEdge* const edgep = frame.edgep;
            if (!edgep) {
                frame.vertexp->user(2);
                frames.pop_back();
                continue;
            }
            frame.edgep = edgep->nextOutp();
            if (!edgep->followed(filter)) continue;
            TqGraphVertex* const top = edgep->top();
            const uint32_t candidate = frame.vertexp->rank() + frame.vertexp->rankIncrement();
            if (top->user() == 1) {
                reportLoop(top, filter);
            } else if (top->rank() < candidate) {
                visit(top, candidate);
            }
        }
    }
}

// Each vertex ranks at the smallest rank among its predecessors on followed in edges, plus its own
// rankIncrement; without predecessors it gets the increment alone. Predecessors are finished
// first. Example with increments of 1: predecessors at 3 and 5 give 4.
void TqGraph::assignMinRanks(EdgeFilter filter) {
    clearRanksAndUsers(*this);
    struct Frame {
        TqGraphVertex* vertexp;
        TqGraphEdge* edgep;
        uint32_t smallest;
        bool any;
        bool descended;
    };
    std::vector<Frame> frames;
    auto begin = [&](TqGraphVertex* vertexp) {
        vertexp->user(1);
        vertexp->rank(1);
        frames.push_back(Frame{vertexp, vertexp->firstInp(), 0, false, false});
    };
    auto take = [](Frame& frame, uint32_t rank) {
        frame.smallest = frame.any ? std::min(frame.smallest, rank) : rank;
        frame.any = true;
    };
    for (TqGraphVertex* startp = firstVertexp(); startp; startp = startp->nextVertexp()) {
        if (startp->user()) continue;
        begin(startp);
        while (!frames.empty()) {
            Frame& frame = frames.back();
            if (frame.descended) {
                take(frame, frame.edgep->fromp()->rank());
                frame.descended = false;
                frame.edgep = frame.edgep->nextInp();
            }
            while (frame.edgep && !frame.edgep->followed(filter)) frame.edgep = frame.edgep->nextInp();
            if (!frame.edgep) {
                TqGraphVertex* const vertexp = frame.vertexp;
                vertexp->rank((frame.any ? frame.smallest : 0) + vertexp->rankIncrement());
                vertexp->user(2);
                frames.pop_back();
                continue;
            }
            TqGraphVertex* const fromp = frame.edgep->fromp();
            if (fromp->user() == 0) {
                frame.descended = true;
                begin(fromp);
                continue;
            }
            // A predecessor on the current path means a loop, and its provisional rank 1 from
            // begin is taken. No frame was pushed, so again is the same frame.
            if (fromp->user() == 1) reportLoop(fromp, filter);
            Frame& again = frames.back();
            take(again, fromp->rank());
            again.edgep = again.edgep->nextInp();
        }
    }
}

//######################################################################
// Ordering

double TqGraph::computeFanout(TqGraphVertex* startp) {
    // A vertex's fanout is the count of its weighted in edges plus the fanouts of the to-vertices
    // of its weighted out edges. user 2 marks a finished vertex, whose result is reused, and 1 a
    // vertex in progress. Zero-weight edges, such as those GraphAcyc cut, are skipped, so reaching
    // an in-progress vertex is fatal. Users must start cleared. Example: two weighted in edges and
    // one weighted out edge to a vertex of fanout 3 give 5.
    struct Frame {
        TqGraphVertex* vertexp;
        TqGraphEdge* edgep;
        double sum;
        bool descended;
    };
    std::vector<Frame> frames;
    auto begin = [&](TqGraphVertex* vertexp) -> bool {
        if (vertexp->user() == 2) return false;
        if (vertexp->user() == 1) {
            std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, "TqGraphAlg", __LINE__);
            os << "Loop found, backward edges should be dead";
            vertexp->tqerrorEndFatal(os);
        }
        vertexp->user(1);
        frames.push_back(Frame{vertexp, vertexp->firstOutp(), 0.0, false});
        return true;
    };
    if (!begin(startp)) return startp->fanout();
    while (!frames.empty()) {
        Frame& frame = frames.back();
        // Also reached for an already finished to-vertex, whose stored fanout is added; parallel
        // edges add it once each.
        if (frame.descended) {
            frame.sum += frame.edgep->top()->fanout();
            frame.descended = false;
            frame.edgep = frame.edgep->nextOutp();
        }
        while (frame.edgep && !frame.edgep->weight()) frame.edgep = frame.edgep->nextOutp();
        if (frame.edgep) {
            TqGraphVertex* const top = frame.edgep->top();
            frame.descended = true;
            begin(top);
            continue;
        }
        TqGraphVertex* const vertexp = frame.vertexp;
        double sum = frame.sum;
        for (TqGraphEdge* edgep = vertexp->firstInp(); edgep; edgep = edgep->nextInp()) {
            if (edgep->weight()) sum += 1.0;
        }
        vertexp->user(2);
        vertexp->fanout(sum);
        frames.pop_back();
    }
    return startp->fanout();
}

// Vertices that compare equal keep their list order; relinking each one in sorted order rebuilds
// the vertex list.
void TqGraph::sortVertexList() {
    std::vector<TqGraphVertex*> vertices;
    for (TqGraphVertex* vertexp = firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) vertices.push_back(vertexp);
    std::stable_sort(vertices.begin(), vertices.end(),
                     [](const TqGraphVertex* a, const TqGraphVertex* b) { return a->sortCompare(b) < 0; });
    for (TqGraphVertex* vertexp : vertices) {
        unlinkVertex(vertexp);
        linkVertex(vertexp);
    }
}

// Each vertex's out edges are reordered the same way, with ties kept in order.
void TqGraph::sortOutEdges() {
    std::vector<TqGraphEdge*> edges;
    for (TqGraphVertex* vertexp = firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
        edges.clear();
        for (TqGraphEdge* edgep = vertexp->firstOutp(); edgep; edgep = edgep->nextOutp()) edges.push_back(edgep);
        std::stable_sort(edges.begin(), edges.end(),
                         [](const TqGraphEdge* a, const TqGraphEdge* b) { return a->sortCompare(b) < 0; });
        for (TqGraphEdge* edgep : edges) edgep->relinkFrom(vertexp);
    }
}

// Ranks with every edge followed, then sorts by rank.
void TqGraph::order() {
    if (s_debugLevel.level() >= 2) TqError::debugLine("TqGraphAlg", __LINE__, "Order:");
    assignRanks(TqGraphEdge::followAll);
    orderByRank();
}

// Users are cleared so computeFanout's done marks start fresh. One call may finish many vertices,
// so only vertices not yet reached start a new call. Sorting runs after every fanout is set.
void TqGraph::orderByRank() {
    userClearVertices();
    for (TqGraphVertex* vertexp = firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
        if (!vertexp->user()) computeFanout(vertexp);
    }
    sortVertexList();
    sortOutEdges();
}

//######################################################################
// Parallel edges

void TqGraph::mergeParallelEdges(EdgeFilter filter, bool sum) {
    // Keeps one followed edge per to-vertex, held in that vertex's user pointer. A non-cutable
    // edge beats a cutable one, and with sum the loser's weight is added to the winner. With the
    // same cutability, weights are summed, or the larger one is kept. Example: non-cutable 2 and
    // cutable 3 give a non-cutable edge of 5 with sum, and 2 without.
    for (TqGraphVertex* vertexp = firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
        for (TqGraphEdge* edgep = vertexp->firstOutp(); edgep; edgep = edgep->nextOutp()) edgep->top()->userp(nullptr);
        TqGraphEdge* nextp = nullptr;
        for (TqGraphEdge* edgep = vertexp->firstOutp(); edgep; edgep = nextp) {
            nextp = edgep->nextOutp();
            if (!edgep->followed(filter)) continue;
            TqGraphVertex* const top = edgep->top();
            TqGraphEdge* const keptp = static_cast<TqGraphEdge*>(top->userp());
            if (!keptp) {
                top->userp(edgep);
            } else if (keptp->cutable() && !edgep->cutable()) {
                if (sum) edgep->weight(edgep->weight() + keptp->weight());
                // Step past the kept edge if it is next, before it is freed.
                if (nextp == keptp) nextp = keptp->nextOutp();
                keptp->unlinkDelete();
                top->userp(edgep);
            } else if (!keptp->cutable() && edgep->cutable()) {
                if (sum) keptp->weight(keptp->weight() + edgep->weight());
                edgep->unlinkDelete();
            } else {
                keptp->weight(sum ? keptp->weight() + edgep->weight() : std::max(keptp->weight(), edgep->weight()));
                edgep->unlinkDelete();
            }
        }
    }
}

// Fixed-mode wrappers for mergeParallelEdges.
void TqGraph::removeRedundantEdgesMax(EdgeFilter filter) { mergeParallelEdges(filter, false); }
void TqGraph::removeRedundantEdgesSum(EdgeFilter filter) { mergeParallelEdges(filter, true); }

//######################################################################
// Transitive edges and reachable copies

void TqGraph::pruneTransitiveEdges() {
    // Deleting an edge another path implies leaves reachability, and so the checker, intact.
    GraphPathChecker checker{this, TqGraphEdge::followAll};
    for (TqGraphVertex* vertexp = firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
        TqGraphEdge* nextp = nullptr;
        for (TqGraphEdge* edgep = vertexp->firstOutp(); edgep; edgep = nextp) {
            nextp = edgep->nextOutp();
            // The next edge is read first, since the walk deletes edges as it goes.
            if (checker.isTransitiveEdge(edgep)) edgep->unlinkDelete();
        }
    }
}

// Copies into targetp every vertex reachable from startp along followed edges, and the followed
// edges among those vertices; each original's user pointer holds its clone. A vertex is cloned on
// entry, and an edge once the walk returns over it.
void TqGraph::copyReachable(EdgeFilter filter, TqGraphVertex* startp, TqGraph* targetp) {
    userClearVertices();
    userClearEdges();
    // Vertices are copied when first reached (pre-order), edges when the walk comes back
    // from their to-vertex.
    struct Frame {
        TqGraphVertex* vertexp;
        TqGraphEdge* edgep;
        bool descended;
    };
    std::vector<Frame> frames;
    auto enter = [&](TqGraphVertex* vertexp) {
        vertexp->userp(vertexp->clone(targetp));
        frames.push_back(Frame{vertexp, vertexp->firstOutp(), false});
    };
    enter(startp);
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.descended) {
            TqGraphEdge* const edgep = frame.edgep;
            edgep->userp(edgep->clone(targetp, static_cast<TqGraphVertex*>(frame.vertexp->userp()),
                                      static_cast<TqGraphVertex*>(edgep->top()->userp())));
            frame.descended = false;
            frame.edgep = edgep->nextOutp();
        }
        while (frame.edgep && (!frame.edgep->followed(filter) || frame.edgep->userp())) frame.edgep = frame.edgep->nextOutp();
        if (!frame.edgep) {
            frames.pop_back();
            continue;
        }
        frame.descended = true;
        TqGraphVertex* const top = frame.edgep->top();
        if (!top->userp()) enter(top);
    }
}

//######################################################################
// Critical path

void TqGraph::topologicalWalk(bool forward, const std::function<void(TqGraphVertex*)>& visit) const {
    // The colour counts the edges still pending.
    auto firstEdge = [forward](TqGraphVertex* vertexp) { return forward ? vertexp->firstInp() : vertexp->firstOutp(); };
    auto nextEdge = [forward](TqGraphEdge* edgep) { return forward ? edgep->nextInp() : edgep->nextOutp(); };
    // Kahn-style walk along edges when forward, and against them otherwise, over every edge with
    // no filter. Starting vertices are reversed so they pop in list order; vertices freed later go
    // last in, first out. Vertices on or after a loop never reach a count of 0 and are never
    // visited.
    std::vector<TqGraphVertex*> ready;
    for (TqGraphVertex* vertexp = firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
        uint32_t count = 0;
        for (TqGraphEdge* edgep = firstEdge(vertexp); edgep; edgep = nextEdge(edgep)) ++count;
        vertexp->color(count);
        if (!count) ready.push_back(vertexp);
    }
    std::reverse(ready.begin(), ready.end());
    while (!ready.empty()) {
        TqGraphVertex* const vertexp = ready.back();
        ready.pop_back();
        visit(vertexp);
        for (TqGraphEdge* edgep = forward ? vertexp->firstOutp() : vertexp->firstInp(); edgep;
             edgep = forward ? edgep->nextOutp() : edgep->nextInp()) {
            TqGraphVertex* const nextp = forward ? edgep->top() : edgep->fromp();
            nextp->color(nextp->color() - 1);
            if (!nextp->color()) ready.push_back(nextp);
        }
    }
}

// Walking forward makes every predecessor's path cost ready first. A vertex's path cost is its own
// cost plus the largest path cost among its predecessors. Example: a costing 2 and c costing 4,
// both into b costing 3, give b a path cost of 7. Counts cover only visited vertices, and
// edgeCount counts their in edges.
TqGraphCostReport TqGraph::criticalPathReport(const std::function<uint64_t(const TqGraphVertex*)>& vertexCost) {
    TqGraphCostReport report;
    std::unordered_map<const TqGraphVertex*, uint64_t> pathCost;
    topologicalWalk(true, [&](TqGraphVertex* vertexp) {
        uint64_t worstIn = 0;
        for (TqGraphEdge* edgep = vertexp->firstInp(); edgep; edgep = edgep->nextInp()) {
            worstIn = std::max(worstIn, pathCost[edgep->fromp()]);
            ++report.edgeCount;
        }
        pathCost[vertexp] = worstIn + vertexCost(vertexp);
        report.totalCost += vertexCost(vertexp);
        report.criticalPathCost = std::max(report.criticalPathCost, pathCost[vertexp]);
        ++report.vertexCount;
    });
    return report;
}
