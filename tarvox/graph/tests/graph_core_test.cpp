// Graph core and dumps: list order, deletion, bypassing, casts, vertex text, the text
// listing and the dot file.

#include <gtest/gtest.h>

#include <sstream>

#include "TqGlobal.h"
#include "TqGraph.h"
#include "testkit.h"

namespace {
// Tests drive the graph core through NamedVertex, which supplies a name, its own class id for
// checkedCast, and a rank group for the dot writer. The helpers outNames and listing turn a
// vertex's out-edges and the graph's dump into plain strings, so each expectation is a string
// compare. The tests cover list order, relinking and deletion, bypassing a vertex, fatal internal
// checks run under EXPECT_EXIT, vertex text, edge comparison, and the dot file writer. Vertices
// and edges are made with new and attach themselves to the graph passed to their constructors.
class NamedVertex : public TqGraphVertex {
public:
    static const TqGraphClassId s_classId;
    NamedVertex(TqGraph* graphp, std::string name) : TqGraphVertex{graphp}, m_name{std::move(name)} {}
    // The own id is matched by address, and any other id is passed to the base class; this is what
    // lets checkedCast<NamedVertex> succeed on b and fail on the plain vertex in badCast.
    bool isOfClass(const TqGraphClassId* id) const override { return id == &s_classId || TqGraphVertex::isOfClass(id); }
    std::string name() const override { return m_name; }
    std::string dotRankGroup() const override { return m_group; }
    // Public so that tests can set it directly; the dot writer turns each group into a rank=...
    // line.
    std::string m_group;

private:
    std::string m_name;
};
const TqGraphClassId NamedVertex::s_classId{"NamedVertex"};

// Each out-edge prints as name:weight followed by "c " when it is cutable or a single space
// otherwise, e.g. the cutable a->b edge of weight 2 gives "b:2c ".
std::string outNames(const TqGraphVertex* vertexp) {
    std::string out;
    for (const TqGraphEdge* edgep = vertexp->firstOutp(); edgep; edgep = edgep->nextOutp()) {
        out += edgep->top()->name() + ":" + std::to_string(edgep->weight()) + (edgep->cutable() ? "c " : " ");
    }
    return out;
}
std::string listing(const TqGraph& graph) {
    std::ostringstream os;
    graph.dump(os);
    return os.str();
}
}  // namespace

TEST(GraphCore, ListsKeepInsertionOrderAndDeleteCleanly) {
    TqGraph graph;
    EXPECT_EQ(graph.firstVertexp(), nullptr);
    graph.clear();
    NamedVertex* const a = new NamedVertex{&graph, "a"};
    NamedVertex* const b = new NamedVertex{&graph, "b"};
    NamedVertex* const c = new NamedVertex{&graph, "c"};
    new TqGraphEdge{&graph, a, b, 1, false};
    new TqGraphEdge{&graph, a, b, 2, true};  // parallel edges are both kept
    new TqGraphEdge{&graph, a, c, 3, false};
    TqGraphEdge* const selfp = new TqGraphEdge{&graph, c, c, 1, false};
    // The out-list keeps creation order, and both parallel a->b edges stay in it.
    EXPECT_EQ(outNames(a), "b:1 b:2c c:3 ");
    EXPECT_EQ(c->firstInp()->nextInp(), selfp);
    EXPECT_EQ(listing(graph), " Graph:\n\tNode: a\n\t\t-> b\n\t\t-> b  [CUTABLE]\n\t\t-> c\n\tNode: b\n\t\t<- a\n"
                              "\t\t<- a  [CUTABLE]\n\tNode: c\n\t\t<- a\n\t\t-> c<- c\n\t\t-> c<- c\n");
    // The weight-1 a->b edge now leaves from c and joins the end of c's out-list, after the
    // self-loop.
    a->firstOutp()->relinkFrom(c);
    EXPECT_EQ(outNames(c), "c:1 b:1 ");
    EXPECT_EQ(b->firstInp()->fromp(), c);  // in-list place unchanged
    // Deleting c also removes a->c and the relinked c->b edge, so a keeps only its cutable edge
    // and b keeps one in-edge.
    c->unlinkDelete(&graph);  // the self-loop goes once
    EXPECT_EQ(outNames(a), "b:2c ");
    EXPECT_EQ(b->firstInp()->nextInp(), nullptr);
    EXPECT_EQ(b->checkedCast<NamedVertex>(), b);
}

TEST(GraphCore, BypassJoinsPredecessorsToSuccessors) {
    TqGraph graph;
    NamedVertex* const p1 = new NamedVertex{&graph, "p1"};
    NamedVertex* const p2 = new NamedVertex{&graph, "p2"};
    NamedVertex* const mid = new NamedVertex{&graph, "mid"};
    NamedVertex* const s = new NamedVertex{&graph, "s"};
    new TqGraphEdge{&graph, p1, mid, 3, true};
    new TqGraphEdge{&graph, p2, mid, 5, false};
    new TqGraphEdge{&graph, mid, s, 4, true};
    // The expected results follow from the inputs. The new p1->s edge has weight 3 = min(3,4) and
    // is cutable because both of its source edges were. The new p2->s edge has weight 4 = min(5,4)
    // and is not cutable because p2->mid was not.
    mid->bypassEdges(&graph);
    EXPECT_EQ(outNames(p1), "s:3c ");
    EXPECT_EQ(outNames(p2), "s:4 ");
    EXPECT_EQ(mid->firstInp(), nullptr);
    EXPECT_EQ(mid->firstOutp(), nullptr);
}

