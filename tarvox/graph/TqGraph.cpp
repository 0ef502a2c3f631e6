// Graph core: list linking of vertices and edges, deletion, bypassing, checked casts,
// vertex texts and messages, the text and dot dumps, and the loop description and report.

#include "TqGraph.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <vector>

#include "TqError.h"
#include "TqFile.h"
#include "TqFileLine.h"
#include "TqGlobal.h"

namespace {
// Debug level registered under "TqGraph"; TqGraph::debug() reads it, and the error and loop texts
// below print vertex addresses only when it is non-zero.
TqDebugLevel s_debugLevel{"TqGraph"};
}  // namespace

// isOfClass compares the address of these objects, not their names, so each class needs its own
// static instance.
const TqGraphClassId TqGraphVertex::s_classId{"TqGraphVertex"};
const TqGraphClassId TqGraphEdge::s_classId{"TqGraphEdge"};

int TqGraph::debug() { return s_debugLevel.level(); }

//######################################################################
// Vertices

TqGraphVertex::TqGraphVertex(TqGraph* graphp) { graphp->linkVertex(this); }

// Copies fanout, colour and rank only; the new vertex starts with no edges and a zero user word,
// and is appended to graphp's vertex list.
TqGraphVertex::TqGraphVertex(TqGraph* graphp, const TqGraphVertex& other)
    : m_fanout{other.m_fanout}, m_color{other.m_color}, m_rank{other.m_rank} {
    graphp->linkVertex(this);
}

// The base copy is a plain TqGraphVertex, so a derived class that clones must override this.
TqGraphVertex* TqGraphVertex::clone(TqGraph* graphp) const { return new TqGraphVertex{graphp, *this}; }

// Orders by rank, then by fanout. For example, rank 2 against rank 3 gives -1; with equal ranks,
// fanout 1.5 against 0.5 gives 1.
int TqGraphVertex::sortCompare(const TqGraphVertex* otherp) const {
    if (m_rank != otherp->m_rank) return m_rank < otherp->m_rank ? -1 : 1;
    if (m_fanout != otherp->m_fanout) return m_fanout < otherp->m_fanout ? -1 : 1;
    return 0;
}

// Each unlinkDelete removes the current head, so both loops reread the head until the list is
// empty; a self-edge leaves both lists on the first loop.
void TqGraphVertex::unlinkEdges(TqGraph*) {
    while (TqGraphEdge* const edgep = m_outHeadp) edgep->unlinkDelete();
    while (TqGraphEdge* const edgep = m_inHeadp) edgep->unlinkDelete();
}

// Frees the vertex; the caller must not use the pointer afterwards.
void TqGraphVertex::unlinkDelete(TqGraph* graphp) {
    unlinkEdges(graphp);
    graphp->unlinkVertex(this);
    delete this;
}

void TqGraphVertex::bypassEdges(TqGraph* graphp) {
    // With an edge to itself the walk below would meet the edges it creates and never end.
    for (TqGraphEdge* edgep = m_outHeadp; edgep; edgep = edgep->m_outNextp) {
        // Checks every out-edge before any edge is added, so the fatal error fires with the graph
        // unchanged.
        if (edgep->m_top == this) {
            std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, "TqGraph", __LINE__);
            os << "Bypassing a vertex that has an edge to itself: " << this;
            tqerrorEndFatal(os);
        }
    }
    // Adds one edge per predecessor and successor pair. For example, a->v (weight 3), b->v (weight
    // 5) and v->c (weight 2) give a->c and b->c, both weight 2, cutable only if both source edges
    // were. The new edges don't touch v's lists, so these loops end.
    for (TqGraphEdge* inp = m_inHeadp; inp; inp = inp->m_inNextp) {
        for (TqGraphEdge* outp = m_outHeadp; outp; outp = outp->m_outNextp) {
            new TqGraphEdge{graphp, inp->m_fromp, outp->m_top, std::min(inp->m_weight, outp->m_weight),
                            inp->m_cutable && outp->m_cutable};
        }
    }
    // v stays in the graph with no edges at all.
    unlinkEdges(graphp);
}

