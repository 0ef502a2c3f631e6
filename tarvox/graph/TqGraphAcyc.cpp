// Acyclic cutting: loops of followed edges are broken by setting the weight of cutable
// edges to 0. The work runs on a private graph of the vertices that lie on loops, which is
// simplified and then has its cutable edges placed heaviest first; an edge that would
// close a loop is cut, together with every original edge it stands for.

#include <algorithm>
#include <memory>
#include <vector>

#include "TqError.h"
#include "TqOptions.h"
#include "TqGraph.h"

namespace {
// Debug settings for this file: debug() reads its level, dumpAt its "graph" dump level.
TqDebugLevel s_debugLevel{"TqGraphAcyc"};

int debug() { return s_debugLevel.level(); }

// Callers still test debug() first, so message text is built only when it will be printed.
void debugLine(int level, const std::string& text) {
    if (debug() >= level) TqError::debugLine("TqGraphAcyc", __LINE__, text);
}

using OrigEdgeList = std::vector<TqGraphEdge*>;

// Working copy of an original vertex that lies on a loop, forwarding name, colour and file line to
// it. The link pointers and m_onWorkList make it a node of the FIFO worklist, and m_savedRank
// holds its rank from before the current placeEdge. m_deleted marks a vertex simplify has emptied
// but not yet unlinked.
class GraphAcycVertex final : public TqGraphVertex {
public:
    static const TqGraphClassId s_classId;
    GraphAcycVertex(TqGraph* graphp, TqGraphVertex* origp) : TqGraphVertex{graphp}, m_origVertexp{origp} {}
    bool isOfClass(const TqGraphClassId* id) const override {
        return id == &s_classId || TqGraphVertex::isOfClass(id);
    }
    std::string name() const override { return m_origVertexp->name(); }
    std::string dotColor() const override { return m_origVertexp->dotColor(); }
    FileLine* fileline() const override { return m_origVertexp->fileline(); }

    TqGraphVertex* m_origVertexp;
    GraphAcycVertex* m_workNextp = nullptr;
    GraphAcycVertex* m_workPrevp = nullptr;
    uint32_t m_savedRank = 0;
    bool m_onWorkList = false;
    bool m_deleted = false;
};
const TqGraphClassId GraphAcycVertex::s_classId{"GraphAcycVertex"};

// Working edge whose user pointer holds the OrigEdgeList of original edges it stands for. dotColor
// draws cutable edges yellow, and others in their first original's colour, or red without one.
class GraphAcycEdge final : public TqGraphEdge {
public:
    static const TqGraphClassId s_classId;
    using TqGraphEdge::TqGraphEdge;
    bool isOfClass(const TqGraphClassId* id) const override { return id == &s_classId || TqGraphEdge::isOfClass(id); }
    std::string dotColor() const override {
        const OrigEdgeList* const listp = static_cast<OrigEdgeList*>(userp());
        if (cutable()) return "yellow";
        return listp && !listp->empty() ? listp->front()->dotColor() : "red";
    }
    OrigEdgeList* origs() const { return static_cast<OrigEdgeList*>(userp()); }
};
const TqGraphClassId GraphAcycEdge::s_classId{"GraphAcycEdge"};

std::string vertexText(const TqGraphVertex* vertexp) {
    std::ostringstream os;
    os << vertexp;
    return os.str();
}

// Owns the working graph, the worklist ends and every OrigEdgeList it creates; main() runs the
// passes once.
class GraphAcyc final {
public:
    GraphAcyc(TqGraph* origp, EdgeFilter filter) : m_origGraphp{origp}, m_edgeFuncp{filter} {}

