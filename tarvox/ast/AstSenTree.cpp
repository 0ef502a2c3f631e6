// Sensitivity lists: the edge kinds and the questions the scheduling passes ask.

#include "AstNodes.h"

namespace {

// One row per edge kind: the name used in dumps, the text printed for Verilog, and whether
// hasClocked counts that kind.
struct EdgeInfo {
    const char* name;
    const char* verilog;
    bool clocked;
};

// edgeInfo indexes this table by the enumerator's integer value, so the rows must stand in
// TEdgeKind order. Every kind passed in must have a row. COMBO and COMBO_STAR both print as "*".
constexpr EdgeInfo s_edges[] = {
    {"CHANGED", "[changed]", true},  {"BOTH", "edge", true},         {"POS", "posedge", true},
    {"NEG", "negedge", true},        {"EVENT", "[event]", true},     {"TRUE", "[true]", true},
    {"ET_INITIAL_NBA", "[initial_nba]", true}, {"COMBO", "*", false}, {"COMBO_STAR", "*", false},
    {"HYBRID", "[hybrid]", false},   {"STATIC", "[static]", false},  {"INITIAL", "[initial]", false},
    {"FINAL", "[final]", false},     {"NEVER", "[never]", false},
};

// There is no range check. The kind must be one of the rows above.
const EdgeInfo& edgeInfo(TEdgeKind kind) { return s_edges[static_cast<int>(kind)]; }

}  // namespace

const char* edgeKindName(TEdgeKind kind) { return edgeInfo(kind).name; }
const char* edgeKindVerilog(TEdgeKind kind) { return edgeInfo(kind).verilog; }

void AstSenItem::dump(std::ostream& os) const {
    AstNode::dump(os);
    // This appends the edge name after the base dump, for example " [POS]".
    os << " [" << edgeKindName(m_edgeType) << "]";
}

template <typename P>
bool AstSenTree::anyItem(P&& pred) const {
    const AstNode* itemp = sensesp();
    TQ_NODE_ASSERT(this, itemp, "SENTREE without any SENITEMs under it");
    // The first node is taken as an item; every later one must be one.
    for (bool first = true; itemp; itemp = itemp->nextp(), first = false) {
        TQ_NODE_ASSERT(itemp, first || TN_IS(itemp, SenItem),
                       "AstNode is not of expected type, but instead has type '" << itemp->typeName() << "'");
        if (pred(static_cast<const AstSenItem*>(itemp)->edgeType())) return true;
    }
    return false;
}

bool AstSenTree::hasClocked() const {
    // This reads the table's clocked flag, so CHANGED, EVENT, TRUE and ET_INITIAL_NBA count as
    // well as the three edges.
    return anyItem([](TEdgeKind kind) { return edgeInfo(kind).clocked; });
}
bool AstSenTree::hasEdge() const {
    // Only true edges count here. A tree with only CHANGED or EVENT items is clocked for
    // hasClocked but has no edge.
    return anyItem([](TEdgeKind kind) { return kind == TEdgeKind::BOTH || kind == TEdgeKind::POS || kind == TEdgeKind::NEG; });
}
bool AstSenTree::hasCombo() const {
    // Both combinational spellings count alike.
    return anyItem([](TEdgeKind kind) { return kind == TEdgeKind::COMBO || kind == TEdgeKind::COMBO_STAR; });
}
bool AstSenTree::hasHybrid() const {
    return anyItem([](TEdgeKind kind) { return kind == TEdgeKind::HYBRID; });
}
bool AstSenTree::hasStatic() const {
    return anyItem([](TEdgeKind kind) { return kind == TEdgeKind::STATIC; });
}
bool AstSenTree::hasInitial() const {
    return anyItem([](TEdgeKind kind) { return kind == TEdgeKind::INITIAL; });
}
bool AstSenTree::hasFinal() const {
    return anyItem([](TEdgeKind kind) { return kind == TEdgeKind::FINAL; });
}