namespace {
// Each of these helpers reaches a fatal internal check, so they only run inside EXPECT_EXIT child
// processes.
void bypassSelfLoop() {
    TqGraph graph;
    NamedVertex* const v = new NamedVertex{&graph, "loopy"};
    new TqGraphEdge{&graph, v, v, 1, false};
    new TqGraphEdge{&graph, new NamedVertex{&graph, "in"}, v, 1, false};
    v->bypassEdges(&graph);
}
void nullTo() {
    TqGraph graph;
    new TqGraphEdge{&graph, new NamedVertex{&graph, "a"}, nullptr, 1, false};
}
void nullBoth() {
    TqGraph graph;
    new TqGraphEdge{&graph, nullptr, nullptr, 1, false};
}
void badCast() {
    TqGraph graph;
    TqGraphVertex* const plainp = new TqGraphVertex{&graph};
    plainp->checkedCast<NamedVertex>();
}
}  // namespace

TEST(GraphCore, InternalErrors) {
    // The third argument is a regular expression that is matched against the child's stderr.
    EXPECT_EXIT(bypassSelfLoop(), ::testing::ExitedWithCode(1),
                "Bypassing a vertex that has an edge to itself:   VERTEX=loopy");
    EXPECT_EXIT(nullTo(), ::testing::ExitedWithCode(1), "Null to pointer");
    EXPECT_EXIT(nullBoth(), ::testing::ExitedWithCode(1), "Null from pointer");
    EXPECT_EXIT(badCast(), ::testing::ExitedWithCode(1), "TqGraphVertex is not of expected type");
}

TEST(GraphCore, VertexTextAndEdgeOrdering) {
    TqGraph graph;
    NamedVertex* const x = new NamedVertex{&graph, "x"};
    x->rank(2);
    x->fanout(1.5);
    std::ostringstream os;
    // The cast selects the vertex stream operator, which prints the name, then r for rank and f
    // for fanout.
    os << static_cast<const TqGraphVertex*>(x);
    EXPECT_EQ(os.str(), "  VERTEX=x r2 f1.5");
    NamedVertex* const y = new NamedVertex{&graph, "y"};
    y->rank(9);
    TqGraphEdge* const zero = new TqGraphEdge{&graph, x, y, 0, false};
    TqGraphEdge* const one = new TqGraphEdge{&graph, y, x, 1, false};
    // These edges have different weights and opposite directions, yet the test expects sortCompare
    // to call them equal.
    EXPECT_EQ(zero->sortCompare(one), 0);
    EXPECT_EQ(one->sortCompare(one), 0);
}

TEST(GraphDump, DotFiles) {
    testkit::TempDir dir;
    {
        TqGraph empty;
        const std::string file = dir.file("empty.dot");
        ::testing::internal::CaptureStdout();
        // Besides writing the file, the dump prints a suggested dot command line on stdout.
        empty.dumpDotFile(file, false);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "dot -Tpdf -o ~/a.pdf " + file + "\n");
        EXPECT_EQ(dir.read("empty.dot"), "digraph tqgraph {\n\tgraph\t[label=\"" + file
                                             + "\",\n\t\t labelloc=t, labeljust=l,\n\t\t //size=\"7.5,10\",\n"
                                               "\t\t rankdir=TB];\n}\n");
    }
    TqGraph graph;
    NamedVertex* const a = new NamedVertex{&graph, "a"};
    NamedVertex* const b = new NamedVertex{&graph, "b"};
    // A vertex with an empty name is written with the label \N, as n0 in the expected body shows.
    NamedVertex* const c = new NamedVertex{&graph, ""};
    a->color(2);
    b->color(10);
    b->m_group = "source";
    c->m_group = "left";
    new TqGraphEdge{&graph, a, b, 3, true};
    new TqGraphEdge{&graph, b, c, 1, false};
    new TqGraphEdge{&graph, c, a, 0, false};  // weight 0: never written
    const std::string file = dir.file("g.dot");
    ::testing::internal::CaptureStdout();
    graph.dumpDotFile(file, true);
    ::testing::internal::GetCapturedStdout();
    const std::string text = dir.read("g.dot");
    // 13 is the length of "rankdir=TB];\n", so body starts just after the graph attribute block.
    const std::string body = text.substr(text.find("rankdir=TB];\n") + 13);
    // Unclustered vertices come first. Clusters follow, one per color, ordered by their label text
    // ("10" before "2"). A cutable edge is dashed yellowGreen, while other edges are red. Group
    // "source" gives rank=source, and any other group gives rank=same.
    EXPECT_EQ(body,
              "\tn0\t[fontsize=8 label=\"\\N\", color=black];\n"
              "\tsubgraph cluster_10 {\n\tlabel=\"10\"\n\t\tn1\t[fontsize=8 label=\"b\\n c10\", color=black];\n"
              "\t};\n"
              "\tsubgraph cluster_2 {\n\tlabel=\"2\"\n\t\tn2\t[fontsize=8 label=\"a\\n c2\", color=black];\n"
              "\t};\n"
              "\tn2 -> n1 [fontsize=8 label=\"\" weight=3 color=yellowGreen style=dashed];\n"
              "\tn1 -> n0 [fontsize=8 label=\"\" weight=1 color=red];\n"
              "\t{ rank=same; n0 }\n"
              "\t{ rank=source; n1 }\n"
              "}\n");
    // The parent directory does not exist, so the writer exits with code 1.
    EXPECT_EXIT(graph.dumpDotFile("/proc/no/such/dir/x.dot", false), ::testing::ExitedWithCode(1), "Can't write file");
}