    // buildGraph copies only vertices with nonzero colour, so strong components are coloured
    // first. The first simplify only shrinks the graph; the second may also cut. Ranks over
    // non-cutable edges are the start that place() raises as it keeps cutable edges, heaviest
    // first.
    void main() {
        m_origGraphp->colorStrongComponents(m_edgeFuncp);
        buildGraph();
        dumpAt(6, "acyc_pre");
        simplify(false);
        dumpAt(5, "acyc_simp");
        debugLine(4, " Cutting trivial loops");
        simplify(true);
        dumpAt(6, "acyc_mid");
        debugLine(4, " Ranking");
        m_acycGraph.assignRanks(TqGraphEdge::followNotCutable);
        dumpAt(6, "acyc_rank");
        debugLine(4, " Placement");
        place();
        dumpAt(6, "acyc_place");
        debugLine(4, " Final Ranking");
        m_acycGraph.assignRanks(TqGraphEdge::followAll);
        dumpAt(6, "acyc_done");
    }

private:
    void dumpAt(int level, const char* nameComment) const {
        if (s_debugLevel.dumpLevel("graph") >= level) m_acycGraph.dumpDotFilePrefixed(nameComment, false);
    }

    // Unchecked downcasts, valid only for vertices and edges of m_acycGraph.
    static GraphAcycVertex* acyc(TqGraphVertex* vertexp) { return static_cast<GraphAcycVertex*>(vertexp); }
    static GraphAcycEdge* acyc(TqGraphEdge* edgep) { return static_cast<GraphAcycEdge*>(edgep); }

    // Lists live until GraphAcyc is destroyed, so replacement edges that share a list pointer
    // never see it freed during the passes.
    OrigEdgeList* newList() {
        m_origEdgeLists.push_back(std::make_unique<OrigEdgeList>());
        return m_origEdgeLists.back().get();
    }

    // Appends at the tail; a vertex already queued stays where it is, so each vertex is queued at
    // most once.
    void workPush(TqGraphVertex* vertexp) {
        GraphAcycVertex* const avp = acyc(vertexp);
        if (avp->m_onWorkList) return;
        avp->m_onWorkList = true;
        avp->m_workNextp = nullptr;
        avp->m_workPrevp = m_workTailp;
        (m_workTailp ? m_workTailp->m_workNextp : m_workHeadp) = avp;
        m_workTailp = avp;
    }
    // Removes the head; callers check m_workHeadp first, since an empty list is not handled.
    GraphAcycVertex* workPop() {
        GraphAcycVertex* const avp = m_workHeadp;
        m_workHeadp = avp->m_workNextp;
        (m_workHeadp ? m_workHeadp->m_workPrevp : m_workTailp) = nullptr;
        avp->m_onWorkList = false;
        avp->m_workNextp = avp->m_workPrevp = nullptr;
        return avp;
    }

    // The original's user pointer holds its copy. Edges are copied in a second pass so that every
    // to-vertex copy already exists. Colour-0 vertices, which lie on no loop, are left out.
    void buildGraph() {
        m_origGraphp->userClearVertices();
        m_origGraphp->userClearEdges();
        for (TqGraphVertex* vertexp = m_origGraphp->firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
            if (vertexp->color()) vertexp->userp(new GraphAcycVertex{&m_acycGraph, vertexp});
        }
        for (TqGraphVertex* vertexp = m_origGraphp->firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
            if (vertexp->color()) copyOutEdges(vertexp, static_cast<GraphAcycVertex*>(vertexp->userp()));
        }
    }

    // Only followed edges between coloured vertices are copied, keeping weight and cutable; each
    // copy's list starts with its single original.
    void copyOutEdges(TqGraphVertex* origp, GraphAcycVertex* fromp) {
        for (TqGraphEdge* edgep = origp->firstOutp(); edgep; edgep = edgep->nextOutp()) {
            if (!edgep->followed(m_edgeFuncp) || !edgep->top()->color()) continue;
            GraphAcycEdge* const newp = new GraphAcycEdge{&m_acycGraph, fromp, static_cast<GraphAcycVertex*>(edgep->top()->userp()),
                                                          edgep->weight(), edgep->cutable()};
            newp->userp(newList());
            addOrigEdges(newp, edgep);
        }
    }