// Rebuilds the message with the vertex address appended in debug mode, then finishes it through
// the vertex's file line when it has one, else through the generic error path.
void TqGraphVertex::tqerrorEnd(std::ostringstream& str) const {
    std::ostringstream nsstr;
    nsstr << str.str();
    if (TqGraph::debug()) nsstr << "\n-vertex: " << static_cast<const void*>(this) << "\n";
    str.str(nsstr.str());
    if (FileLine* const flp = fileline()) {
        flp->tqerrorEnd(str);
    } else {
        TqError::tqerrorEnd(str);
    }
}

// The vertex's own ending adds its location; the fatal call then ends the run.
void TqGraphVertex::tqerrorEndFatal(std::ostringstream& str) const {
    tqerrorEnd(str);
    TqError::tqerrorEndFatal(str);
}

void TqGraphVertex::castError() const {
    std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, "TqGraph.h", __LINE__);
    os << "TqGraphVertex is not of expected type";
    tqerrorEndFatal(os);
}

// Rank, fanout and colour are printed only when non-zero, to keep dumps short.
std::ostream& operator<<(std::ostream& os, const TqGraphVertex* vertexp) {
    os << "  VERTEX=" << vertexp->name();
    if (vertexp->rank()) os << " r" << vertexp->rank();
    if (vertexp->fanout() != 0 || std::isnan(vertexp->fanout())) os << " f" << vertexp->fanout();
    if (vertexp->color()) os << " c" << vertexp->color();
    return os;
}

//######################################################################
// Edges

TqGraphEdge::TqGraphEdge(TqGraph*, TqGraphVertex* fromp, TqGraphVertex* top, int weight, bool cutable)
    : m_fromp{fromp}, m_top{top}, m_weight{weight}, m_cutable{cutable} {
    // Both endpoints must be non-null, because the links below dereference them.
    if (!fromp) TQ_FATAL_SRC("TqGraph", "Null from pointer");
    if (!top) TQ_FATAL_SRC("TqGraph", "Null to pointer");
    // Appends to the tail of both lists, so each vertex's edges stay in creation order.
    linkOut();
    linkIn();
}

TqGraphEdge* TqGraphEdge::clone(TqGraph* graphp, TqGraphVertex* fromp, TqGraphVertex* top) const {
    return new TqGraphEdge{graphp, fromp, top, m_weight, m_cutable};
}

std::string TqGraphEdge::name() const { return m_fromp->name() + "->" + m_top->name(); }

int TqGraphEdge::sortCompare(const TqGraphEdge* otherp) const {
    // An edge of zero weight on either side compares equal to anything; otherwise the target
    // vertices decide by rank, then fanout.
    if (!m_weight || !otherp->m_weight) return 0;
    return m_top->sortCompare(otherp->m_top);
}

void TqGraphEdge::linkOut() {
    m_outPrevp = m_fromp->m_outTailp;
    m_outNextp = nullptr;
    if (m_outPrevp) m_outPrevp->m_outNextp = this;
    m_fromp->m_outTailp = this;
    if (!m_fromp->m_outHeadp) m_fromp->m_outHeadp = this;
}
void TqGraphEdge::linkIn() {
    m_inPrevp = m_top->m_inTailp;
    m_inNextp = nullptr;
    if (m_inPrevp) m_inPrevp->m_inNextp = this;
    m_top->m_inTailp = this;
    if (!m_top->m_inHeadp) m_top->m_inHeadp = this;
}
void TqGraphEdge::unlinkOut() {
    (m_outPrevp ? m_outPrevp->m_outNextp : m_fromp->m_outHeadp) = m_outNextp;
    (m_outNextp ? m_outNextp->m_outPrevp : m_fromp->m_outTailp) = m_outPrevp;
    // Cleared so that a later link starts from a clean state.
    m_outNextp = m_outPrevp = nullptr;
}
void TqGraphEdge::unlinkIn() {
    (m_inPrevp ? m_inPrevp->m_inNextp : m_top->m_inHeadp) = m_inNextp;
    (m_inNextp ? m_inNextp->m_inPrevp : m_top->m_inTailp) = m_inPrevp;
    m_inNextp = m_inPrevp = nullptr;
}
// The edge moves to the tail of the new vertex's out-list; its place in the target's in-list is
// unchanged.
void TqGraphEdge::relinkFrom(TqGraphVertex* newFromp) {
    unlinkOut();
    m_fromp = newFromp;
    linkOut();
}
void TqGraphEdge::relinkTo(TqGraphVertex* newTop) {
    unlinkIn();
    m_top = newTop;
    linkIn();
}
void TqGraphEdge::unlinkDelete() {
    unlinkOut();
    unlinkIn();
    delete this;
}
void TqGraphEdge::castError() {
    std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, "TqGraph.h", __LINE__);
    os << "TqGraphEdge is not of expected type";
    TqError::tqerrorEndFatal(os);
}

