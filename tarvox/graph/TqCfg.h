#pragma once
// Control-flow graphs of procedure bodies: basic blocks of statements joined by taken and
// untaken edges, their ordering into reverse post-order, simplification, the builder from a
// statement list, and the variables live on entry.

#include <memory>
#include <string>
#include <vector>

#include "TqGraph.h"

class AstNode;
class AstNodeStmt;
class AstVarScope;
class CfgGraph;
class CfgEdge;

class CfgBlock final : public TqGraphVertex {
    friend class CfgGraph;

public:
    static const TqGraphClassId s_classId;
    explicit CfgBlock(CfgGraph* cfgp);
    bool isOfClass(const TqGraphClassId* id) const override { return id == &s_classId || TqGraphVertex::isOfClass(id); }
    std::string name() const override;
    std::string dotShape() const override { return "rect"; }
    std::string dotRankGroup() const override;
    FileLine* fileline() const override;

    CfgGraph* cfgp() const { return m_cfgp; }
    size_t id() const;
    std::vector<AstNode*>& stmtps() { return m_stmtps; }
    const std::vector<AstNode*>& stmtps() const { return m_stmtps; }
    CfgEdge* takenEdgep() const;
    CfgEdge* untakenEdgep() const;
    bool isBranch() const { return firstOutp() && firstOutp() != lastOutp(); }
    bool isJoin() const { return firstInp() && firstInp() != lastInp(); }

private:
    CfgGraph* m_cfgp;
    size_t m_id = 0;
    std::vector<AstNode*> m_stmtps;
};

class CfgEdge final : public TqGraphEdge {
    friend class CfgGraph;

public:
    static const TqGraphClassId s_classId;
    CfgEdge(CfgGraph* cfgp, CfgBlock* srcp, CfgBlock* dstp);
    bool isOfClass(const TqGraphClassId* id) const override { return id == &s_classId || TqGraphEdge::isOfClass(id); }
    std::string dotLabel() const override;
    CfgGraph* cfgp() const { return m_cfgp; }
    size_t id() const;
    CfgBlock* srcp() const { return static_cast<CfgBlock*>(fromp()); }
    CfgBlock* dstp() const { return static_cast<CfgBlock*>(top()); }

private:
    CfgGraph* m_cfgp;
    size_t m_id = 0;
};

template <class T>
class CfgBlockMap;

class CfgGraph final : public TqGraph {
    friend class CfgBlock;
    template <class Key, class T>
    friend class CfgMap;

public:
    CfgGraph();
    ~CfgGraph() override = default;

    CfgBlock* enter() const { return m_enterp; }
    CfgBlock* exit() const { return m_exitp; }
    void exit(CfgBlock* blockp) { m_exitp = blockp; }
    size_t nBlocks() const { return m_nBlocks; }
    size_t nEdges() const { return m_nEdges; }
    bool isOrdered() const { return m_nEdits == m_nEditsAtOrder; }

    CfgBlock* addBlock();
    CfgEdge* addTakenEdge(CfgBlock* srcp, CfgBlock* dstp);
    CfgEdge* addUntakenEdge(CfgBlock* srcp, CfgBlock* dstp);
    void order();
    // Removes empty pass-through blocks and merges straight-line chains; leaves it ordered.
    void minimize();
    bool containsLoop() const;
    // Puts an empty block on every edge from a branch into a join; leaves it ordered.
    void breakCriticalEdges();
    // Makes the two paths of every branch meet at a block with two predecessors; false
    // when some branch's paths meet different joins. Leaves it ordered.
    bool insertTwoWayJoins();
    CfgBlock* insertTwoWayJoin(CfgBlock* branchp);
    // Immediate dominator of every block; none for the enter block.
    CfgBlockMap<CfgBlock*> immediateDominators() const;
    // Removal of a block the builder found unreachable before the graph was first ordered.
    void removeUnreachable(CfgBlock* blockp);

    [[noreturn]] void fatalOnEnter(const char* text) const;

private:
    void checkEdge(CfgBlock* srcp, CfgBlock* dstp) const;

    uint64_t m_nEdits = 0;
    uint64_t m_nEditsAtOrder = 0;
    CfgBlock* m_enterp = nullptr;
    CfgBlock* m_exitp = nullptr;
    size_t m_nBlocks = 0;
    size_t m_nEdges = 0;
};

// One value per block or edge of an ordered graph, indexed by its number; valid until the
// next edit of the graph.
template <class Key, class T>
class CfgMap {
public:
    T& operator[](const Key* keyp) { return m_values.at(index(keyp)); }
    const T& operator[](const Key* keyp) const { return m_values.at(index(keyp)); }

protected:
    CfgMap(const CfgGraph& cfg, size_t size) : m_cfgp{&cfg}, m_nEdits{cfg.m_nEdits}, m_values(size) {}

private:
    size_t index(const Key* keyp) const {
        if (m_cfgp->m_nEdits != m_nEdits) m_cfgp->fatalOnEnter("Map is stale");
        if (keyp->cfgp() != m_cfgp) m_cfgp->fatalOnEnter("Key not in this CFG");
        return keyp->id();  // an unordered graph is an internal error here
    }
    const CfgGraph* m_cfgp;
    uint64_t m_nEdits;
    std::vector<T> m_values;
};

template <class T>
class CfgBlockMap final : public CfgMap<CfgBlock, T> {
public:
    explicit CfgBlockMap(const CfgGraph& cfg) : CfgMap<CfgBlock, T>{cfg, cfg.nBlocks()} {}
};

template <class T>
class CfgEdgeMap final : public CfgMap<CfgEdge, T> {
public:
    explicit CfgEdgeMap(const CfgGraph& cfg) : CfgMap<CfgEdge, T>{cfg, cfg.nEdges()} {}
};

// Builds the control-flow graph of a statement list (null: an empty body); no graph when
// the list holds a statement a control-flow graph does not represent.
std::unique_ptr<CfgGraph> cfgBuild(AstNode* stmtsp);

// The variables read before written on some path from the procedure's start, sorted by
// name; none when a statement cannot be analysed. The graph must be ordered.
std::unique_ptr<std::vector<AstVarScope*>> cfgLiveVariables(const CfgGraph& cfg);