    // If addEdgep has a list, its entries move into toEdgep's list and that list is emptied, so an
    // original stays in one list. Otherwise addEdgep is itself the original.
    void addOrigEdges(TqGraphEdge* toEdgep, TqGraphEdge* addEdgep) {
        OrigEdgeList* listp = static_cast<OrigEdgeList*>(toEdgep->userp());
        if (!listp) {
            listp = newList();
            toEdgep->userp(listp);
        }
        if (OrigEdgeList* const addp = static_cast<OrigEdgeList*>(addEdgep->userp())) {
            listp->insert(listp->end(), addp->begin(), addp->end());
            addp->clear();
        } else {
            listp->push_back(addEdgep);
        }
    }

    // Shares the template's list pointer, so cutting the replacement zeroes the same originals;
    // callers then delete the template.
    GraphAcycEdge* replacement(TqGraphVertex* fromp, TqGraphVertex* top, const TqGraphEdge* templatep) {
        GraphAcycEdge* const newp = new GraphAcycEdge{&m_acycGraph, fromp, top, templatep->weight(), templatep->cutable()};
        newp->userp(templatep->userp());
        return newp;
    }

    // Rules on each popped vertex queue the neighbours they change, so one removal ripples on
    // until the queue is empty. Vertices are only marked deleted while they may still be queued,
    // and are unlinked after the loop.
    void simplify(bool allowCut) {
        for (TqGraphVertex* vertexp = m_acycGraph.firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) workPush(vertexp);
        while (m_workHeadp) {
            GraphAcycVertex* const avp = workPop();
            if (avp->m_deleted) continue;
            // A vertex lacking in edges or out edges cannot lie on a loop.
            if (!avp->firstInp() || !avp->firstOutp()) simplifyNone(avp);
            if (!avp->m_deleted) simplifyOne(avp);
            if (!avp->m_deleted) simplifyOut(avp);
            if (!avp->m_deleted) simplifyDup(avp);
            // Cutting rules run only on the second pass, and only while the global switch is on.
            if (allowCut && TqGraph::acycSimplify()) {
                if (!avp->m_deleted) cutBasic(avp);
                if (!avp->m_deleted) cutTwoVertexLoops(avp);
            }
        }
        TqGraphVertex* nextp = nullptr;
        for (TqGraphVertex* vertexp = m_acycGraph.firstVertexp(); vertexp; vertexp = nextp) {
            nextp = vertexp->nextVertexp();
            if (acyc(vertexp)->m_deleted) vertexp->unlinkDelete(&m_acycGraph);
        }
    }

    void simplifyNone(GraphAcycVertex* avp) {
        if (debug() >= 9) debugLine(9, "  SimplifyNoneRemove " + vertexText(avp));
        avp->m_deleted = true;
        while (TqGraphEdge* const edgep = avp->firstOutp()) {
            workPush(edgep->top());
            edgep->unlinkDelete();
        }
        while (TqGraphEdge* const edgep = avp->firstInp()) {
            workPush(edgep->fromp());
            edgep->unlinkDelete();
        }
    }

    // Turns A->V->B, with exactly one edge on each side and no self loop, into A->B. The template
    // supplies weight, cutable flag and originals: the lighter of two cutable edges, the in edge
    // if only it is cutable, else the out edge. Example: in cutable 3 and out cutable 5 give A->B
    // cutable 3 with the in edge's originals.
    void simplifyOne(GraphAcycVertex* avp) {
        TqGraphEdge* const inp = avp->firstInp();
        TqGraphEdge* const outp = avp->firstOutp();
        if (!inp || !outp || inp != avp->lastInp() || outp != avp->lastOutp()) return;
        TqGraphVertex* const ap = inp->fromp();
        TqGraphVertex* const bp = outp->top();
        if (ap == avp || bp == avp) return;
        if (debug() >= 9) debugLine(9, "  SimplifyOneRemove " + vertexText(avp));
        avp->m_deleted = true;
        const TqGraphEdge* templatep = outp;
        if (inp->cutable() && outp->cutable()) {
            // Equal weights pick the out edge.
            templatep = inp->weight() < outp->weight() ? inp : outp;
        } else if (inp->cutable()) {
            templatep = inp;
        }
        replacement(ap, bp, templatep);
        inp->unlinkDelete();
        outp->unlinkDelete();
        workPush(ap);
        workPush(bp);
    }