//######################################################################
// Graph

TqGraph::~TqGraph() { clear(); }

// Called from the vertex constructors, so the vertex list follows construction order until
// something reorders it.
void TqGraph::linkVertex(TqGraphVertex* vertexp) {
    vertexp->m_prevp = m_tailp;
    vertexp->m_nextp = nullptr;
    if (m_tailp) m_tailp->m_nextp = vertexp;
    m_tailp = vertexp;
    if (!m_headp) m_headp = vertexp;
}

void TqGraph::unlinkVertex(TqGraphVertex* vertexp) {
    (vertexp->m_prevp ? vertexp->m_prevp->m_nextp : m_headp) = vertexp->m_nextp;
    (vertexp->m_nextp ? vertexp->m_nextp->m_prevp : m_tailp) = vertexp->m_prevp;
    vertexp->m_nextp = vertexp->m_prevp = nullptr;
}

// Each edge sits in exactly one out-list. Once those are freed, the in-lists hold only dangling
// pointers, so they are reset without being walked.
void TqGraph::clear() {
    // Every edge is some vertex's out-edge: deleting the out-lists frees them all.
    for (TqGraphVertex* vertexp = m_headp; vertexp; vertexp = vertexp->m_nextp) {
        while (TqGraphEdge* const edgep = vertexp->m_outHeadp) {
            vertexp->m_outHeadp = edgep->m_outNextp;
            delete edgep;
        }
        vertexp->m_outTailp = nullptr;
        vertexp->m_inHeadp = vertexp->m_inTailp = nullptr;
    }
    // Vertices are deleted through their virtual destructor, so derived vertex types are freed
    // correctly.
    while (TqGraphVertex* const vertexp = m_headp) {
        m_headp = vertexp->m_nextp;
        delete vertexp;
    }
    m_tailp = nullptr;
}

// Resets the whole word, number and pointer alike, before an algorithm that keeps marks in it.
void TqGraph::userClearVertices() {
    for (TqGraphVertex* vertexp = m_headp; vertexp; vertexp = vertexp->m_nextp) vertexp->userClear();
}
void TqGraph::userClearEdges() {
    for (TqGraphVertex* vertexp = m_headp; vertexp; vertexp = vertexp->m_nextp) {
        for (TqGraphEdge* edgep = vertexp->m_outHeadp; edgep; edgep = edgep->m_outNextp) edgep->userClear();
    }
}
void TqGraph::clearColors() {
    for (TqGraphVertex* vertexp = m_headp; vertexp; vertexp = vertexp->m_nextp) vertexp->m_color = 0;
}

//######################################################################
// Dumps

void TqGraph::dump(std::ostream& os) const {
    os << " Graph:\n";
    for (const TqGraphVertex* vertexp = m_headp; vertexp; vertexp = vertexp->m_nextp) {
        os << "\tNode: " << vertexp->name();
        if (vertexp->color()) os << "  color=" << vertexp->color();
        os << "\n";
        dumpEdges(os, vertexp);
    }
}

// A self-edge sits in both of the vertex's lists, so it is printed twice, each time with both
// arrows.
void TqGraph::dumpEdges(std::ostream& os, const TqGraphVertex* vertexp) const {
    for (const TqGraphEdge* edgep = vertexp->firstInp(); edgep; edgep = edgep->nextInp()) dumpEdge(os, vertexp, edgep);
    for (const TqGraphEdge* edgep = vertexp->firstOutp(); edgep; edgep = edgep->nextOutp()) dumpEdge(os, vertexp, edgep);
}

