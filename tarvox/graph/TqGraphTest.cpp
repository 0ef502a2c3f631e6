// The graph library's self-tests: small graphs run through the strong colouring, the
// acyclic cutting, the ranking and the ordering.

#include <iostream>
#include <map>
#include <memory>

#include "TqError.h"
#include "TqOptions.h"
#include "TqGraph.h"

namespace {
// Builds four small graphs and runs graph stages over them. Only the strong-colouring test checks
// a result, and it fails fatally when vertices are grouped wrongly; the other three just have to
// finish. Each test owns its TqGraph and a name-to-vertex map, makes vertices through var or
// logic, and adds edges by name through edge, so a name must exist before an edge uses it.
// selfTest runs the tests in a fixed order, each in a fresh object that is destroyed before the
// next one starts.
TqDebugLevel s_debugLevel{"TqGraphTest"};

class TqGraphTestVertex : public TqGraphVertex {
public:
    static const TqGraphClassId s_classId;
    TqGraphTestVertex(TqGraph* graphp, const std::string& name) : TqGraphVertex{graphp}, m_name{name} {}
    // Matches its own class id first and otherwise defers to the base, so the vertex answers both
    // as a test vertex and as anything the base accepts.
    bool isOfClass(const TqGraphClassId* id) const override { return id == &s_classId || TqGraphVertex::isOfClass(id); }
    std::string name() const override { return m_name; }

private:
    std::string m_name;
};
const TqGraphClassId TqGraphTestVertex::s_classId{"TqGraphTestVertex"};

class TqGraphTestVarVertex final : public TqGraphTestVertex {
public:
    using TqGraphTestVertex::TqGraphTestVertex;
    // Only the dot dumps use this colour, which sets variable vertices apart from logic vertices.
    std::string dotColor() const override { return "blue"; }
};

class TqGraphTest {
public:
    virtual void runTest() = 0;
    virtual std::string name() const = 0;
    virtual ~TqGraphTest() = default;

    void dump() {
        // A dot file is written only at dump level 9 or above for this debug name, so normal runs
        // do nothing here.
        if (s_debugLevel.dumpLevel("graph") >= 9) m_graph.dumpDotFilePrefixed("tqgraphtest_" + name(), false);
    }

protected:
    TqGraphVertex* var(const std::string& name) {
        TqGraphVertex* const vertexp = new TqGraphTestVarVertex{&m_graph, name};
        // A repeated name replaces the map entry; the earlier vertex stays in the graph but can no
        // longer be named.
        m_byName[name] = vertexp;
        return vertexp;
    }
    TqGraphVertex* logic(const std::string& name) {
        TqGraphVertex* const vertexp = new TqGraphTestVertex{&m_graph, name};
        m_byName[name] = vertexp;
        return vertexp;
    }
    // std::map::at throws for a name that was never created.
    TqGraphVertex* at(const std::string& name) { return m_byName.at(name); }
    void edge(const std::string& from, const std::string& to, int weight, bool cutable) {
        // The pointer is not kept, so the edge is reached only through the graph.
        new TqGraphEdge{&m_graph, at(from), at(to), weight, cutable};
    }
    [[noreturn]] static void fail(const char* text) { TQ_FATAL_SRC("TqGraphTest", text); }