    // With a single non-cutable out edge V->B, each in edge A->V becomes A->B, keeping its own
    // weight, flag and originals; V->B is then removed.
    void simplifyOut(GraphAcycVertex* avp) {
        TqGraphEdge* const outp = avp->firstOutp();
        if (!outp || outp != avp->lastOutp() || outp->cutable()) return;
        TqGraphVertex* const bp = outp->top();
        if (debug() >= 9) debugLine(9, "  SimplifyOutRemove " + vertexText(avp));
        avp->m_deleted = true;
        TqGraphEdge* nextp = nullptr;
        for (TqGraphEdge* inp = avp->firstInp(); inp; inp = nextp) {
            nextp = inp->nextInp();
            TqGraphVertex* const ap = inp->fromp();
            // A self loop here must be V's only out edge, the non-cutable one, so the loop cannot
            // be cut and is reported.
            if (ap == avp) {
                reportNonCutableLoop(avp);
                inp->cutable(true);
                return;
            }
            replacement(ap, bp, inp);
            inp->unlinkDelete();
            workPush(ap);
        }
        outp->unlinkDelete();
        workPush(bp);
    }

    // The loop text comes from the original graph, following non-cutable edges from this vertex's
    // original.
    void reportNonCutableLoop(GraphAcycVertex* avp) {
        if (debug()) {
            std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::ERROR);
            os << "Non-cutable vertex=" << static_cast<const TqGraphVertex*>(avp);
            TqError::tqerrorEnd(os);
        }
        const std::string loop = m_origGraphp->describeLoop(TqGraphEdge::followNotCutable, avp->m_origVertexp);
        std::ostringstream& os = TqError::tqerrorPrep(TqErrorCode::ERROR);
        os << "Circular logic when ordering code (non-cutable edge loop)\n" << loop;
        TqError::tqerrorEnd(os);
    }

    // Keeps one edge per to-vertex, held in that vertex's user pointer. Two cutable edges combine:
    // weights 2 and 3 give one edge of 5 whose cut zeroes both originals. A non-cutable edge beats
    // a cutable one, and of two non-cutable edges the later is dropped.
    void simplifyDup(GraphAcycVertex* avp) {
        for (TqGraphEdge* edgep = avp->firstOutp(); edgep; edgep = edgep->nextOutp()) edgep->top()->userp(nullptr);
        TqGraphEdge* nextp = nullptr;
        for (TqGraphEdge* edgep = avp->firstOutp(); edgep; edgep = nextp) {
            nextp = edgep->nextOutp();
            TqGraphVertex* const top = edgep->top();
            TqGraphEdge* const keptp = static_cast<TqGraphEdge*>(top->userp());
            if (!keptp) {
                top->userp(edgep);
                continue;
            }
            if (keptp->cutable() && edgep->cutable()) {
                if (debug() >= 8) debugLine(8, "    DelDupComb " + vertexText(avp) + " -> " + vertexText(top));
                keptp->weight(keptp->weight() + edgep->weight());
                addOrigEdges(keptp, edgep);
                edgep->unlinkDelete();
            } else if (keptp->cutable()) {
                if (debug() >= 8) debugLine(8, "    DelDupPrev " + vertexText(avp) + " -> " + vertexText(top));
                // Step past the kept edge if it is next, before it is freed.
                if (nextp == keptp) nextp = keptp->nextOutp();
                keptp->unlinkDelete();
                top->userp(edgep);
            } else {
                if (debug() >= 8) debugLine(8, "    DelDupEdge " + vertexText(avp) + " -> " + vertexText(top));
                edgep->unlinkDelete();
            }
            workPush(top);
            workPush(avp);
        }
    }