void TqGraph::dumpEdge(std::ostream& os, const TqGraphVertex* vertexp, const TqGraphEdge* edgep) const {
    // Zero-weight edges are left out, as the algorithms ignore them.
    if (!edgep->weight() || (edgep->fromp() != vertexp && edgep->top() != vertexp)) return;
    os << "\t\t";
    if (edgep->fromp() == vertexp) os << "-> " << edgep->top()->name();
    if (edgep->top() == vertexp) os << "<- " << edgep->fromp()->name();
    if (edgep->cutable()) os << "  [CUTABLE]";
    os << "\n";
}

void TqGraph::dumpDotFile(const std::string& fileName, bool colorAsSubgraph) const {
    TqFile::makeDirPath(fileName);
    TqDependRegistry::addTarget(fileName);
    std::ofstream out{fileName, std::ios::out | std::ios::trunc};
    // Failure to open goes to TqFile::cantWrite.
    if (!out) TqFile::cantWrite(fileName);
    out << "digraph tqgraph {\n";
    out << "\tgraph\t[label=\"" << fileName << "\",\n";
    out << "\t\t labelloc=t, labeljust=l,\n";
    out << "\t\t //size=\"7.5,10\",\n";
    out << "\t\t rankdir=" << dotRankDirection() << "];\n";

    // Vertices are grouped by colour text; uncoloured vertices, or all vertices when
    // colorAsSubgraph is false, get the key "", which sorts first. Keys sort as strings, so "10"
    // comes before "2".
    std::multimap<std::string, const TqGraphVertex*> subgraphs;
    std::set<std::string> rankGroups;
    std::multimap<std::string, const TqGraphVertex*> rankMembers;
    for (const TqGraphVertex* vertexp = m_headp; vertexp; vertexp = vertexp->m_nextp) {
        const std::string name = colorAsSubgraph && vertexp->color() ? std::to_string(vertexp->color()) : "";
        subgraphs.emplace(name, vertexp);
        const std::string group = vertexp->dotRankGroup();
        if (!group.empty()) {
            rankGroups.insert(group);
            rankMembers.emplace(group, vertexp);
        }
    }
    // Dot node numbers follow the multimap order, not the vertex list; edges and rank lines look
    // them up here.
    std::map<const TqGraphVertex*, int> numbers;
    std::string current;
    int counter = 0;
    for (const auto& [sub, vertexp] : subgraphs) {
        numbers[vertexp] = counter;
        // Equal keys are adjacent in the multimap, so each cluster is opened once and closed when
        // the next key starts.
        if (sub == current) {
            if (!sub.empty()) out << "\t";
        } else {
            if (!current.empty()) out << "\t};\n";
            current = sub;
            if (!sub.empty()) out << "\tsubgraph cluster_" << sub << " {\n\tlabel=\"" << sub << "\"\n\t";
        }
        out << "\tn" << vertexp->dotNamePrefix() << counter << "\t[fontsize=8 label=\"";
        out << (vertexp->name().empty() ? "\\N" : vertexp->name());
        if (vertexp->rank()) out << " r" << vertexp->rank();
        if (vertexp->fanout() != 0) out << " f" << vertexp->fanout();
        if (vertexp->color()) out << "\\n c" << vertexp->color();
        out << "\"" << ", color=" << vertexp->dotColor();
        if (!vertexp->dotStyle().empty()) out << ", style=" << vertexp->dotStyle();
        if (!vertexp->dotShape().empty()) out << ", shape=" << vertexp->dotShape();
        out << "];\n";
        ++counter;
    }
    if (!current.empty()) out << "\t};\n";
    for (const TqGraphVertex* vertexp = m_headp; vertexp; vertexp = vertexp->m_nextp) {
        for (const TqGraphEdge* edgep = vertexp->firstOutp(); edgep; edgep = edgep->nextOutp()) {
            if (!edgep->weight()) continue;
            out << "\tn" << vertexp->dotNamePrefix() << numbers[vertexp] << " -> n" << edgep->top()->dotNamePrefix()
                << numbers[edgep->top()] << " [fontsize=8 label=\"" << edgep->dotLabel() << "\"" << " weight="
                << edgep->weight() << " color=" << edgep->dotColor();
            if (!edgep->dotStyle().empty()) out << " style=" << edgep->dotStyle();
            out << "];\n";
        }
    }
    for (const std::string& group : rankGroups) {
        // These four names are dot rank kinds and pass through as they are; any other group
        // becomes rank=same.
        const bool keep = group == "sink" || group == "source" || group == "min" || group == "max";
        out << "\t{ rank=" << (keep ? group : "same") << "; ";
        const auto range = rankMembers.equal_range(group);
        for (auto it = range.first; it != range.second; ++it) {
            if (it != range.first) out << ", ";
            out << "n" << numbers[it->second];
        }
        out << " }\n";
    }
    out << "}\n";
    out.close();
    // Prints a dot command line for converting the file to PDF.
    std::cout << "dot -Tpdf -o ~/a.pdf " << fileName << "\n";
}

