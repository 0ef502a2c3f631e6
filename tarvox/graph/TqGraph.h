#pragma once
// The generic directed graph of the compiler's passes: vertices and weighted, cutable edges
// in intrusive lists, per-element working fields shared by the algorithms, dumps, loop
// reports, component colouring, ranking and ordering, and acyclic cutting. A pass derives
// its own graph, vertex and edge classes and overrides the virtual operations it needs.

#include <cstdint>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

class FileLine;
class TqGraph;
class TqGraphEdge;

// Whether an algorithm follows an edge; asked only for edges of non-zero weight.
using EdgeFilter = bool (*)(const TqGraphEdge*);

// Class identity of vertex and edge classes, for checked downcasts.
struct TqGraphClassId final {
    const char* name;
};

// The working word that graph algorithms keep in vertices and edges: a 32-bit number (writes
// touch the low half only) or a pointer.
class TqGraphUserWord {
public:
    uint32_t user() const { return static_cast<uint32_t>(m_user); }
    void user(uint32_t value) { m_user = (m_user & ~uint64_t{0xffffffff}) | value; }
    void* userp() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(m_user)); }
    void userp(void* p) { m_user = reinterpret_cast<uintptr_t>(p); }
    void userClear() { m_user = 0; }

private:
    uint64_t m_user = 0;
};

class TqGraphVertex : public TqGraphUserWord {
    friend class TqGraph;
    friend class TqGraphEdge;

public:
    static const TqGraphClassId s_classId;

    explicit TqGraphVertex(TqGraph* graphp);
    TqGraphVertex(TqGraph* graphp, const TqGraphVertex& other);
    TqGraphVertex(const TqGraphVertex&) = delete;
    TqGraphVertex& operator=(const TqGraphVertex&) = delete;

    virtual bool isOfClass(const TqGraphClassId* id) const { return id == &s_classId; }
    virtual TqGraphVertex* clone(TqGraph* graphp) const;
    virtual ~TqGraphVertex() = default;
    virtual std::string name() const { return ""; }
    virtual std::string dotColor() const { return "black"; }
    virtual std::string dotShape() const { return ""; }
    virtual std::string dotStyle() const { return ""; }
    virtual std::string dotNamePrefix() const { return ""; }
    virtual std::string dotRankGroup() const { return ""; }
    virtual uint32_t rankIncrement() const { return 1; }
    virtual FileLine* fileline() const { return nullptr; }
    virtual int sortCompare(const TqGraphVertex* otherp) const;

    TqGraphVertex* nextVertexp() const { return m_nextp; }
    TqGraphVertex* prevVertexp() const { return m_prevp; }
    TqGraphEdge* firstOutp() const { return m_outHeadp; }
    TqGraphEdge* lastOutp() const { return m_outTailp; }
    TqGraphEdge* firstInp() const { return m_inHeadp; }
    TqGraphEdge* lastInp() const { return m_inTailp; }
    double fanout() const { return m_fanout; }
    void fanout(double value) { m_fanout = value; }
    uint32_t color() const { return m_color; }
    void color(uint32_t value) { m_color = value; }
    uint32_t rank() const { return m_rank; }
    void rank(uint32_t value) { m_rank = value; }

    void unlinkEdges(TqGraph* graphp);
    void unlinkDelete(TqGraph* graphp);
    // Joins every predecessor to every successor, then deletes this vertex's edges.
    void bypassEdges(TqGraph* graphp);

    void tqerrorEnd(std::ostringstream& str) const;
    [[noreturn]] void tqerrorEndFatal(std::ostringstream& str) const;

    template <class T>
    T* checkedCast() {
        if (!isOfClass(&T::s_classId)) castError();
        return static_cast<T*>(this);
    }
    template <class T>
    const T* checkedCast() const {
        if (!isOfClass(&T::s_classId)) castError();
        return static_cast<const T*>(this);
    }

private:
    [[noreturn]] void castError() const;

    TqGraphVertex* m_nextp = nullptr;
    TqGraphVertex* m_prevp = nullptr;
    TqGraphEdge* m_outHeadp = nullptr;
    TqGraphEdge* m_outTailp = nullptr;
    TqGraphEdge* m_inHeadp = nullptr;
    TqGraphEdge* m_inTailp = nullptr;
    double m_fanout = 0;
    uint32_t m_color = 0;
    uint32_t m_rank = 0;
};

std::ostream& operator<<(std::ostream& os, const TqGraphVertex* vertexp);

class TqGraphEdge : public TqGraphUserWord {
    friend class TqGraph;
    friend class TqGraphVertex;

public:
    static const TqGraphClassId s_classId;

    TqGraphEdge(TqGraph* graphp, TqGraphVertex* fromp, TqGraphVertex* top, int weight, bool cutable = false);
    TqGraphEdge(const TqGraphEdge&) = delete;
    TqGraphEdge& operator=(const TqGraphEdge&) = delete;

    virtual bool isOfClass(const TqGraphClassId* id) const { return id == &s_classId; }
    virtual TqGraphEdge* clone(TqGraph* graphp, TqGraphVertex* fromp, TqGraphVertex* top) const;
    virtual ~TqGraphEdge() = default;
    virtual std::string name() const;
    virtual std::string dotLabel() const { return ""; }
    virtual std::string dotColor() const { return m_cutable ? "yellowGreen" : "red"; }
    virtual std::string dotStyle() const { return m_cutable ? "dashed" : ""; }
    virtual int sortCompare(const TqGraphEdge* otherp) const;

