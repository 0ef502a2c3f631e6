#pragma once
// Reachability questions over one acyclic graph that stays unchanged while they are asked:
// whether a path leads from one vertex to another, and whether an edge is implied by another
// path. Every vertex is labelled once with its longest path from a source and to a sink; a
// search gives up on any vertex whose labels show it cannot lie between the two ends.

#include <cstdint>
#include <vector>

#include "TqGraph.h"

class GraphPathChecker final {
public:
    // Takes the user word (path record) and the colour of every vertex while it lives.
    GraphPathChecker(const TqGraph* graphp, EdgeFilter filter);
    ~GraphPathChecker();
    GraphPathChecker(const GraphPathChecker&) = delete;
    GraphPathChecker& operator=(const GraphPathChecker&) = delete;

    bool pathExistsFrom(const TqGraphVertex* fromp, const TqGraphVertex* top);
    // Whether the edge's to-vertex is also reached from its from-vertex without the edge.
    bool isTransitiveEdge(const TqGraphEdge* edgep);

    // Longest followed path ending at, and starting at, the vertex (in edges).
    static uint32_t fromStart(const TqGraphVertex* vertexp) { return recordp(vertexp)->fromStart; }
    static uint32_t toEnd(const TqGraphVertex* vertexp) { return recordp(vertexp)->toEnd; }

    // With checkOnly the lengths are recomputed and compared with the stored ones; a
    // difference is an internal error.
    void computeFromStart(bool checkOnly = false);
    void computeToEnd(bool checkOnly = false);

private:
    struct PathRecord final {
        uint32_t fromStart = 0;
        uint32_t toEnd = 0;
        uint64_t generation = 0;
    };
    static PathRecord* recordp(const TqGraphVertex* vertexp) { return static_cast<PathRecord*>(vertexp->userp()); }
    static bool mayReach(const TqGraphVertex* fromp, const TqGraphVertex* top);
    // Marks the vertex visited; false when it already was.
    bool visit(const TqGraphVertex* vertexp) const;
    // Depth-first search toward the goal from the vertices on the stack.
    bool search(const TqGraphVertex* goalp);

    const TqGraph* m_graphp;
    EdgeFilter m_edgeFilter;
    uint64_t m_generation = 0;
    std::vector<const TqGraphVertex*> m_stack;  // Kept between queries: no allocation per query
};