    TqGraph m_graph;
    std::map<std::string, TqGraphVertex*> m_byName;
};

class TqGraphTestStrong final : public TqGraphTest {
public:
    std::string name() const override { return "strong"; }
    void runTest() override {
        // The edges form two cycles: a->b->g1->a puts a, b and g1 in one component, and g2<->g3
        // forms another, while *INPUTS* and q lie on no cycle.
        for (const char* n : {"*INPUTS*", "a", "b", "g1", "g2", "g3", "q"}) var(n);
        const char* const edges[][2] = {{"*INPUTS*", "a"}, {"a", "b"},   {"b", "g1"},  {"b", "g2"},
                                        {"b", "g3"},       {"g1", "a"},  {"g3", "g2"}, {"g2", "g3"},
                                        {"g1", "q"},       {"g2", "q"},  {"g3", "q"}};
        for (const auto& e : edges) edge(e[0], e[1], 2, true);
        m_graph.colorStrongComponents(TqGraphEdge::followAll);
        dump();
        const auto color = [this](const char* n) { return at(n)->color(); };
        // A vertex on no cycle must not share a component's colour, and the two components must
        // not share one.
        if (color("a") == color("*INPUTS*") || color("a") == color("g2") || color("g2") == color("q")) {
            fail("SelfTest: Separate colors not assigned");
        }
        if (color("a") != color("b") || color("a") != color("g1") || color("g2") != color("g3")) {
            fail("SelfTest: Strongly connected nodes not colored together");
        }
    }
};

class TqGraphTestAcyc final : public TqGraphTest {
public:
    std::string name() const override { return "acyc"; }
    void runTest() override {
        // Every g vertex leads back to a, so all three b->g->a loops pass through a->b; every edge
        // is cutable with weight 2.
        for (const char* n : {"*INPUTS*", "a", "b", "g1", "g2", "g3"}) var(n);
        const char* const edges[][2] = {{"*INPUTS*", "a"}, {"a", "b"},  {"b", "g1"}, {"b", "g2"},
                                        {"b", "g3"},       {"g1", "a"}, {"g2", "a"}, {"g3", "a"}};
        for (const auto& e : edges) edge(e[0], e[1], 2, true);
        m_graph.acyclic(TqGraphEdge::followAll);
        // Ordering runs after the loops have been cut.
        m_graph.order();
        dump();
    }
};

class TqGraphTestVars final : public TqGraphTest {
public:
    std::string name() const override { return "vars"; }
    void runTest() override {
        for (const char* n : {"$clk", "$a", "$a_dly", "$a_dlyblk", "$b", "$b_dly", "$b_dlyblk", "$c", "$i", "$a_pre",
                              "$b_pre", "$c_pre"}) {
            var(n);
        }
        // to adds a logic->variable edge and from adds a variable->logic edge, both defaulting to
        // weight 2 and not cutable.
        auto to = [this](const std::string& l, const char* v, int w = 2, bool c = false) { edge(l, v, w, c); };
        auto from = [this](const std::string& l, const char* v, int w = 2, bool c = false) { edge(v, l, w, c); };
        logic("*INPUTS*");
        to("*INPUTS*", "$clk");
        to("*INPUTS*", "$i");
        logic("*posedge clk*");
        from("*posedge clk*", "$clk");
        logic("a_dly<PRE=a");
        to("a_dly<PRE=a", "$a_dlyblk");
        to("a_dly<PRE=a", "$a_dly");
        // The loop $a_pre -> a_dly<PRE=a -> $a_dlyblk -> a_dly<=b|c -> $b_pre -> b_dly<PRE=b ->
        // $b_dlyblk -> b_dly<=a -> $a_pre has only the two *_pre in-edges cutable, so acyclic can
        // break it only there.
        from("a_dly<PRE=a", "$a_pre", 2, true);
        from("a_dly<PRE=a", "*posedge clk*");
        logic("b_dly<PRE=b");
        to("b_dly<PRE=b", "$b_dlyblk");
        to("b_dly<PRE=b", "$b_dly");
        from("b_dly<PRE=b", "$b_pre", 2, true);
        from("b_dly<PRE=b", "*posedge clk*");
        logic("a_dly<=b|c");
        from("a_dly<=b|c", "$a_dlyblk");
        to("a_dly<=b|c", "$a_dly");
        to("a_dly<=b|c", "$b_pre");
        to("a_dly<=b|c", "$c_pre");
        from("a_dly<=b|c", "*posedge clk*");
        logic("b_dly<=a");
        from("b_dly<=a", "$b_dlyblk");
        to("b_dly<=a", "$b_dly");
        to("b_dly<=a", "$a_pre");
        from("b_dly<=a", "*posedge clk*");
        logic("a=POST=a_dly");
        to("a=POST=a_dly", "$a", 3);
        from("a=POST=a_dly", "$a_dly", 3);
        from("a=POST=a_dly", "*posedge clk*");
        logic("b=POST=b_dly");
        to("b=POST=b_dly", "$b", 3);
        from("b=POST=b_dly", "$b_dly", 3);
        from("b=POST=b_dly", "*posedge clk*");
        logic("c=a|b|i");
        // This is the only other cutable edge, and it has weight 1.
        to("c=a|b|i", "$c", 1, true);
        from("c=a|b|i", "$a", 1);
        from("c=a|b|i", "$b", 1);
        from("c=a|b|i", "$i", 1);
        m_graph.acyclic(TqGraphEdge::followAll);
        m_graph.order();
        // Prints $a_pre's edges to standard output, and GraphAlg.SelfTestsPass looks there for the
        // in-edge from b_dly<=a.
        m_graph.dumpEdges(std::cout, at("$a_pre"));
        dump();
    }
};

class TqGraphTestImport final : public TqGraphTest {
public:
    std::string name() const override { return "import"; }
    void runTest() override {
        // No vertices are added, so each stage runs on an empty graph, with a dump before and
        // after it.
        dump();
        m_graph.acyclic(TqGraphEdge::followAll);
        dump();
        m_graph.assignRanks(TqGraphEdge::followAll);
        dump();
    }
};

template <class T>
void runOne() {
    // The base destructor is virtual, so the derived test and its graph are freed through this
    // pointer.
    const std::unique_ptr<TqGraphTest> testp = std::make_unique<T>();
    testp->runTest();
}
}  // namespace

void TqGraph::selfTest() {
    if (s_debugLevel.level() >= 2) TqError::debugLine("TqGraphTest", __LINE__, "selfTest:");
    runOne<TqGraphTestStrong>();
    runOne<TqGraphTestAcyc>();
    runOne<TqGraphTestVars>();
    runOne<TqGraphTestImport>();
}