    static bool followAll(const TqGraphEdge*) { return true; }
    static bool followNotCutable(const TqGraphEdge* edgep) { return !edgep->m_cutable; }

    TqGraphVertex* fromp() const { return m_fromp; }
    TqGraphVertex* top() const { return m_top; }
    TqGraphEdge* nextOutp() const { return m_outNextp; }
    TqGraphEdge* nextInp() const { return m_inNextp; }
    int weight() const { return m_weight; }
    void weight(int value) { m_weight = value; }
    bool cutable() const { return m_cutable; }
    void cutable(bool flag) { m_cutable = flag; }
    // Followed by an algorithm: weight not zero and accepted by the filter.
    bool followed(EdgeFilter filter) const { return m_weight != 0 && filter(this); }

    void relinkFrom(TqGraphVertex* newFromp);
    void relinkTo(TqGraphVertex* newTop);
    void unlinkDelete();

    template <class T>
    T* checkedCast() {
        if (!isOfClass(&T::s_classId)) castError();
        return static_cast<T*>(this);
    }
    template <class T>
    const T* checkedCast() const {
        if (!isOfClass(&T::s_classId)) castError();
        return static_cast<const T*>(this);
    }

private:
    [[noreturn]] static void castError();
    void linkOut();
    void linkIn();
    void unlinkOut();
    void unlinkIn();

    TqGraphEdge* m_outNextp = nullptr;
    TqGraphEdge* m_outPrevp = nullptr;
    TqGraphEdge* m_inNextp = nullptr;
    TqGraphEdge* m_inPrevp = nullptr;
    TqGraphVertex* m_fromp;
    TqGraphVertex* m_top;
    int m_weight;
    bool m_cutable;
};

struct TqGraphCostReport final {
    uint64_t totalCost = 0;
    uint64_t criticalPathCost = 0;
    uint64_t vertexCount = 0;
    uint64_t edgeCount = 0;
};

class TqGraph {
    friend class TqGraphVertex;

public:
    TqGraph() = default;
    TqGraph(const TqGraph&) = delete;
    TqGraph& operator=(const TqGraph&) = delete;
    virtual ~TqGraph();
    virtual std::string dotRankDirection() const { return "TB"; }
    // Called by the searches that meet a loop; the base report is fatal.
    virtual void reportLoop(TqGraphVertex* vertexp, EdgeFilter filter);
    virtual std::string loopVertexText(TqGraphVertex* vertexp);

    void clear();
    TqGraphVertex* firstVertexp() const { return m_headp; }
    void userClearVertices();
    void userClearEdges();
    void clearColors();
    static int debug();

    // Dumps and loops
    void dump(std::ostream& os) const;
    void dumpEdges(std::ostream& os, const TqGraphVertex* vertexp) const;
    void dumpEdge(std::ostream& os, const TqGraphVertex* vertexp, const TqGraphEdge* edgep) const;
    void dumpDotFile(const std::string& fileName, bool colorAsSubgraph) const;
    void dumpDotFilePrefixed(const std::string& nameComment, bool colorAsSubgraph = false) const;
    std::string describeLoop(EdgeFilter filter, TqGraphVertex* startp);

    // Algorithms
    void colorWeakComponents(EdgeFilter filter = TqGraphEdge::followAll);
    void colorStrongComponents(EdgeFilter filter = TqGraphEdge::followAll);
    void assignRanks(EdgeFilter filter = TqGraphEdge::followAll);
    void assignMinRanks(EdgeFilter filter = TqGraphEdge::followAll);
    void order();
    void orderByRank();
    double computeFanout(TqGraphVertex* vertexp);
    void sortVertexList();
    void sortOutEdges();
    void acyclic(EdgeFilter filter = TqGraphEdge::followAll);
    void removeRedundantEdgesMax(EdgeFilter filter);
    void removeRedundantEdgesSum(EdgeFilter filter);
    // Deletes every edge whose to-vertex its from-vertex also reaches another way.
    void pruneTransitiveEdges();
    // Copies the start vertex and all it reaches along followed edges into the target;
    // each copied vertex and edge keeps its copy in its user word.
    void copyReachable(EdgeFilter filter, TqGraphVertex* startp, TqGraph* targetp);
    // Visits every vertex after all its predecessors (forward) or successors (backward),
    // counting all edges whatever their weight; vertices on or behind a cycle are never
    // visited. Each visited vertex's colour is left 0.
    void topologicalWalk(bool forward, const std::function<void(TqGraphVertex*)>& visit) const;
    TqGraphCostReport criticalPathReport(const std::function<uint64_t(const TqGraphVertex*)>& vertexCost);

    static void selfTest();
    // The "-facyc-simp" switch: the acyclic cutting may cut trivial loops while simplifying.
    static bool& acycSimplify();

protected:
    void linkVertex(TqGraphVertex* vertexp);
    void unlinkVertex(TqGraphVertex* vertexp);

private:
    void mergeParallelEdges(EdgeFilter filter, bool sum);

    TqGraphVertex* m_headp = nullptr;
    TqGraphVertex* m_tailp = nullptr;
};