    void cutBasic(GraphAcycVertex* avp) {
        TqGraphEdge* nextp = nullptr;
        for (TqGraphEdge* edgep = avp->firstOutp(); edgep; edgep = nextp) {
            nextp = edgep->nextOutp();
            if (edgep->cutable() && edgep->top() == avp) {
                cutEdge(edgep, "  Cut Basic");
                edgep->unlinkDelete();
                workPush(avp);
            }
        }
    }

    // Cuts a cutable V->B when a non-cutable B->V exists, the only way to break that loop. Out
    // neighbours' flags are zeroed first; flags later set on vertices that are not out neighbours
    // are never read.
    void cutTwoVertexLoops(GraphAcycVertex* avp) {
        for (TqGraphEdge* edgep = avp->firstOutp(); edgep; edgep = edgep->nextOutp()) edgep->top()->user(0);
        for (TqGraphEdge* edgep = avp->firstInp(); edgep; edgep = edgep->nextInp()) {
            if (!edgep->cutable()) edgep->fromp()->user(1);
        }
        TqGraphEdge* nextp = nullptr;
        for (TqGraphEdge* edgep = avp->firstOutp(); edgep; edgep = nextp) {
            nextp = edgep->nextOutp();
            if (edgep->cutable() && edgep->top()->user()) {
                cutEdge(edgep, "  Cut A->B->A");
                edgep->unlinkDelete();
                workPush(avp);
            }
        }
    }