void TqGraph::dumpDotFilePrefixed(const std::string& nameComment, bool colorAsSubgraph) const {
    // The static counter gives each dump in the run a rising number, so successive dumps get
    // distinct names.
    static int s_dumpNumber = 0;
    dumpDotFile(tqGlobal.debugFilename(nameComment, ++s_dumpNumber) + ".dot", colorAsSubgraph);
}

//######################################################################
// Loops

std::string TqGraph::describeLoop(EdgeFilter filter, TqGraphVertex* startp) {
    // User words mean 0 unvisited, 1 on the current path and 2 finished; clearing them overwrites
    // whatever an earlier algorithm left there.
    userClearVertices();
    // Depth-first walk with an explicit stack: one frame per vertex on the current path.
    struct Frame {
        TqGraphVertex* vertexp;
        // nextp is the next out-edge to try from this vertex.
        TqGraphEdge* nextp;
    };
    std::vector<Frame> stack;
    std::vector<TqGraphVertex*> path;
    path.reserve(100);
    std::string texts;
    bool done = false;
    auto step = [&](TqGraphVertex* vertexp) {
        if (done) return;
        const size_t depth = stack.size();
        if (path.size() <= depth) path.resize(depth + 1, nullptr);
        path[depth] = vertexp;
        // Reaching a vertex on the current path closes a cycle. For a->b->a starting at a, the
        // path is a at depth 0, b at 1 and a at 2, so the text is a, b, a.
        if (vertexp->user() == 1) {
            for (size_t i = 0; i <= depth; ++i) texts += loopVertexText(path[i]);
            // Later steps do nothing, and the loop just drains the stack, marking each frame
            // finished.
            done = true;
            return;
        }
        if (vertexp->user() == 2) return;
        vertexp->user(1);
        stack.push_back(Frame{vertexp, vertexp->firstOutp()});
    };
    step(startp);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        TqGraphEdge* const edgep = frame.nextp;
        if (!edgep) {
            frame.vertexp->user(2);
            stack.pop_back();
            continue;
        }
        // Advanced before step, because step may push a frame, reallocate the stack and invalidate
        // the frame reference.
        frame.nextp = edgep->nextOutp();
        if (edgep->followed(filter)) step(edgep->top());
    }
    // Empty when no cycle is reachable from startp, and also when debug is off, since
    // loopVertexText then returns nothing.
    return texts;
}

std::string TqGraph::loopVertexText(TqGraphVertex* vertexp) {
    if (!debug()) return "";
    std::ostringstream os;
    os << "-Info-Loop: " << static_cast<const void*>(vertexp) << " " << vertexp << "\n";
    return os.str();
}

// Never returns. The message names vertexp, and the path lines appear only at debug levels.
void TqGraph::reportLoop(TqGraphVertex* vertexp, EdgeFilter filter) {
    const std::string loop = describeLoop(filter, vertexp);
    std::ostringstream& os = TqError::tqerrorPrepFileLine(TqErrorCode::FATALSRC, "TqGraph", __LINE__);
    os << "Loops detected in graph: " << vertexp << "\n" << loop;
    vertexp->tqerrorEndFatal(os);
}