    // Cutting reaches the original graph as weight 0 on every original edge this edge stands for.
    void cutEdge(TqGraphEdge* edgep, const std::string& reason) {
        if (debug() >= 8) debugLine(8, reason + " CUT " + vertexText(edgep->fromp()));
        edgep->weight(0);
        OrigEdgeList* const listp = static_cast<OrigEdgeList*>(edgep->userp());
        if (!listp) {
            std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, "TqGraphAcyc", __LINE__);
            os << "No original edge associated with cutting edge " << static_cast<const void*>(edgep);
            TqError::tqerrorEndFatal(os);
        }
        for (TqGraphEdge* origp : *listp) {
            origp->weight(0);
            if (debug() >= 8) {
                debugLine(8, "  " + reason + "   " + vertexText(origp->fromp()) + " ->" + vertexText(origp->top()));
            }
        }
    }

    // Heaviest cutable edges are placed first, ties in graph order, so when two edges together
    // would close a loop the lighter one is cut. Users are zeroed for the m_placeStep stamps that
    // raiseRanks writes; each edge takes the next stamp, all above 0.
    void place() {
        std::vector<TqGraphEdge*> edges;
        for (TqGraphVertex* vertexp = m_acycGraph.firstVertexp(); vertexp; vertexp = vertexp->nextVertexp()) {
            vertexp->user(0);
            for (TqGraphEdge* edgep = vertexp->firstOutp(); edgep; edgep = edgep->nextOutp()) {
                if (edgep->weight() && edgep->cutable()) edges.push_back(edgep);
            }
        }
        if (debug() >= 4) debugLine(4, "    Cutable edges = " + std::to_string(edges.size()));
        m_placeStep = 10;
        std::stable_sort(edges.begin(), edges.end(),
                         [](const TqGraphEdge* a, const TqGraphEdge* b) { return a->weight() > b->weight(); });
        for (TqGraphEdge* edgep : edges) placeEdge(edgep);
    }

    // The edge is made non-cutable so raiseRanks follows it; if keeping it closes a loop, it is
    // cut and removed. The worklist records each vertex whose rank changed: after a cut their
    // saved ranks return, otherwise the raised ranks stay. Example: a from-vertex at rank 3 and a
    // to-vertex at rank 2 raise the to-vertex to 4, and its kept successors below 5 to 5.
    void placeEdge(TqGraphEdge* edgep) {
        ++m_placeStep;
        if (debug() >= 8) {
            debugLine(8, "    PlaceEdge s" + std::to_string(m_placeStep) + " w" + std::to_string(edgep->weight()) + " "
                             + vertexText(edgep->fromp()));
        }
        edgep->cutable(false);
        const bool loop = raiseRanks(edgep->top(), edgep->fromp()->rank() + 1);
        if (loop) {
            edgep->cutable(true);
            cutEdge(edgep, "  Cut loop");
            edgep->unlinkDelete();
        }
        while (m_workHeadp) {
            GraphAcycVertex* const avp = workPop();
            if (loop) avp->rank(avp->m_savedRank);
        }
    }

    // Raises ranks along the non-cutable and kept edges from a vertex; true when the edge
    // being placed closes a loop. Explicit stack: one frame per vertex on the current path.
    bool raiseRanks(TqGraphVertex* startp, uint32_t rank) {
        struct Frame {
            TqGraphVertex* vertexp;
            TqGraphEdge* edgep;
        };
        std::vector<Frame> frames;
        // 0: nothing to raise, 1: entered, 2: loop
        auto enter = [&](TqGraphVertex* vertexp, uint32_t r) -> int {
            // The walk does not go past a vertex that is already high enough. A vertex stamped in
            // this step is on the current path, so reaching it again means a loop.
            if (vertexp->rank() >= r) return 0;
            if (vertexp->user() == m_placeStep) return 2;
            vertexp->user(m_placeStep);
            GraphAcycVertex* const avp = acyc(vertexp);
            // Only the first raise in this step saves the rank, so a restore returns to the rank
            // from before the edge was tried.
            if (!avp->m_onWorkList) {
                avp->m_savedRank = vertexp->rank();
                workPush(vertexp);
            }
            vertexp->rank(r);
            frames.push_back(Frame{vertexp, vertexp->firstOutp()});
            return 1;
        };
        if (enter(startp, rank) == 2) return true;
        while (!frames.empty()) {
            Frame& frame = frames.back();
            TqGraphEdge* const edgep = frame.edgep;
            if (!edgep) {
                // Leaving a vertex unstamps it, so another path may raise it again.
                frame.vertexp->user(0);
                frames.pop_back();
                continue;
            }
            frame.edgep = edgep->nextOutp();
            // Cut edges and cutable edges not yet placed are not followed.
            if (!edgep->weight() || edgep->cutable()) continue;
            if (enter(edgep->top(), frame.vertexp->rank() + 1) == 2) return true;
        }
        return false;
    }

    TqGraph* m_origGraphp;
    TqGraph m_acycGraph;  // destroyed after the lists below (members end in reverse order)
    GraphAcycVertex* m_workHeadp = nullptr;
    GraphAcycVertex* m_workTailp = nullptr;
    std::vector<std::unique_ptr<OrigEdgeList>> m_origEdgeLists;
    EdgeFilter m_edgeFuncp;
    uint32_t m_placeStep = 0;
};
}  // namespace

// Global switch for simplify's cutting rules, on by default; it is returned by reference so it can
// be set.
bool& TqGraph::acycSimplify() {
    static bool s_enabled = true;
    return s_enabled;
}

// The scope ends GraphAcyc before the done line. The original graph keeps the zeroed weights, and
// its colours and user fields are overwritten.
void TqGraph::acyclic(EdgeFilter filter) {
    if (debug() >= 4) debugLine(4, "Acyclic");
    {
        GraphAcyc acyc{this, filter};
        acyc.main();
    }
    if (debug() >= 4) debugLine(4, "Acyclic done");
}
